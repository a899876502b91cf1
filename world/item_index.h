#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "world/velbor.h"

// The items of one list by the grid cell their top-left corner lies in, so
// that a search looks at the items near it instead of the whole list. Every
// item of the list is held whatever its state: only a change of position or
// of the list's length has to be told to the index.
class TItem_Index {
  public:
    // Indexes the first count items of the list anew.
    void Rebuild(const std::vector<TItem>& items, int32_t count);
    // Puts item i at (x, y); i may be one past the last item to add one.
    void Place(int32_t i, int32_t x, int32_t y);
    // Number of items held.
    int32_t Size() const { return static_cast<int32_t>(Cell_Of.size()); }

    // Calls visit(i) once for every held item whose corner lies in
    // [left, right] x [top, bottom], and for some others near it; the order
    // is not the list's, so callers combine results independently of it.
    template <class F>
    void Visit(int32_t left, int32_t top, int32_t right, int32_t bottom, F&& visit) const {
        if (left > right || top > bottom) return;
        const int32_t c0 = Column(left), c1 = Column(right);
        const int32_t r0 = Row(top), r1 = Row(bottom);
        for (int32_t c = c0; c <= c1; ++c)
            for (int32_t r = r0; r <= r1; ++r)
                for (const int32_t i : Cells[static_cast<size_t>(c * Grid_Rows + r)])
                    visit(i);
    }

    // Empty when the index holds exactly the first count items of the list,
    // each in its own cell; otherwise what is wrong.
    std::string Check(const std::vector<TItem>& items, int32_t count) const;

    // Grid column and row a pixel coordinate is filed under; coordinates off
    // the grid go to the nearest border cell.
    static int32_t Column(int32_t x) {
        return x < 0 ? 0 : std::min(x / Cell_Size, Grid_Columns - 1);
    }
    static int32_t Row(int32_t y) { return y < 0 ? 0 : std::min(y / Cell_Size, Grid_Rows - 1); }

  private:
    static int32_t Cell(int32_t x, int32_t y) { return Column(x) * Grid_Rows + Row(y); }
    // Item indices of each cell, in increasing order.
    std::array<std::vector<int32_t>, Grid_Columns * Grid_Rows> Cells;
    // The cell each item is filed under.
    std::vector<int32_t> Cell_Of;
};
