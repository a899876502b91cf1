/*
 * Files items under grid cells and keeps two records in step: Cells lists the item numbers of each
 * cell in rising order, and Cell_Of gives the cell of each item. Rebuild empties both and adds the
 * items through Place, which afterwards moves or appends single ones. Check compares both records
 * with the list.
 */
#include "world/item_index.h"

void TItem_Index::Rebuild(const std::vector<TItem>& items, int32_t count) {
    for (auto& cell : Cells)
        cell.clear();
    Cell_Of.clear();
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(items.size()));
    // Cell_Of starts empty, so each i equals Size() at its turn and is appended.
    for (int32_t i = 0; i < n; ++i)
        Place(i, items[static_cast<size_t>(i)].x, items[static_cast<size_t>(i)].y);
}

void TItem_Index::Place(int32_t i, int32_t x, int32_t y) {
    const int32_t to = Cell(x, y);
    if (i == Size()) {
        // The newest item has the highest index, so it goes at the end.
        Cell_Of.push_back(to);
        Cells[static_cast<size_t>(to)].push_back(i);
        return;
    }
    if (i < 0 || i > Size()) return;
    int32_t& from = Cell_Of[static_cast<size_t>(i)];
    if (from == to) return;
    auto& old_cell = Cells[static_cast<size_t>(from)];
    // The search lands on i itself only because the cell is sorted and holds i.
    old_cell.erase(std::lower_bound(old_cell.begin(), old_cell.end(), i));
    auto& new_cell = Cells[static_cast<size_t>(to)];
    new_cell.insert(std::lower_bound(new_cell.begin(), new_cell.end(), i), i);
    from = to;
}

std::string TItem_Index::Check(const std::vector<TItem>& items, int32_t count) const {
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(items.size()));
    if (Size() != n) return "holds " + std::to_string(Size()) + " items of " + std::to_string(n);
    size_t held = 0;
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
    // Cells in strict order with matching Cell_Of entries hold no item twice, so an equal total
    // means each is filed once.
    if (held != static_cast<size_t>(n)) return "an item is filed more than once or not at all";
    return {};
}
