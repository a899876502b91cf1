#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/pixel_rect.h"

// Which 8 x 8 tiles of a picture have been drawn on, one bit a tile. Drawing marks the tiles
// under the pixels it writes, so that the next picture puts back only those and the window
// repaints only those.
class TDirty_Tiles {
  public:
    static constexpr int Tile_Shift = 3;
    static constexpr int Tile_Size = 1 << Tile_Shift;

    // Covers a picture of the given size, no tile marked.
    void Set_Size(int width, int height);
    int Width() const { return Pixel_Width; }
    int Height() const { return Pixel_Height; }

    // Marks the tiles under the pixels x0 <= x < x1, y0 <= y < y1, as far as they lie on the
    // picture.
    void Mark(int x0, int y0, int x1, int y1) {
        if (All) return;
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, Pixel_Width);
        y1 = std::min(y1, Pixel_Height);
        if (x0 >= x1 || y0 >= y1) return;
        const int c0 = x0 >> Tile_Shift, c1 = (x1 - 1) >> Tile_Shift;
        const int r0 = y0 >> Tile_Shift, r1 = (y1 - 1) >> Tile_Shift;
        if ((c0 >> 6) != (c1 >> 6)) {
            Mark_Wide(c0, c1, r0, r1);
            return;
        }
        // What is drawn is mostly small: one word a row.
        const uint64_t bits = (~uint64_t(0) >> (63 - (c1 & 63))) & (~uint64_t(0) << (c0 & 63));
        uint64_t* word = Words.data() + Word_Index(c0, r0);
        for (int row = r0; row <= r1; ++row, word += Row_Words)
            *word |= bits;
    }
    // Marks the tiles a thin line from (x0, y0) to (x1, y1) may plot on (see Mark_Line in the
    // source); a few tiles more at most, never fewer.
    void Mark_Line(int x0, int y0, int x1, int y1);
    void Mark_All();
    // Marks every tile the other one marks; both cover the same size.
    void Unite(const TDirty_Tiles& other);
    void Clear();

    // True once Mark_All was called and nothing cleared since: every tile is marked.
    bool All_Marked() const { return All; }
    bool Any_Marked() const;
    // How many tiles are marked.
    int Marked_Count() const;
    bool Marked(int column, int row) const {
        return (Words[Word_Index(column, row)] >> (column & 63)) & 1;
    }
    int Column_Count() const { return Columns; }
    int Row_Count() const { return Rows; }

    // The marked tiles as rectangles of pixels: in each row of tiles from the top, each run of
    // marked tiles side by side from the left, clipped to the picture. Rectangles of one row
    // share their height and never touch, as a window system's region keeps them.
    template <class F> void For_Each_Run(F&& f) const {
        for (int row = 0; row < Rows; ++row) {
            const uint64_t* words = Words.data() + static_cast<size_t>(row) * Row_Words;
            const int top = row << Tile_Shift;
            const int height = std::min(Pixel_Height, top + Tile_Size) - top;
            int c = 0;
            while (c < Columns) {
                c = Next(words, c, true);
                if (c >= Columns) break;
                const int end = std::min(Next(words, c, false), Columns);
                const int left = c << Tile_Shift;
                f(TPixel_Rect{left, top, std::min(Pixel_Width, end << Tile_Shift) - left, height});
                c = end;
            }
        }
    }
    std::vector<TPixel_Rect> Runs() const;

  private:
    // Marks columns c0..c1 of rows r0..r1, which span more than one word.
    void Mark_Wide(int c0, int c1, int r0, int r1);
    size_t Word_Index(int column, int row) const {
        return static_cast<size_t>(row) * static_cast<size_t>(Row_Words) +
               static_cast<size_t>(column >> 6);
    }
    // The first column from c on whose bit is set (or clear); Row_Words * 64 when none.
    int Next(const uint64_t* words, int c, bool set) const {
        int w = c >> 6;
        uint64_t bits = (set ? words[w] : ~words[w]) & (~uint64_t(0) << (c & 63));
        while (bits == 0) {
            if (++w == Row_Words) return Row_Words * 64;
            bits = set ? words[w] : ~words[w];
        }
        return (w << 6) + std::countr_zero(bits);
    }

    int Pixel_Width = 0, Pixel_Height = 0;
    int Columns = 0, Rows = 0, Row_Words = 0;
    bool All = false;
    // Row by row, Row_Words words a row; bits past the last column stay clear.
    std::vector<uint64_t> Words;
};
