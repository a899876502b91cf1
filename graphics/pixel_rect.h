#pragma once

// A rectangle of pixels: x <= px < x + Width, y <= py < y + Height.
struct TPixel_Rect {
    int x = 0;
    int y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TPixel_Rect&) const = default;
};
