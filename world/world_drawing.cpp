// Drawing the world's field, through its prepared layer unless every item is
// asked for.
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "graphics/sprite_catalogue.h"
#include "world/field_layer.h"
#include "world/velbor.h"

bool TAnt_Hill::Draws_Field() const {
    return DXDraw1 && DXImageList1 && DXImageList1->Items.size() >= Sprite_Catalogue.size();
}

void TAnt_Hill::Draw_World() {
    if (!Draws_Field()) return;
    if (Draw_Every_Item)
        TField_Layer::Draw_All(*this, DXDraw1->Surface, *DXImageList1);
    else
        Field_Layer->Draw(*this, DXDraw1->Surface, *DXImageList1);
}
