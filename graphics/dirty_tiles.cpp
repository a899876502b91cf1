#include "graphics/dirty_tiles.h"

#include <algorithm>

void TDirty_Tiles::Set_Size(int width, int height) {
    Pixel_Width = std::max(width, 0);
    Pixel_Height = std::max(height, 0);
    Columns = (Pixel_Width + Tile_Size - 1) >> Tile_Shift;
    Rows = (Pixel_Height + Tile_Size - 1) >> Tile_Shift;
    Tiles.assign(static_cast<size_t>(Columns) * static_cast<size_t>(Rows), 0);
    All = false;
}

void TDirty_Tiles::Mark(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, Pixel_Width);
    y1 = std::min(y1, Pixel_Height);
    if (x0 >= x1 || y0 >= y1) return;
    const int c0 = x0 >> Tile_Shift, c1 = (x1 - 1) >> Tile_Shift;
    for (int row = y0 >> Tile_Shift; row <= (y1 - 1) >> Tile_Shift; ++row) {
        uint8_t* tiles = Tiles.data() + static_cast<size_t>(row) * Columns;
        std::fill(tiles + c0, tiles + c1 + 1, uint8_t(1));
    }
}

void TDirty_Tiles::Mark_All() {
    std::fill(Tiles.begin(), Tiles.end(), uint8_t(1));
    All = true;
}

void TDirty_Tiles::Unite(const TDirty_Tiles& other) {
    const size_t n = std::min(Tiles.size(), other.Tiles.size());
    for (size_t i = 0; i < n; ++i)
        Tiles[i] |= other.Tiles[i];
    All = All || (other.All && other.Tiles.size() == Tiles.size());
}

void TDirty_Tiles::Clear() {
    std::fill(Tiles.begin(), Tiles.end(), uint8_t(0));
    All = false;
}

bool TDirty_Tiles::Any_Marked() const {
    return std::any_of(Tiles.begin(), Tiles.end(), [](uint8_t t) { return t != 0; });
}

std::vector<QRect> TDirty_Tiles::Runs() const {
    std::vector<QRect> runs;
    For_Each_Run([&](const QRect& r) { runs.push_back(r); });
    return runs;
}
