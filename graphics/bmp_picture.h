#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A picture as its file holds it, decoded: Width x Height pixels row by row from the top, each
// 0xffRRGGBB.
struct TPicture {
    int Width = 0;
    int Height = 0;
    int Bits = 0;         // bits per pixel in the file: 8 (through a palette) or 24
    int Palette_Size = 0; // colours of an 8-bit file's palette
    std::vector<uint32_t> Pixels;
};

// Decodes a Windows BMP file of the kinds the sprites are: uncompressed, 8 bits a pixel through a
// palette of up to 256 colours or 24 bits a pixel, stored bottom-up or top-down, with an info
// header of at least 40 bytes. nullopt for anything else, a file cut short, or a pixel whose
// palette entry the file lacks.
std::optional<TPicture> Read_Bmp(std::span<const uint8_t> bytes);
