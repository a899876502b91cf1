#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/dirty_tiles.h"

class TDirectDrawSurfaceCanvas;

// Kinds of drawing, for the tiles they note; see TDirectDrawSurface::Noted_Kinds.
enum TDraw_Kind : unsigned {
    draw_sprite = 1,
    draw_line = 2,
    draw_shape = 4, // ellipses
    draw_text = 8,
    draw_item = 16, // items of the field that appeared, moved or went away
    draw_fill = 32, // fills and copies of whole areas
};

// A 32-bit back buffer, the core's own: Width() x Height() pixels row by row from the top, each
// 0xffRRGGBB; a device colour value is the pixel's low 24 bits, so the value 255 is pure blue.
// The hosts show it (the window), encode it (the runner's pictures) or put it on a page's canvas.
//
// Every drawing operation notes the tiles it wrote on (Drawn), so that the field can put back
// just those before the next picture and the window can repaint just what changed (Changed).
class TDirectDrawSurface {
  public:
    TDirectDrawSurface();
    ~TDirectDrawSurface();

    // Makes the buffer anew, black; every tile counts as drawn and changed.
    void Set_Size(int width, int height);
    int Width() const { return Pixel_Width; }
    int Height() const { return Pixel_Height; }

    void Fill(uint32_t device_colour);
    // Fills only the part of the buffer outside the rectangle (0, 0, width, height).
    void Fill_Outside(uint32_t device_colour, int width, int height);
    // Copies the top-left part of another surface onto this one.
    void Copy_From(const TDirectDrawSurface& source);

    uint32_t Pixel(int x, int y) const;
    // The first pixel of the buffer, for drawing code that steps through it by Stride(). Code
    // that writes through it notes what it wrote with Note.
    uint32_t* Bits() { return Pixels.data(); }
    const uint32_t* Bits() const { return Pixels.data(); }
    // Pixels from one line of the buffer to the next.
    int Stride() const { return Pixel_Width; }
    uint32_t* Scan_Line(int y) { return Pixels.data() + Line_Offset(y); }
    const uint32_t* Scan_Line(int y) const { return Pixels.data() + Line_Offset(y); }

    // The one canvas of this surface, made on first use and kept.
    TDirectDrawSurfaceCanvas* Canvas();

    // Notes that drawing of the given kind wrote on pixels x0 <= x < x1, y0 <= y < y1.
    void Note(TDraw_Kind kind, int x0, int y0, int x1, int y1) {
        if (Noted_Kinds & kind) Drawn_Tiles.Mark(x0, y0, x1, y1);
    }
    // Notes a thin line from (x0, y0) to (x1, y1), wholly on the buffer.
    void Note_Line(int x0, int y0, int x1, int y1);
    // Tiles written on since the field was last put together on this buffer (it clears them).
    TDirty_Tiles& Drawn() {
        Note_Short_Lines();
        return Drawn_Tiles;
    }
    // Tiles that may differ from the picture of the last flip (the flip clears them).
    TDirty_Tiles& Changed() { return Changed_Tiles; }
    // The kinds of drawing whose tiles are noted: all of them. Tests leave some out to see
    // that a forgotten kind leaves wrong pixels behind.
    unsigned Noted_Kinds = ~0u;
    // Set by the field's drawing to tell whether the buffer still holds the field it put
    // together last; 0 when nothing did.
    uint64_t Composed_By = 0;

  private:
    // Marks the tiles of the short lines noted together so far.
    void Note_Short_Lines();

    size_t Line_Offset(int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(Pixel_Width);
    }

    std::vector<uint32_t> Pixels;
    int Pixel_Width = 0, Pixel_Height = 0;
    // The box of short lines drawn one after another, such as the sides of a square, marked
    // at once when Drawn() is asked for or the next line lies too far; empty when x0 >= x1.
    int Short_x0 = 0, Short_y0 = 0, Short_x1 = 0, Short_y1 = 0;
    std::unique_ptr<TDirectDrawSurfaceCanvas> The_Canvas;
    TDirty_Tiles Drawn_Tiles;
    TDirty_Tiles Changed_Tiles;
};
