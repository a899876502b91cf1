#include "world/field_layer.h"

#include "graphics/dx_image_list.h"
#include "graphics/sprite_catalogue.h"
#include "world/velbor.h"

void TField_Layer::Draw_Ground(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                               const TDXImageList& sprites) {
    const auto& ground = sprites.Items[sprite_pozadi];
    for (int y = 0; y < Field_Height; y += 160)
        for (int x = 0; x < Field_Width; x += 160)
            ground.Draw(dest, x, y, 0);
    for (int i = 1; i <= 10; ++i)
        sprites.Items[sprite_travicka2].Draw(dest, hill.Grass[i].x, hill.Grass[i].y, 0);
    for (int i = 11; i <= 20; ++i)
        sprites.Items[sprite_travicka].Draw(dest, hill.Grass[i].x, hill.Grass[i].y, 0);
}

void TField_Layer::Draw_Hill_Woods(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                                   const TDXImageList& sprites, int32_t from) {
    const auto& wood = sprites.Items[sprite_vetvicka];
    const int32_t n = std::min<int32_t>(hill.Hill_Wood_Count, int32_t(hill.Hill_Woods.size()));
    for (int32_t i = from; i < n; ++i)
        wood.Draw(dest, hill.Hill_Woods[i].x, hill.Hill_Woods[i].y, 0);
}

void TField_Layer::Draw_Loose_Items(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                                    const TDXImageList& sprites) {
    const auto& wood = sprites.Items[sprite_vetvicka];
    const int32_t woods = std::min<int32_t>(hill.Wood_Count, int32_t(hill.Woods.size()));
    for (int32_t i = 0; i < woods; ++i)
        if (hill.Woods[i].State < state_gone) wood.Draw(dest, hill.Woods[i].x, hill.Woods[i].y, 0);
    for (int i = 1; i <= 20; ++i)
        sprites.Items[sprite_kaminek].Draw(dest, hill.Stones[i].x, hill.Stones[i].y, 0);
    sprites.Items[sprite_studna].Draw(dest, hill.Well_x, hill.Well_y, 0);
    const auto& egg = sprites.Items[sprite_vajicko];
    const int32_t eggs = std::min<int32_t>(hill.Egg_Count, int32_t(hill.Field_Eggs.size()));
    for (int32_t i = 0; i < eggs; ++i)
        if (hill.Field_Eggs[i].State == state_lying)
            egg.Draw(dest, hill.Field_Eggs[i].x, hill.Field_Eggs[i].y, 0);
}

void TField_Layer::Draw_All(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                            const TDXImageList& sprites) {
    Draw_Ground(hill, dest, sprites);
    Draw_Hill_Woods(hill, dest, sprites, 0);
    Draw_Loose_Items(hill, dest, sprites);
}

void TField_Layer::Draw(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                        const TDXImageList& sprites) {
    if (!Valid || Layout != hill.Hill_Layout || Sprites != &sprites ||
        Drawn_Hill_Woods > hill.Hill_Wood_Count) {
        if (Layer.Width() != Field_Width || Layer.Height() != Field_Height)
            Layer.Set_Size(Field_Width, Field_Height);
        Draw_Ground(hill, Layer, sprites);
        Drawn_Hill_Woods = 0;
        Layout = hill.Hill_Layout;
        Sprites = &sprites;
        Valid = true;
    }
    // Later hill woods lie over earlier ones, so new ones are simply drawn on top.
    Draw_Hill_Woods(hill, Layer, sprites, Drawn_Hill_Woods);
    Drawn_Hill_Woods = std::max(Drawn_Hill_Woods, hill.Hill_Wood_Count);
    dest.Copy_From(Layer);
    Draw_Loose_Items(hill, dest, sprites);
}
