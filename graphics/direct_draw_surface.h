#pragma once
#include <QImage>
#include <cstdint>
#include <memory>

class TDirectDrawSurfaceCanvas;

// A 32-bit back buffer. Pixels are 0xffRRGGBB; a device colour value is the
// pixel's low 24 bits, so the value 255 is pure blue.
class TDirectDrawSurface {
  public:
    TDirectDrawSurface();
    ~TDirectDrawSurface();

    // Makes the buffer anew, black.
    void Set_Size(int width, int height);
    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }

    void Fill(uint32_t device_colour);
    // Fills only the part of the buffer outside the rectangle (0, 0, width, height).
    void Fill_Outside(uint32_t device_colour, int width, int height);
    // Copies the top-left part of another surface onto this one.
    void Copy_From(const TDirectDrawSurface& source);

    uint32_t Pixel(int x, int y) const;
    // The first pixel of the buffer, for drawing code that steps through it by Stride(); taken
    // once per drawing operation, since each call unshares the picture.
    uint32_t* Bits() { return reinterpret_cast<uint32_t*>(Image.bits()); }
    // Pixels from one line of the buffer to the next.
    int Stride() const { return static_cast<int>(Image.bytesPerLine() / 4); }
    uint32_t* Scan_Line(int y) { return reinterpret_cast<uint32_t*>(Image.scanLine(y)); }
    const uint32_t* Scan_Line(int y) const {
        return reinterpret_cast<const uint32_t*>(Image.constScanLine(y));
    }

    // The one canvas of this surface, made on first use and kept.
    TDirectDrawSurfaceCanvas* Canvas();

    const QImage& Picture() const { return Image; }

  private:
    QImage Image;
    std::unique_ptr<TDirectDrawSurfaceCanvas> The_Canvas;
};
