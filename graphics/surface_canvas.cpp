#include "graphics/surface_canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/direct_draw_surface.h"
#include "graphics/text_hook.h"

namespace {
// Bresenham from (x0, y0) towards (x1, y1), leaving out the end point. The cursor plots the pixel
// it is on and moves one pixel along x or y; every step moves along the longer axis.
template <class Cursor> void Walk_Line(int x0, int y0, int x1, int y1, Cursor&& cursor) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (int n = std::max(dx, -dy); n > 0; --n) {
        cursor.Plot();
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cursor.Step_x(sx);
        }
        if (e2 <= dx) {
            err += dx;
            cursor.Step_y(sy);
        }
    }
}

// A cursor straight on the buffer's pixels, for lines known to stay on it.
struct TPixel_Cursor {
    uint32_t* At;
    std::ptrdiff_t Stride;
    uint32_t Pixel;
    void Plot() { *At = Pixel; }
    void Step_x(int s) { At += s; }
    void Step_y(int s) { At += s * Stride; }
};

// The pixels Walk_Line plots, straight on the buffer, for a line known to stay on it. Pixel j of
// the walk lies j pixels along the longer axis and floor((2 * shorter * j + longer) /
// (2 * longer)) across it, so each pixel is found on its own, the division done as a
// multiplication that is exact for these numerators, instead of by the walk's error term: the
// walk's next step depends on its last, and whether it steps aside is a coin toss to the
// processor. Lines longer than the multiplication holds exactly take the walk.
void Plot_Line(uint32_t* at, std::ptrdiff_t stride, uint32_t pixel, int x0, int y0, int x1,
               int y1) {
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const bool flat = dx >= dy;
    const int longer = flat ? dx : dy, shorter = flat ? dy : dx;
    constexpr int Shift = 44, Longest = 1 << 14; // exact while 4 * longer^3 < 2^44
    if (longer >= Longest) {
        Walk_Line(x0, y0, x1, y1, TPixel_Cursor{at, stride, pixel});
        return;
    }
    const std::ptrdiff_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? stride : -stride;
    const std::ptrdiff_t along = flat ? sx : sy, aside = flat ? sy : sx;
    const uint64_t divisor = 2 * uint64_t(longer);
    const uint64_t inverse = ((uint64_t(1) << Shift) + divisor - 1) / divisor;
    const uint64_t rise = 2 * uint64_t(shorter);
    uint64_t numerator = uint64_t(longer);
    for (int j = 0; j < longer; ++j, at += along, numerator += rise)
        at[std::ptrdiff_t((numerator * inverse) >> Shift) * aside] = pixel;
}
} // namespace

TDirectDrawSurfaceCanvas::TDirectDrawSurfaceCanvas(TDirectDrawSurface& surface)
    : Surface(surface) {}

TDirectDrawSurfaceCanvas::~TDirectDrawSurfaceCanvas() {
    Release();
}

void TDirectDrawSurfaceCanvas::Note(const std::string& entry) {
    if (Log) Log->push_back(entry);
}

void TDirectDrawSurfaceCanvas::Plot(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= Surface.Width() || y >= Surface.Height()) return;
    Surface.Scan_Line(y)[x] = 0xff000000u | colour;
}

void TDirectDrawSurfaceCanvas::Pen_Dot(int x, int y) {
    const int w = Pen_Width < 1 ? 1 : Pen_Width;
    const int from = -(w / 2);
    for (int dy = from; dy < from + w; ++dy)
        for (int dx = from; dx < from + w; ++dx)
            Plot(x + dx, y + dy, Pen_Color);
}

void TDirectDrawSurfaceCanvas::Move_To(int x, int y) {
    if (Log) Note("move " + std::to_string(x) + " " + std::to_string(y));
    Pen_x = x;
    Pen_y = y;
}

