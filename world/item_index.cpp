/*
 * Keeps the same filing in two forms: a list of item indices for each grid cell, and for each item
 * the cell that holds it. Rebuild fills both from scratch, and Place and Remove then change them
 * together. The item's recorded cell leads straight to its old list, so its former position is
 * never needed. Check files the items afresh by position and reports the first disagreement.
 */
#include "world/item_index.h"

void TItem_Index::Rebuild(const std::vector<TItem>& items, int32_t count) {
    for (auto& cell : Cells)
        cell.clear();
    // A negative count becomes 0 and one beyond the list is cut to its size, so the loop stays
    // inside items.
    const int32_t n = std::max(0, std::min<int32_t>(count, static_cast<int32_t>(items.size())));
    Cell_Of.assign(static_cast<size_t>(n), Not_Held);
    for (int32_t i = 0; i < n; ++i) {
        const TItem& it = items[static_cast<size_t>(i)];
        if (it.State != state_lying) continue;
        // In increasing order, so each goes at the end of its cell.
        const int32_t cell = Cell(it.x, it.y);
        Cell_Of[static_cast<size_t>(i)] = cell;
        Cells[static_cast<size_t>(cell)].push_back(i);
    }
}

void TItem_Index::Place(int32_t i, int32_t x, int32_t y) {
    const int32_t to = Cell(x, y);
    if (i == Size()) {
        // The newest item has the highest index, so it goes at the end.
        Cell_Of.push_back(to);
        Cells[static_cast<size_t>(to)].push_back(i);
        return;
    }
    // An index past the next free one would leave a gap in Cell_Of, so it is ignored.
    if (i < 0 || i > Size()) return;
    int32_t& from = Cell_Of[static_cast<size_t>(i)];
    if (from == to) return;
    // Must run before from is overwritten, since Remove finds the old list through it. It does
    // nothing for an item that was not lying.
    Remove(i);
    auto& new_cell = Cells[static_cast<size_t>(to)];
    // Keeps the cell sorted: 4 placed into 1, 3, 7 goes before 7.
    new_cell.insert(std::lower_bound(new_cell.begin(), new_cell.end(), i), i);
    from = to;
}

void TItem_Index::Remove(int32_t i) {
    if (i < 0 || i >= Size()) return;
    int32_t& from = Cell_Of[static_cast<size_t>(i)];
    if (from == Not_Held) return;
    auto& old_cell = Cells[static_cast<size_t>(from)];
    // The binary search relies on the cell's increasing order, and Cell_Of has just said that i is
    // in this cell.
    old_cell.erase(std::lower_bound(old_cell.begin(), old_cell.end(), i));
    from = Not_Held;
}

std::string TItem_Index::Check(const std::vector<TItem>& items, int32_t count) const {
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(items.size()));
    if (Size() != n) return "knows " + std::to_string(Size()) + " items of " + std::to_string(n);
    size_t held = 0, lying = 0;
    for (int32_t i = 0; i < n; ++i) {
        const bool lies = items[static_cast<size_t>(i)].State == state_lying;
        lying += lies;
        if (lies != (Cell_Of[static_cast<size_t>(i)] != Not_Held))
            return "item " + std::to_string(i) +
                   (lies ? " lies but is not held" : " is held but does not lie");
    }
    for (size_t c = 0; c < Cells.size(); ++c) {
        const auto& cell = Cells[c];
        held += cell.size();
        for (size_t k = 0; k < cell.size(); ++k) {
            const int32_t i = cell[k];
            if (i < 0 || i >= n) return "holds item " + std::to_string(i) + " beyond the list";
            if (k > 0 && cell[k - 1] >= i) return "a cell is out of order";
            const TItem& it = items[static_cast<size_t>(i)];
            if (Cell(it.x, it.y) != static_cast<int32_t>(c) ||
                Cell_Of[static_cast<size_t>(i)] != static_cast<int32_t>(c))
                return "item " + std::to_string(i) + " is filed under the wrong cell";
        }
    }
    // Each entry matched its item's one recorded cell and no cell repeats an index, so equal
    // totals mean that no lying item is left out.
    if (held != lying) return "an item is filed more than once or not at all";
    return {};
}
