// Picking workers with the mouse: stopping, holding and watching one.
#include <algorithm>

#include "ants/tolvek.h"
#include "world/numeric.h"
#include "world/velbor.h"

// The box test is strict on both sides, so a worker at x = 100 is hit from 71 to 129; where boxes
// overlap, the lowest index wins.
int32_t TAnt_Hill::Ant_At(int32_t x, int32_t y) const {
    // The smaller of the two counts bounds the scan, so the index stays inside the array.
    const int32_t n = std::min<int32_t>(Ant_Count, static_cast<int32_t>(Array_Ants.size()));
    for (int32_t i = 0; i < n; ++i) {
        const TTolvek* ant = Array_Ants[i].get();
        if (!ant) continue;
        const int32_t px = Round_Int(ant->Pos_x), py = Round_Int(ant->Pos_y);
        if (px - 30 < x && x < px + 30 && py - 30 < y && y < py + 30) return i;
    }
    return -1;
}

TTolvek* TAnt_Hill::Selected_Worker() const {
    if (Selected_Ant < 0 || Selected_Ant >= static_cast<int32_t>(Array_Ants.size())) return nullptr;
    return Array_Ants[Selected_Ant].get();
}

void TAnt_Hill::Release_Selection() {
    if (TTolvek* ant = Selected_Worker()) ant->Mode = mode_free;
}

void TAnt_Hill::Send_Selected(int32_t x, int32_t y) {
    if (TTolvek* ant = Selected_Worker()) ant->Go_To(x, y);
}

void TAnt_Hill::Toggle_Stop(int32_t x, int32_t y) {
    const int32_t i = Ant_At(x, y);
    if (i < 0) return;
    TTolvek& ant = *Array_Ants[i];
    // Any mode other than stopped, held and monitored included, becomes stopped; Selected_Ant is
    // left alone.
    ant.Mode = ant.Mode == mode_stopped ? mode_free : mode_stopped;
}

void TAnt_Hill::Select(int32_t x, int32_t y, uint8_t mode) {
    const int32_t i = Ant_At(x, y);
    // Must run while Selected_Ant still names the old worker. Freeing it before the new mode is
    // set also lets a second click on the same worker keep it selected.
    Release_Selection();
    if (i < 0) {
        Selected_Ant = -1;
        return;
    }
    Array_Ants[i]->Mode = mode;
    Selected_Ant = i;
}

void TAnt_Hill::Select_Control(int32_t x, int32_t y) {
    Select(x, y, mode_held);
}

void TAnt_Hill::Select_Monitor(int32_t x, int32_t y) {
    Select(x, y, mode_monitored);
}
