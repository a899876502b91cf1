// What the hill does with what the ants bring: delivering woods and eggs,
// growing the hill, regrowing lying woods and laying eggs.
#include <algorithm>
#include <memory>

#include "ants/tolvek.h"
#include "world/item_index.h"
#include "world/numeric.h"
#include "world/random.h"
#include "world/velbor.h"

// The carried code tells both kind and slot: from wood_code_base up it is a wood, below that an
// egg, and the base is subtracted to get the slot. A delivered wood enlarges the hill; a delivered
// egg becomes an ant.
void TAnt_Hill::Deliver(int32_t carried_code, int32_t hill_size) {
    const int32_t c = carried_code, s = hill_size;
    if (c >= wood_code_base) {
        const int32_t w = c - wood_code_base;
        if (w < Wood_Count) {
            Woods[w].State = state_gone;
            Wood_Cells->Remove(w);
        }
        ++Hill_Wood_Count;
        Hill_Woods.resize(static_cast<size_t>(Hill_Wood_Count));
        const TPlace p = Draw_Hill_Place(s);
        Hill_Woods.back() = {p.x, p.y, state_in_hill};
        // Comes after the new wood is stored, because growth may place all hill woods again and
        // passes on the new count.
        Grow_Hill();
        --Carried_Woods;
        return;
    }
    const int32_t e = c - egg_code_base;
    if (e >= 0 && e < Egg_Count) {
        Field_Eggs[e].State = state_gone;
        Egg_Cells->Remove(e);
    }
    // An ant whose Life is 0 is revived in its own slot first; the array grows only when there is
    // none.
    for (int32_t i = 0; i < Ant_Count; ++i) {
        // Nothing here pumps messages, so the slot needs no copy of its pointer.
        TTolvek* const ant = Array_Ants[i].get();
        if (ant && ant->Life == 0) {
            ant->Reborn();
            return;
        }
    }
    ++Ant_Count;
    Array_Ants.resize(static_cast<size_t>(Ant_Count));
    auto born = std::make_shared<TTolvek>();
    Array_Ants.back() = born;
    born->Reborn();
}

void TAnt_Hill::Grow_Hill() {
    const int32_t n = Hill_Wood_Count;
    struct TRule {
        bool Counts;
        int32_t Below;
        bool Step;
        int32_t Increment;
    };
    // The ranges do not overlap, so one wood triggers at most one rule. With 35 woods and size 40,
    // 35 % 5 is 0 and the size becomes 45. The limit is tested before the step, so size 48 still
    // grows to 53.
    const TRule rules[] = {
        {n < 100, 50, n % 5 == 0, 5},
        {100 < n && n < 200, 150, n % 7 == 0, 3},
        {200 < n && n < 400, 200, n % 10 == 0, 2},
        {n > 400, 400, (n - 400) % 20 == 0, 1},
    };
    for (const TRule& r : rules) {
        if (r.Counts && Cur_Hill_Size < r.Below && r.Step) {
            Cur_Hill_Size += r.Increment;
            Place_Hill_Woods(Cur_Hill_Size, n);
        }
    }
}

void TAnt_Hill::Regrow() {
    if (Regrow_Tick == Regrow_Period) {
        Respawn_Woods(static_cast<uint8_t>(Regrow_Batch));
        Reseed();
        Regrow_Batch = Rand(10) + 1;
        Regrow_Period = Rand(50);
        // The addition below turns this into 0, so a new period of 0 fires on the very next call.
        Regrow_Tick = -1;
    }
    Regrow_Tick = Wrap_Add(Regrow_Tick, 1);
}

void TAnt_Hill::Respawn_Woods(uint8_t batch) {
    const uint8_t b = batch;
    int32_t put_back = 0;
    for (int32_t i = 0; i < Wood_Count && put_back < b; ++i) {
        if (Woods[i].State != state_gone) continue;
        const TPlace p = Draw_Wood_Place();
        Woods[i] = {p.x, p.y, state_lying};
        Wood_Cells->Place(i, p.x, p.y);
        ++put_back;
    }
    // Counts the woods really put back, which may be fewer than the batch when few slots are gone.
    Free_Woods += put_back;
}

// Reuses the first gone slot before adding one, which keeps egg codes low.
void TAnt_Hill::Lay_Egg(int32_t x, int32_t y) {
    for (int32_t i = 0; i < Egg_Count; ++i) {
        if (Field_Eggs[i].State == state_gone) {
            Field_Eggs[i] = {x, y, state_lying};
            Egg_Cells->Place(i, x, y);
            return;
        }
    }
    // Egg codes end at 99: no slot beyond 90.
    if (Egg_Count >= Max_Egg_Slots) return;
    ++Egg_Count;
    Field_Eggs.resize(static_cast<size_t>(Egg_Count));
    Field_Eggs.back() = {x, y, state_lying};
    Egg_Cells->Place(Egg_Count - 1, x, y);
}

// The slot must exist, as it is not checked here. State, cell index and both counters change
// together; Deliver lowers Carried_Woods later.
void TAnt_Hill::Take_Wood(int32_t i) {
    Woods[static_cast<size_t>(i)].State = state_carried;
    Wood_Cells->Remove(i);
    ++Carried_Woods;
    --Free_Woods;
}

void TAnt_Hill::Take_Egg(int32_t i) {
    Field_Eggs[static_cast<size_t>(i)].State = state_carried;
    Egg_Cells->Remove(i);
}
