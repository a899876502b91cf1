/*
 * Keeps a surface's pixels in memory and notes which tiles have been drawn on. Fills and copies
 * write the pixels and then report the area they touched, while Note_Line only records a line's
 * extent. Short lines along the axes gather in one pending box, which reaches Drawn_Tiles through
 * Note_Short_Lines. Noted_Kinds selects which kinds of drawing are recorded.
 */
#include "graphics/direct_draw_surface.h"

#include <algorithm>
#include <cstring>

#include "graphics/surface_canvas.h"

TDirectDrawSurface::TDirectDrawSurface() = default;
// Destroying The_Canvas needs the complete canvas type, which this file includes.
TDirectDrawSurface::~TDirectDrawSurface() = default;

void TDirectDrawSurface::Set_Size(int width, int height) {
    // Comes before the pixel buffer is reassigned, which may move it.
    if (The_Canvas) The_Canvas->Release();
    // A buffer without pixels has no size either way.
    const bool empty = width <= 0 || height <= 0;
    Pixel_Width = empty ? 0 : width;
    Pixel_Height = empty ? 0 : height;
    Pixels.assign(Line_Offset(Pixel_Height), 0xff000000u);
    // Equal x bounds mean an empty box; lines pending from the old size are dropped, as all tiles
    // get marked anyway.
    Short_x0 = Short_x1 = 0;
    Drawn_Tiles.Set_Size(Width(), Height());
    Drawn_Tiles.Mark_All();
    Changed_Tiles.Set_Size(Width(), Height());
    Changed_Tiles.Mark_All();
    Composed_By = 0;
}

void TDirectDrawSurface::Fill(uint32_t device_colour) {
    std::fill(Pixels.begin(), Pixels.end(), 0xff000000u | (device_colour & 0xffffffu));
    if (Noted_Kinds & draw_fill) Drawn_Tiles.Mark_All();
}

// Fills everything except the top left w x h part. On a 100 x 80 surface with w 60 and h 50, it
// notes the strip from (60, 0) to (100, 50) and the one from (0, 50) to (100, 80).
void TDirectDrawSurface::Fill_Outside(uint32_t device_colour, int w, int h) {
    const uint32_t pixel = 0xff000000u | (device_colour & 0xffffffu);
    const int width = Width();
    for (int y = 0; y < Height(); ++y) {
        uint32_t* line = Scan_Line(y);
        const int from = y < h ? std::min(w, width) : 0;
        std::fill(line + from, line + width, pixel);
    }
    Note(draw_fill, w, 0, width, h);
    Note(draw_fill, 0, h, width, Height());
}

// Copies only the top left part both surfaces share, without scaling; pixels beyond it stay as
// they were.
void TDirectDrawSurface::Copy_From(const TDirectDrawSurface& source) {
    const int w = std::min(Width(), source.Width());
    const int h = std::min(Height(), source.Height());
    for (int y = 0; y < h; ++y)
        std::memcpy(Scan_Line(y), source.Scan_Line(y), static_cast<size_t>(w) * 4);
    Note(draw_fill, 0, 0, w, h);
}

void TDirectDrawSurface::Note_Line(int x0, int y0, int x1, int y1) {
    if (!(Noted_Kinds & draw_line) || Drawn_Tiles.All_Marked()) return;
    // The right and bottom bounds are exclusive, hence the added 1; a single point still gets a
    // box one pixel wide.
    const int left = std::min(x0, x1), right = std::max(x0, x1) + 1;
    const int top = std::min(y0, y1), bottom = std::max(y0, y1) + 1;
    constexpr int Short = 3 * TDirty_Tiles::Tile_Size;
    if ((x0 != x1 && y0 != y1) || right - left > Short || bottom - top > Short) {
        Drawn_Tiles.Mark_Line(x0, y0, x1, y1);
        return;
    }
    // The sides of a square, short and along the axes, go into one box of a few tiles.
    if (Short_x0 < Short_x1 && std::max(right, Short_x1) - std::min(left, Short_x0) <= Short &&
        std::max(bottom, Short_y1) - std::min(top, Short_y0) <= Short) {
        // The top side of a square from (10, 10) to (14, 14) gives x 10 to 15, y 10 to 11; adding
        // the right side stretches the box to y 15.
        Short_x0 = std::min(Short_x0, left);
        Short_y0 = std::min(Short_y0, top);
        Short_x1 = std::max(Short_x1, right);
        Short_y1 = std::max(Short_y1, bottom);
        return;
    }
    // The new line does not fit the pending box, so that box must be marked before it is
    // overwritten.
    Note_Short_Lines();
    Short_x0 = left;
    Short_y0 = top;
    Short_x1 = right;
    Short_y1 = bottom;
}

// Until this runs, Drawn_Tiles lacks the lines still in the pending box, so it has to come before
// the tiles are read.
void TDirectDrawSurface::Note_Short_Lines() {
    if (Short_x0 >= Short_x1) return;
    Drawn_Tiles.Mark(Short_x0, Short_y0, Short_x1, Short_y1);
    Short_x0 = Short_x1 = 0;
}

// Outside the surface the answer is 0, which differs from the pixels the fills write, as those
// have 0xff in the top byte.
uint32_t TDirectDrawSurface::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    return Scan_Line(y)[x];
}

// Made on first use and owned by the surface; callers must not delete it or keep it beyond the
// surface's life.
TDirectDrawSurfaceCanvas* TDirectDrawSurface::Canvas() {
    if (!The_Canvas) The_Canvas = std::make_unique<TDirectDrawSurfaceCanvas>(*this);
    return The_Canvas.get();
}
