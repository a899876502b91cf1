#pragma once
#include <cstdint>
#include <string_view>

#include "graphics/pixel_rect.h"

// The pixels text is drawn on: the back buffer's, 0xffRRGGBB, Stride pixels from one line to the
// next.
struct TText_Target {
    uint32_t* Pixels;
    int Width;
    int Height;
    int Stride;
};

// Draws text in black with its top-left corner at (x, y), on a box of the background colour
// (0xRRGGBB) as wide as the text and as high as a line, and answers the pixels it may have
// written on. The core has no fonts: the host draws the text (Qt's painter in the window and
// the runner, a canvas in a web page).
using TText_Hook = TPixel_Rect (*)(const TText_Target& target, int x, int y, std::string_view text,
                                   uint32_t background);

// The hook text is drawn through, process-wide; null, the start value, draws no text.
TText_Hook Text_Hook();
// Puts in the hook and answers the one it replaces.
TText_Hook Set_Text_Hook(TText_Hook hook);
