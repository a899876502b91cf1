// Drawing the world's field, through its prepared layer unless every item is
// asked for.
#include "graphics/draw_context.h"
#include "world/field_layer.h"
#include "world/velbor.h"

void TAnt_Hill::Draw_World(const TDraw_Context* draw) {
    if (!draw) return;
    if (Draw_Every_Item)
        TField_Layer::Draw_Whole(*this, draw->Surface, draw->Sprites);
    else
        Field_Layer->Draw(*this, draw->Surface, draw->Sprites);
}