void TDirectDrawSurfaceCanvas::Line_To(int x, int y) {
    if (Log)
        Note("line " + std::to_string(x) + " " + std::to_string(y) + " pen " +
             std::to_string(Pen_Color) + " w " + std::to_string(Pen_Width));
    const int width = Surface.Width(), height = Surface.Height();
    const bool inside = std::min(Pen_x, x) >= 0 && std::max(Pen_x, x) < width &&
                        std::min(Pen_y, y) >= 0 && std::max(Pen_y, y) < height;
    if (Pen_Width <= 1 && inside) {
        // The common case, a thin line wholly on the buffer: no pixel needs a check.
        const std::ptrdiff_t stride = Surface.Stride();
        uint32_t* const start = Surface.Bits() + Pen_y * stride + Pen_x;
        const uint32_t pixel = 0xff000000u | Pen_Color;
        if (y == Pen_y) {
            // Along a row or a column the walk never steps aside: the same pixels, at once.
            if (x > Pen_x)
                std::fill(start, start + (x - Pen_x), pixel);
            else
                std::fill(start - (Pen_x - x) + 1, start + 1, pixel);
        } else if (x == Pen_x) {
            const std::ptrdiff_t step = y > Pen_y ? stride : -stride;
            uint32_t* at = start;
            for (int n = std::abs(y - Pen_y); n > 0; --n, at += step)
                *at = pixel;
        } else {
            Plot_Line(start, stride, pixel, Pen_x, Pen_y, x, y);
        }
        Surface.Note_Line(Pen_x, Pen_y, x, y);
    } else {
        // Clipped pixel by pixel, with the pen's width.
        struct TDot_Cursor {
            TDirectDrawSurfaceCanvas& Canvas;
            int x, y;
            void Plot() { Canvas.Pen_Dot(x, y); }
            void Step_x(int s) { x += s; }
            void Step_y(int s) { y += s; }
        };
        Walk_Line(Pen_x, Pen_y, x, y, TDot_Cursor{*this, Pen_x, Pen_y});
        // Every dot lies in the box of the two ends widened by the pen.
        const int w = Pen_Width < 1 ? 1 : Pen_Width, from = -(w / 2);
        Surface.Note(draw_line, std::min(Pen_x, x) + from, std::min(Pen_y, y) + from,
                     std::max(Pen_x, x) + from + w, std::max(Pen_y, y) + from + w);
    }
    Pen_x = x;
    Pen_y = y;
}

void TDirectDrawSurfaceCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (Log)
        Note("ellipse " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) +
             " " + std::to_string(y2) + " pen " + std::to_string(Pen_Color) + " w " +
             std::to_string(Pen_Width) + " brush " + std::to_string(Brush_Color));
    if (x2 <= x1 || y2 <= y1) return;
    Surface.Note(draw_shape, x1, y1, x2, y2);
    const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    const double rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
    const double w = Pen_Width < 1 ? 1 : Pen_Width;
    const double irx = rx - w, iry = ry - w;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            const double ux = x + 0.5 - cx, uy = y + 0.5 - cy;
            if ((ux * ux) / (rx * rx) + (uy * uy) / (ry * ry) > 1.0) continue;
            const bool inner =
                irx > 0 && iry > 0 && (ux * ux) / (irx * irx) + (uy * uy) / (iry * iry) <= 1.0;
            Plot(x, y, inner ? Brush_Color : Pen_Color);
        }
    }
}

void TDirectDrawSurfaceCanvas::Text_Out(int x, int y, const std::string& text) {
    if (Log)
        Note("text " + std::to_string(x) + " " + std::to_string(y) + " '" + text + "' brush " +
             std::to_string(Brush_Color));
    const TText_Hook hook = Text_Hook();
    if (!hook || Surface.Width() == 0 || Surface.Height() == 0) return;
    const TPixel_Rect ink =
        hook({Surface.Bits(), Surface.Width(), Surface.Height(), Surface.Stride()}, x, y, text,
             Brush_Color);
    Surface.Note(draw_text, ink.x, ink.y, ink.x + ink.Width, ink.y + ink.Height);
}

void TDirectDrawSurfaceCanvas::Release() {
    if (Log) Note("release");
}
