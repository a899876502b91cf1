#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// How a pixel is laid out: 8-bit RGB or RGBA (not premultiplied) bytes, or a native 32-bit
// word 0xffRRGGBB, as the back buffer and Qt's RGB32 hold it, written as RGB.
enum class TPng_Layout { Rgb, Rgba, Xrgb32 };

// Rows of pixels to encode: row y starts at Pixels + y * Stride bytes.
struct TPng_Rows {
    int Width = 0;
    int Height = 0;
    TPng_Layout Layout = TPng_Layout::Rgb;
    const uint8_t* Pixels = nullptr;
    ptrdiff_t Stride = 0;
};

// The rows as a PNG file's bytes, the same bytes on every machine (the deflate stream is this
// program's own, not the system zlib's); empty when the rows cannot be encoded.
std::string Png_Encode(const TPng_Rows& rows);
