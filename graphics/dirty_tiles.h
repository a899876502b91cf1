#pragma once
#include <QRect>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Which 8 x 8 tiles of a picture have been drawn on. Drawing marks the tiles under the pixels it
// writes, so that the next picture puts back only those and the window repaints only those.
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
    void Mark(int x0, int y0, int x1, int y1);
    // Marks the tile under a pixel that lies on the picture.
    void Mark_Pixel(int x, int y) {
        Tiles[static_cast<size_t>(y >> Tile_Shift) * static_cast<size_t>(Columns) +
              static_cast<size_t>(x >> Tile_Shift)] = 1;
    }
    void Mark_All();
    // Marks every tile the other one marks; both cover the same size.
    void Unite(const TDirty_Tiles& other);
    void Clear();

    // True once Mark_All was called and nothing cleared since: every tile is marked.
    bool All_Marked() const { return All; }
    bool Any_Marked() const;
    bool Marked(int column, int row) const {
        return Tiles[static_cast<size_t>(row) * static_cast<size_t>(Columns) +
                     static_cast<size_t>(column)] != 0;
    }
    int Column_Count() const { return Columns; }
    int Row_Count() const { return Rows; }

    // The marked tiles as rectangles of pixels: in each row of tiles from the top, each run of
    // marked tiles side by side from the left, clipped to the picture. Rectangles of one row
    // share their height and never touch, as QRegion::setRects wants them.
    template <class F> void For_Each_Run(F&& f) const {
        for (int row = 0; row < Rows; ++row) {
            const uint8_t* tiles = Tiles.data() + static_cast<size_t>(row) * Columns;
            const int top = row << Tile_Shift;
            const int bottom = std::min(Pixel_Height, top + Tile_Size);
            for (int c = 0; c < Columns;) {
                if (!tiles[c]) {
                    ++c;
                    continue;
                }
                const int first = c;
                while (c < Columns && tiles[c])
                    ++c;
                const int left = first << Tile_Shift;
                const int right = std::min(Pixel_Width, c << Tile_Shift);
                f(QRect(left, top, right - left, bottom - top));
            }
        }
    }
    std::vector<QRect> Runs() const;

  private:
    int Pixel_Width = 0, Pixel_Height = 0;
    int Columns = 0, Rows = 0;
    bool All = false;
    std::vector<uint8_t> Tiles;
};
