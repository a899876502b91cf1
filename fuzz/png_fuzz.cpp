// Encodes arbitrary bytes as pixels, in every layout and repeated into long runs, and checks
// the PNG through zlib: every chunk's CRC holds and the data inflates to the rows given.
#include "sim/run/png_encoder.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "png_fuzz: %s\n", what);
    std::abort();
}

// PNG stores its numbers with the highest byte first. Each char goes through uint8_t because a
// negative char would otherwise spread its sign over the higher bits. The caller must know that
// four bytes follow at.
uint32_t Be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

} // namespace

// Input: layout, width (two bytes), how many times the rest repeats, then the pixels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Four bytes of settings and at least one pixel byte, so the repeated data is never empty.
    if (size < 5) return 0;
    const TPng_Layout layout = TPng_Layout(data[0] % 3);
    // Keeps the width within 1 to 4096: bytes 0x00 0x10 make 4096, which wraps to 0 and gives
    // width 1.
    const size_t width = 1 + (size_t(data[1]) | size_t(data[2]) << 8) % 4096;
    const size_t repeats = 1 + size_t(data[3]);
    std::vector<uint8_t> pixels;
    for (size_t r = 0; r < repeats; ++r)
        pixels.insert(pixels.end(), data + 4, data + size);
    // Bytes per pixel going in and coming out. They differ only for Xrgb32, which takes four bytes
    // and leaves three in the PNG.
    const size_t source = layout == TPng_Layout::Rgb ? 3 : 4;
    const size_t channels = layout == TPng_Layout::Rgba ? 4 : 3;
    // Rounds down, so pixels after the last whole row are left out; less than one row gives
    // nothing to encode.
    const size_t height = pixels.size() / (width * source);
    if (height == 0) return 0;

    const std::string png =
        Png_Encode({int(width), int(height), layout, pixels.data(), ptrdiff_t(width * source)});
    if (png.size() < 8 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
        Fail("no PNG signature");
    std::string zdata;
    bool ended = false;
    for (size_t at = 8; at < png.size();) {
        // Length, type and CRC take 12 bytes even in an empty chunk. Checking that first also
        // keeps the next subtraction from wrapping below zero.
        if (ended || png.size() - at < 12) Fail("bytes after the end or a cut chunk");
        const size_t length = Be32(png, at);
        if (png.size() - at - 12 < length) Fail("a chunk longer than the file");
        // The CRC covers the type and the data but not the length field, hence the start at 4 and
        // the four extra bytes.
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), uInt(length + 4));
        if (crc != Be32(png, at + 8 + length)) Fail("a chunk's CRC does not hold");
        const std::string type = png.substr(at + 4, 4);
        // The compressed stream may be split over several IDAT chunks, so it is joined before
        // inflating.
        if (type == "IDAT") zdata.append(png, at + 8, length);
        ended = type == "IEND";
        at += 12 + length;
    }
    if (!ended) Fail("no IEND");

    const size_t row = 1 + width * channels;
    // Each row is preceded by its filter byte. The one spare byte at the end lets a stream that is
    // a byte too long show up in got.
    std::vector<uint8_t> raw(row * height + 1);
    uLongf got = uLongf(raw.size());
    if (uncompress(raw.data(), &got, reinterpret_cast<const Bytef*>(zdata.data()),
                   uLong(zdata.size())) != Z_OK ||
        got != row * height)
        Fail("the data does not inflate to the rows");
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* line = raw.data() + y * row;
        const uint8_t* from = pixels.data() + y * width * source;
        // Only filter type 0 leaves the bytes as plain pixel values, which the comparison below
        // relies on.
        if (line[0] != 0) Fail("a filtered row");
        for (size_t x = 0; x < width; ++x) {
            uint8_t want[4];
            if (layout == TPng_Layout::Xrgb32) {
                // Read as a whole word in the machine's own byte order: 0x00112233 must come out
                // as 0x11, 0x22, 0x33, and the top byte is ignored.
                uint32_t word;
                std::memcpy(&word, from + x * 4, 4);
                want[0] = uint8_t(word >> 16);
                want[1] = uint8_t(word >> 8);
                want[2] = uint8_t(word);
            } else {
                std::memcpy(want, from + x * channels, channels);
            }
            if (std::memcmp(want, line + 1 + x * channels, channels) != 0) Fail("a pixel differs");
        }
    }
    return 0;
}
