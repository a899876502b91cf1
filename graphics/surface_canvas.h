#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TDirectDrawSurface;

// Colours as 0xRRGGBB.
inline constexpr uint32_t clGreen = 0x008000;
inline constexpr uint32_t clWhite = 0xffffff;
inline constexpr uint32_t clSilver = 0xc0c0c0;
inline constexpr uint32_t clBlue = 0x0000ff;
inline constexpr uint32_t clRed = 0xff0000;
inline constexpr uint32_t clBlack = 0x000000;

// The back buffer's canvas. Pen and brush keep their last values between
// uses; lines and ellipses follow the window system's rules (a line leaves
// out its end point, an ellipse's box leaves out its right and bottom edge).
class TDirectDrawSurfaceCanvas {
  public:
    explicit TDirectDrawSurfaceCanvas(TDirectDrawSurface& surface);
    ~TDirectDrawSurfaceCanvas();

    uint32_t Pen_Color = clBlack;
    int Pen_Width = 1;
    uint32_t Brush_Color = clWhite;

    void Move_To(int x, int y);
    void Line_To(int x, int y);
    // Outlined with the pen, filled with the brush; (x2, y2) lies just outside.
    void Ellipse(int x1, int y1, int x2, int y2);
    // Text with its top-left corner at (x, y) on the brush colour, drawn by the host's text
    // hook (graphics/text_hook.h); without one no text is drawn.
    void Text_Out(int x, int y, const std::string& text);
    // Gives the surface back, as a locked surface is unlocked: the flip and a new size call it.
    void Release();

    // When set, every call is also written here (for tests that check the order of drawing).
    std::vector<std::string>* Log = nullptr;

  private:
    void Plot(int x, int y, uint32_t colour);
    void Pen_Dot(int x, int y);
    void Note(const std::string& entry);

    TDirectDrawSurface& Surface;
    int Pen_x = 0;
    int Pen_y = 0;
};
