#include "graphics/dirty_tiles.h"

#include <cstdlib>

void TDirty_Tiles::Set_Size(int width, int height) {
    Pixel_Width = std::max(width, 0);
    Pixel_Height = std::max(height, 0);
    Columns = (Pixel_Width + Tile_Size - 1) >> Tile_Shift;
    Rows = (Pixel_Height + Tile_Size - 1) >> Tile_Shift;
    Row_Words = (Columns + 63) >> 6;
    Words.assign(static_cast<size_t>(Row_Words) * static_cast<size_t>(Rows), 0);
    All = false;
}

void TDirty_Tiles::Mark_Wide(int c0, int c1, int r0, int r1) {
    for (int row = r0; row <= r1; ++row)
        for (int w = c0 >> 6; w <= c1 >> 6; ++w) {
            const int from = std::max(c0, w << 6) & 63, to = std::min(c1, (w << 6) + 63) & 63;
            Words[Word_Index(w << 6, row)] |= (~uint64_t(0) >> (63 - to)) & (~uint64_t(0) << from);
        }
}

// A line drawn by stepping along its longer axis puts each pixel within half a pixel of the
// straight line between its ends, across that axis. So the line is taken a tile's length at a
// time along its longer axis, and the tiles across the other axis between its places at both
// ends of that stretch, a pixel wider on each side, are marked: far fewer tiles than its
// bounding box holds, worked out per tile rather than per pixel and with one division a line.
void TDirty_Tiles::Mark_Line(int x0, int y0, int x1, int y1) {
    if (All) return;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    // Along an axis, or within a tile's length: the box is as good.
    if (dx == 0 || dy == 0 || (dx < Tile_Size && dy < Tile_Size)) {
        Mark(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1);
        return;
    }
    const bool steep = dy > dx;
    const int a0 = steep ? y0 : x0, a1 = steep ? y1 : x1; // along the longer axis
    const int b0 = steep ? x0 : y0, b1 = steep ? x1 : y1; // across it
    const int length = steep ? dy : dx, step = a1 > a0 ? 1 : -1;
    const int rise = std::abs(b1 - b0), side = b1 > b0 ? 1 : -1;
    const int across_tiles = steep ? Columns : Rows;
    // k pixels along, the line lies rise * k / length pixels across: kept as a quotient and a
    // remainder, moved on a tile at a time.
    const int first = step > 0 ? Tile_Size - 1 - (a0 & (Tile_Size - 1)) : a0 & (Tile_Size - 1);
    int k = std::min(first, length);
    int q = int((long long)rise * k / length), r = int((long long)rise * k % length);
    const int q_tile = rise * Tile_Size / length, r_tile = rise * Tile_Size % length;
    int before = b0;
    for (int tile = a0 >> Tile_Shift;; tile += step) {
        const int at = k == length ? b1 : b0 + side * q;
        const int lo = std::max((std::min(before, at) - 1) >> Tile_Shift, 0);
        const int hi = std::min((std::max(before, at) + 1) >> Tile_Shift, across_tiles - 1);
        if (steep) {
            for (int c = lo; c <= hi; ++c)
                Words[Word_Index(c, tile)] |= uint64_t(1) << (c & 63);
        } else {
            const size_t word = Word_Index(tile, 0);
            const uint64_t bit = uint64_t(1) << (tile & 63);
            for (int row = lo; row <= hi; ++row)
                Words[word + static_cast<size_t>(row) * static_cast<size_t>(Row_Words)] |= bit;
        }
        if (k == length) break;
        before = at;
        k += Tile_Size;
        q += q_tile;
        r += r_tile;
        if (r >= length) {
            ++q;
            r -= length;
        }
        if (k >= length) k = length;
    }
}

void TDirty_Tiles::Mark_All() {
    for (int row = 0; row < Rows; ++row)
        for (int w = 0; w < Row_Words; ++w) {
            const int last = std::min(Columns - 1, (w << 6) + 63) & 63;
            Words[static_cast<size_t>(row) * static_cast<size_t>(Row_Words) +
                  static_cast<size_t>(w)] = ~uint64_t(0) >> (63 - last);
        }
    All = true;
}

void TDirty_Tiles::Unite(const TDirty_Tiles& other) {
    const size_t n = std::min(Words.size(), other.Words.size());
    for (size_t i = 0; i < n; ++i)
        Words[i] |= other.Words[i];
    All = All || (other.All && other.Words.size() == Words.size());
}

void TDirty_Tiles::Clear() {
    std::fill(Words.begin(), Words.end(), uint64_t(0));
    All = false;
}

bool TDirty_Tiles::Any_Marked() const {
    return std::any_of(Words.begin(), Words.end(), [](uint64_t w) { return w != 0; });
}

std::vector<TPixel_Rect> TDirty_Tiles::Runs() const {
    std::vector<TPixel_Rect> runs;
    For_Each_Run([&](const TPixel_Rect& r) { runs.push_back(r); });
    return runs;
}

int TDirty_Tiles::Marked_Count() const {
    int n = 0;
    for (const uint64_t w : Words)
        n += std::popcount(w);
    return n;
}
