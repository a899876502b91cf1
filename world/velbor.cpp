/*
 * Owns the global world pointer and answers position queries on the field, from the grid or from
 * the hill and well bands.
 */
#include "world/velbor.h"

#include "world/field_layer.h"
#include "world/item_index.h"

TAnt_Hill* Hill = nullptr;

TAnt_Hill::TAnt_Hill()
    : Field_Layer(std::make_unique<TField_Layer>()), Wood_Cells(std::make_unique<TItem_Index>()),
      Egg_Cells(std::make_unique<TItem_Index>()) {}
// Defined here because unique_ptr needs the complete types to delete them.
TAnt_Hill::~TAnt_Hill() = default;

uint8_t TAnt_Hill::Cell_At(int32_t x, int32_t y) const {
    // Truncating division: a probe a few pixels left of the field reads column 0.
    const int32_t cx = x / Cell_Size, cy = y / Cell_Size;
    if (cx < 0 || cy < 0 || cx >= Grid_Columns || cy >= Grid_Rows) return cell_empty;
    return Grid[cx][cy];
}

// The bands cross the whole field, so a point far from the hill but level with it still counts.
bool TAnt_Hill::In_Wood_Strips(int32_t x, int32_t y) const {
    const int32_t h = Cur_Hill_Size / 2;
    return (Cur_Hill_x - h <= x && x <= Cur_Hill_x + h) ||
           (Cur_Hill_y - h <= y && y <= Cur_Hill_y + h) || (Well_x <= x && x <= Well_x + 32) ||
           (Well_y <= y && y <= Well_y + 32);
}

void TAnt_Hill::Index_Items() {
    Wood_Cells->Rebuild(Woods, Wood_Count);
    Egg_Cells->Rebuild(Field_Eggs, Egg_Count);
}
