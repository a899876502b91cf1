#include "graphics/direct_draw_surface.h"

#include <algorithm>
#include <cstring>

#include "graphics/surface_canvas.h"

TDirectDrawSurface::TDirectDrawSurface() = default;
TDirectDrawSurface::~TDirectDrawSurface() = default;

void TDirectDrawSurface::Set_Size(int width, int height) {
    if (The_Canvas) The_Canvas->Release();
    Image = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    Image.fill(0xff000000u);
    Drawn_Tiles.Set_Size(Width(), Height());
    Drawn_Tiles.Mark_All();
    Changed_Tiles.Set_Size(Width(), Height());
    Changed_Tiles.Mark_All();
    Composed_By = 0;
}

void TDirectDrawSurface::Fill(uint32_t device_colour) {
    Image.fill(0xff000000u | (device_colour & 0xffffffu));
    if (Noted_Kinds & draw_fill) Drawn_Tiles.Mark_All();
}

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

void TDirectDrawSurface::Copy_From(const TDirectDrawSurface& source) {
    const int w = std::min(Width(), source.Width());
    const int h = std::min(Height(), source.Height());
    for (int y = 0; y < h; ++y)
        std::memcpy(Scan_Line(y), source.Scan_Line(y), static_cast<size_t>(w) * 4);
    Note(draw_fill, 0, 0, w, h);
}

uint32_t TDirectDrawSurface::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    return Scan_Line(y)[x];
}

TDirectDrawSurfaceCanvas* TDirectDrawSurface::Canvas() {
    if (!The_Canvas) The_Canvas = std::make_unique<TDirectDrawSurfaceCanvas>(*this);
    return The_Canvas.get();
}
