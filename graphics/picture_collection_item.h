#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/bmp_picture.h"
#include "graphics/pixel_rect.h"

class TDirectDrawSurface;

// One sprite of the sprite list: a picture cut into equal patterns.
class TPictureCollectionItem {
  public:
    std::string Name;
    TPicture Picture;
    int PatternWidth = 0;  // 0: the picture's width
    int PatternHeight = 0; // 0: the picture's height
    bool Transparent = false;
    uint32_t TransparentColor = 0; // 0xRRGGBB
    bool SystemMemory = false;

    int Pattern_Width() const;
    int Pattern_Height() const;
    int Pattern_Count() const;

    // Copies the pattern with its top-left corner on (x, y); pixels of the
    // transparent colour are left out; a pattern out of range draws nothing.
    void Draw(TDirectDrawSurface& dest, int x, int y, int pattern) const;
    // The same, but only the pixels inside clip are written.
    void Draw_Within(TDirectDrawSurface& dest, int x, int y, int pattern,
                     const TPixel_Rect& clip) const;

    // Scales the pattern to width x height, turns it by angle/256 of a turn
    // clockwise about (centre_x * width, centre_y * height) and puts that point on (x, y).
    void Draw_Rotate(TDirectDrawSurface& dest, int x, int y, int width, int height, int pattern,
                     double centre_x, double centre_y, int angle) const;

    // Must be called after Picture or the pattern settings change.
    void Prepare();

  private:
    // A pattern as 0xffRRGGBB, and 0 where the picture is transparent.
    struct TPixels {
        int Width = 0;
        int Height = 0;
        int Origin_x = 0; // offset of the top-left pixel from the placement point
        int Origin_y = 0;
        std::vector<uint32_t> Data;
    };
    static void Blit(TDirectDrawSurface& dest, int x, int y, const TPixels& pixels,
                     const TPixel_Rect* clip = nullptr);
    TPixels Rotated(int w, int h, int p, double cx, double cy, int a) const;
    // The smallest part of a pattern that holds all its opaque pixels, placed where they were.
    static TPixels Cropped(const TPixels& in);

    std::vector<TPixels> Patterns;
    // Turned patterns are made once per size, pattern and angle and kept: for each size and
    // pivot drawn so far, one slot per pattern and angle.
    struct TTurned_Set {
        int w, h;
        double cx, cy;
        std::vector<std::unique_ptr<TPixels>> Slots;
    };
    mutable std::vector<TTurned_Set> Turned;
};
