#include "world/colony.h"

#include "ants/tolvek.h"
#include <optional>

#include "graphics/draw_context.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "graphics/sprite_catalogue.h"
#include "world/velbor.h"

void Abandon_Run() {
    ++Run_Number;
}

void Start_Colony() {
    ++Run_Number;
    Hill->Reset();
    for (int32_t i = 0; i < Hill->Ant_Count; ++i)
        Array_Ants[i] = std::make_shared<TTolvek>();
    Queen = std::make_shared<TQueen_Ant>();
}

bool Tick_Colony(bool drawn) {
    const uint64_t run = Run_Number;
    TDXDraw* const control = drawn ? DXDraw1 : nullptr;
    // The field is drawn when there is a drawing control and a complete sprite list.
    std::optional<TDraw_Context> context;
    if (control && DXImageList1 && DXImageList1->Items.size() >= Sprite_Catalogue.size())
        context.emplace(TDraw_Context{control->Surface, *DXImageList1});
    const TDraw_Context* draw = context ? &*context : nullptr;
    // With nothing to draw the field with, the buffer shows the fill colour. Otherwise the
    // field's drawing gives what lies beyond the field the fill colour itself, as far as it
    // draws anew.
    if (control && !draw) control->Surface.Fill(Fill_Colour);
    Hill->Draw_World(draw);
    Hill->Regrow();
    const int32_t n = Hill->Ant_Count;
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(Array_Ants.size()); ++i) {
        // Dead slots, most of a shrunken colony, are skipped before the copy's two atomic
        // operations; the living are held by the pass so that a new run cannot release one
        // mid-update.
        const TTolvek* const slot = Array_Ants[i].get();
        if (!slot || slot->Life == 0) continue;
        const std::shared_ptr<TTolvek> ant = Array_Ants[i];
        ant->Live(draw);
        if (run != Run_Number) return false;
    }
    if (const std::shared_ptr<TQueen_Ant> queen = Queen) {
        queen->Live(draw);
        if (run != Run_Number) return false;
    }
    if (control) control->Flip();
    return true;
}
