/*
 * Turns the bytes of a BMP file into rows of opaque 32-bit pixels, top row first. The small
 * readers at the top do no bounds checks, so Read_Bmp tests the sizes before each group of reads:
 * first the headers, then the palette, then the pixel rows. A failed test gives nullopt, and a
 * partly decoded picture is never handed out.
 */
#include "graphics/bmp_picture.h"

#include <cstddef>

namespace {
// BMP numbers are stored lowest byte first: bytes 0x36 0x04 give 0x0436.
uint32_t U16(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}

uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

uint32_t Rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xff000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}
} // namespace

std::optional<TPicture> Read_Bmp(std::span<const uint8_t> bytes) {
    constexpr size_t File_Header = 14, Info_Header = 40;
    // The 54 bytes checked here cover the fixed header fields below, the last of which ends at
    // byte 50.
    if (bytes.size() < File_Header + Info_Header || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const uint32_t data_at = U32(bytes, 10), header_size = U32(bytes, 14);
    const int32_t width = int32_t(U32(bytes, 18)), height = int32_t(U32(bytes, 22));
    const uint32_t planes = U16(bytes, 26), bits = U16(bytes, 28), compression = U32(bytes, 30);
    const uint32_t colours_used = U32(bytes, 46);
    // Sizes far beyond any sprite are refused before anything is allocated.
    constexpr int32_t Largest = 1 << 14;
    // The size test comes first, so bytes.size() - File_Header cannot wrap, and it leaves the
    // palette's start within the file. Bounding the height from below also makes negating it later
    // harmless.
    if (header_size < Info_Header || header_size > bytes.size() - File_Header || planes != 1 ||
        compression != 0 || (bits != 8 && bits != 24) || width <= 0 || width > Largest ||
        height == 0 || height < -Largest || height > Largest)
        return std::nullopt;
    TPicture picture;
    picture.Width = width;
    picture.Height = height < 0 ? -height : height;
    picture.Bits = int(bits);
    std::vector<uint32_t> palette;
    if (bits == 8) {
        // A count of zero stands for the full 256 colours.
        const uint32_t count = colours_used == 0 ? 256 : colours_used;
        const size_t palette_at = File_Header + header_size;
        if (count > 256 || bytes.size() - palette_at < size_t(count) * 4) return std::nullopt;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = palette_at + size_t(i) * 4; // blue, green, red, unused
            palette.push_back(Rgb(bytes[at + 2], bytes[at + 1], bytes[at]));
        }
        picture.Palette_Size = int(count);
    }
    // Each row is padded to a multiple of four bytes.
    const size_t row_bytes = (size_t(picture.Width) * bits / 8 + 3) / 4 * 4;
    // Dividing avoids a product that could overflow. A 24-bit row of 5 pixels takes 15 bytes,
    // padded to 16, so 40 bytes of data hold two rows and a height of 3 is refused.
    if (data_at > bytes.size() || (bytes.size() - data_at) / row_bytes < size_t(picture.Height))
        return std::nullopt;
    picture.Pixels.resize(size_t(picture.Width) * size_t(picture.Height));
    for (int row = 0; row < picture.Height; ++row) {
        // Bottom-up unless the height is negative.
        const int y = height > 0 ? picture.Height - 1 - row : row;
        const uint8_t* from = bytes.data() + data_at + size_t(row) * row_bytes;
        uint32_t* to = picture.Pixels.data() + size_t(y) * size_t(picture.Width);
        for (int x = 0; x < picture.Width; ++x) {
            if (bits == 8) {
                // A palette may have fewer than 256 entries, so an index can point past its end.
                if (from[x] >= palette.size()) return std::nullopt;
                to[x] = palette[from[x]];
            } else {
                to[x] = Rgb(from[3 * x + 2], from[3 * x + 1], from[3 * x]);
            }
        }
    }
    return picture;
}
