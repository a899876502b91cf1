#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "world/velbor.h"

// The lying items of one list by the grid cell their top-left corner lies in, so
// that a search looks only at the items near it that it can find, instead of the
// whole list. The index is told every item that starts lying, moves or stops lying.
class TItem_Index {
  public:
    // Indexes the lying items among the first count of the list anew.
    void Rebuild(const std::vector<TItem>& items, int32_t count);
    // Item i lies at (x, y) now; i may be one past the last item to add one.
    void Place(int32_t i, int32_t x, int32_t y);
    // Item i lies no more (taken up, or gone).
    void Remove(int32_t i);
    // Number of items of the list the index knows, lying or not.
    int32_t Size() const { return static_cast<int32_t>(Cell_Of.size()); }

    // Calls visit(i) once for every lying item whose corner lies in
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

    // Empty when the index knows the first count items of the list and holds
    // exactly the lying ones, each in its own cell; otherwise what is wrong.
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
    // The cell each item is filed under; Not_Held for one that does not lie.
    std::vector<int32_t> Cell_Of;
    static constexpr int32_t Not_Held = -1;
};
