// Laying out a new field: the hill, its woods, grass, stones, the well, the
// lying woods and the start eggs.
#include <algorithm>
#include <cstring>

#include "ants/tolvek.h"
#include "world/item_index.h"
#include "world/numeric.h"
#include "world/random.h"
#include "world/velbor.h"

// Clamps the settings into counts and sizes the lists to them before Generate runs, because
// Generate fills Woods and Field_Eggs by index up to those counts without resizing. A negative
// setting counts as 0.
void TAnt_Hill::Reset() {
    const int32_t ants = std::clamp(Num_Ants, 0, Max_Ants);
    const int32_t woods = std::clamp(Num_Woods, 0, Max_Woods);
    Ant_Count = ants;
    Live_Ants = ants;
    Wood_Count = woods;
    Free_Woods = woods;
    Hill_Wood_Count = std::clamp(Num_Hill_Woods, 0, Max_Hill_Woods);
    Egg_Count = std::clamp(Num_Eggs, 0, Max_Egg_Slots);
    Carried_Woods = 0;
    Cur_Hill_Size = std::clamp(Hill_Size, 0, Max_Hill_Size);
    // The 7 x 7 hill block must lie inside the grid.
    Cur_Hill_x = std::clamp(Hill_Pos_x, 3 * Cell_Size, 22 * Cell_Size - 1);
    // The highest y allowed lies in row 16, so the block spans rows 13 to 19; the lowest gives
    // rows 0 to 6.
    Cur_Hill_y = std::clamp(Hill_Pos_y, 3 * Cell_Size, 17 * Cell_Size - 1);
    Woods.resize(static_cast<size_t>(Wood_Count));
    Hill_Woods.resize(static_cast<size_t>(Hill_Wood_Count));
    Array_Ants.resize(static_cast<size_t>(Ant_Count));
    Field_Eggs.resize(static_cast<size_t>(Egg_Count));
    Selected_Ant = -1;
    Generate();
}

TPlace TAnt_Hill::Draw_Wood_Place() const {
    TPlace p;
    do {
        Reseed();
        p.x = Rand(750) + 20;
        p.y = Rand(550) + 20;
    } while (In_Wood_Strips(p.x, p.y));
    return p;
}

// Draws offsets in a square of side s until one lies within the rounded distance h of the centre.
// With s = 50 and h = 25, a = 40 and b = 45 give offsets 15 and 20, distance 25, which is kept; 45
// and 45 give 28 and are drawn again.
TPlace TAnt_Hill::Draw_Hill_Place(int32_t hill_size) const {
    const int32_t s = hill_size, h = s / 2;
    int32_t a, b;
    do {
        a = Rand(s);
        b = Rand(s);
    } while (Round_Dist(a - h, b - h) > h);
    return {Cur_Hill_x + a - h, Cur_Hill_y + b - h};
}

// Each stage marks its cells in Grid so that the next ones avoid them; the hill block must come
// first. Lying woods claim no cell.
void TAnt_Hill::Generate() {
    std::memset(Grid, cell_empty, sizeof Grid);
    const int32_t hx = Cur_Hill_x / Cell_Size, hy = Cur_Hill_y / Cell_Size;
    for (int32_t cx = hx - 3; cx <= hx + 3; ++cx)
        for (int32_t cy = hy - 3; cy <= hy + 3; ++cy)
            if (cx >= 0 && cy >= 0 && cx < Grid_Columns && cy < Grid_Rows) Grid[cx][cy] = cell_hill;

    Place_Hill_Woods(Cur_Hill_Size, Hill_Wood_Count);

    // Grass, stones and start eggs take free cells off the border.
    auto free_inner_cell = [this](int32_t& cx, int32_t& cy) {
        do {
            Reseed();
            cx = Rand(23) + 1;
            cy = Rand(18) + 1;
        } while (Grid[cx][cy] != cell_empty);
    };
    int32_t cx = 0, cy = 0;
    // Slots 1 to 20 are filled, here and for the stones; slot 0 is not written.
    for (int i = 1; i <= 20; ++i) {
        free_inner_cell(cx, cy);
        Grid[cx][cy] = cell_grass;
        Grass[i] = {Cell_Size * cx, Cell_Size * cy};
    }
    for (int i = 1; i <= 20; ++i) {
        free_inner_cell(cx, cy);
        Grid[cx][cy] = cell_stone;
        Stones[i] = {Cell_Size * cx, Cell_Size * cy};
    }
    do {
        Reseed();
        cx = Rand(15) + 5;
        cy = Rand(10) + 5;
    } while (Grid[cx][cy] != cell_empty);
    Grid[cx][cy] = cell_stone;
    Well_x = Cell_Size * cx;
    Well_y = Cell_Size * cy;

    for (int32_t k = 0; k < Wood_Count; ++k) {
        const TPlace p = Draw_Wood_Place();
        Woods[k] = {p.x, p.y, state_lying};
    }
    for (int32_t k = 0; k < Egg_Count; ++k) {
        free_inner_cell(cx, cy);
        // Marking the cell keeps two start eggs from sharing it.
        Grid[cx][cy] = cell_grass;
        Field_Eggs[k] = {Cell_Size * cx, Cell_Size * cy, state_lying};
    }
    Index_Items();

    Regrow_Batch = Rand(5) + 1;
    Regrow_Period = Rand(100) + 50;
    Regrow_Tick = 0;
}

// Moves the first n hill woods to new places. The raised Hill_Layout tells that woods already
// there have moved; appending a single wood in Deliver does not raise it.
void TAnt_Hill::Place_Hill_Woods(int32_t hill_size, int32_t count) {
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(Hill_Woods.size()));
    for (int32_t i = 0; i < n; ++i) {
        const TPlace p = Draw_Hill_Place(hill_size);
        Hill_Woods[i] = {p.x, p.y, state_in_hill};
    }
    ++Hill_Layout;
}
