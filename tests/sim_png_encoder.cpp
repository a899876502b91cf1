// The PNG encoder: what it writes reads back, through the system's libpng and zlib, as the
// pixels it was given, whatever their pattern; what it cannot encode it refuses.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sim/run/png_bytes.h"
#include "sim/run/png_encoder.h"
#include "world/seeded_clock.h"

namespace {

struct Picture_Case {
    const char* name;
    int width, height, channels; // 3 or 4 bytes, or 0 for 32-bit words 0xffRRGGBB
    // The byte at (x, y) of channel c.
    std::function<uint8_t(int x, int y, int c)> pixel;
    int padding = 0; // bytes past each row that must not be encoded
};

TPng_Layout Layout_Of(int channels) {
    return channels == 0   ? TPng_Layout::Xrgb32
           : channels == 4 ? TPng_Layout::Rgba
                           : TPng_Layout::Rgb;
}

// The rows as given to the encoder, and as the RGB or RGBA bytes a reader should see.
struct TRows {
    std::vector<uint8_t> given, seen;
    ptrdiff_t stride;
    int seen_channels;
};

TRows Rows_Of(const Picture_Case& p) {
    TRows r;
    r.seen_channels = p.channels == 4 ? 4 : 3;
    r.stride = ptrdiff_t(p.width) * (p.channels == 0 ? 4 : p.channels) + p.padding;
    r.given.assign(size_t(r.stride) * size_t(p.height), 0xAB);
    r.seen.resize(size_t(p.width) * size_t(p.height) * size_t(r.seen_channels));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t* given = r.given.data() + size_t(y) * size_t(r.stride);
            uint8_t* seen =
                r.seen.data() + (size_t(y) * size_t(p.width) + size_t(x)) * size_t(r.seen_channels);
            for (int c = 0; c < r.seen_channels; ++c)
                seen[c] = p.pixel(x, y, c);
            if (p.channels == 0) {
                const uint32_t word =
                    0xff000000u | uint32_t(seen[0]) << 16 | uint32_t(seen[1]) << 8 | seen[2];
                std::memcpy(given + size_t(x) * 4, &word, 4);
            } else {
                std::memcpy(given + size_t(x) * size_t(p.channels), seen, size_t(p.channels));
            }
        }
    return r;
}

// A byte from a fixed stream, the same for the same place.
uint8_t Noise(int x, int y, int c) {
    TSplit_Mix64 g(uint64_t(y) << 32 | uint64_t(x) << 2 | uint64_t(c));
    return uint8_t(g.Next());
}

class Png_Round_Trip : public ::testing::TestWithParam<Picture_Case> {};

TEST_P(Png_Round_Trip, ReadsBackAsThePixelsGiven) {
    const Picture_Case& p = GetParam();
    const TRows rows = Rows_Of(p);
    const TPng_Rows given{p.width, p.height, Layout_Of(p.channels), rows.given.data(), rows.stride};
    const std::string png = Png_Encode(given);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(png, Png_Encode(given));

    QImage read;
    ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar*>(png.data()), qsizetype(png.size()),
                                  "PNG"));
    ASSERT_EQ(read.width(), p.width);
    ASSERT_EQ(read.height(), p.height);
    EXPECT_EQ(read.hasAlphaChannel(), p.channels == 4);
    read = read.convertToFormat(p.channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const size_t row = size_t(p.width) * size_t(rows.seen_channels);
    int wrong = 0;
    for (int y = 0; y < p.height; ++y)
        wrong += std::memcmp(read.constScanLine(y), rows.seen.data() + size_t(y) * row, row) != 0;
    EXPECT_EQ(wrong, 0) << "rows that read back otherwise";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Png_Round_Trip,
    ::testing::Values(
        Picture_Case{"one_pixel", 1, 1, 3, [](int, int, int c) { return uint8_t(40 * c + 1); }},
        Picture_Case{"one_clear_pixel", 1, 1, 4, [](int, int, int) { return uint8_t(0); }},
        // Runs far past the longest match, and blocks whose codes use a single distance.
        Picture_Case{"one_colour", 800, 640, 3, [](int, int, int c) { return uint8_t(c * 90); }},
        // Nothing to match: every block of literals, many blocks.
        Picture_Case{"noise", 301, 257, 3, Noise},
        Picture_Case{"noise_with_alpha", 97, 61, 4, Noise},
        // A tile repeating along the row and down, as the sand does.
        Picture_Case{"tiled", 800, 640, 3,
                     [](int x, int y, int c) { return Noise(x % 160, y % 160, c); }},
        // One row longer than the window, and a column of many short rows.
        Picture_Case{"row_past_the_window", 20000, 1, 3,
                     [](int x, int, int c) { return Noise(x % 11000, 0, c); }},
        Picture_Case{"column", 1, 30000, 3,
                     [](int, int y, int c) { return uint8_t((y / 7) * 3 + c); }},
        // Matches that end at the last bytes, and distances of every length code.
        Picture_Case{"ramps", 333, 200, 4,
                     [](int x, int y, int c) { return uint8_t((x * (y % 13 + 1) + c) & 0xff); }},
        Picture_Case{"padded_rows", 37, 19, 3, Noise, 13},
        // The back buffer's words, a tile as the sand, and rows of a wider buffer.
        Picture_Case{"words", 800, 64, 0, [](int x, int y, int c) { return Noise(x % 160, y, c); }},
        Picture_Case{"words_of_a_wider_buffer", 50, 9, 0, Noise, 40}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal_Case {
    const char* name;
    int width, height, channels;
    bool pixels;
    ptrdiff_t stride;
};

class Png_Refusal : public ::testing::TestWithParam<Refusal_Case> {};

TEST_P(Png_Refusal, GivesNoBytes) {
    const Refusal_Case& c = GetParam();
    const uint8_t pixels[16] = {};
    EXPECT_TRUE(Png_Encode({c.width, c.height, Layout_Of(c.channels), c.pixels ? pixels : nullptr,
                            c.stride})
                    .empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Png_Refusal,
    ::testing::Values(Refusal_Case{"no_width", 0, 1, 3, true, 3},
                      Refusal_Case{"no_height", 1, 0, 3, true, 3},
                      Refusal_Case{"negative_size", -1, 1, 3, true, 3},
                      Refusal_Case{"no_pixels", 1, 1, 3, false, 3},
                      Refusal_Case{"rows_overlap", 4, 2, 3, true, 11},
                      Refusal_Case{"words_overlap", 4, 2, 0, true, 15},
                      // Refused before a pixel is read: the data would pass 2 GiB.
                      Refusal_Case{"too_large", 1 << 20, 1 << 10, 4, true, 4 << 20}),
    [](const auto& info) { return std::string(info.param.name); });

// Chunks in order, each with its CRC-32 (computed here bit by bit) right.
TEST(Png_Chunks, AreSignatureHeaderDensityDataAndEndWithTheirChecks) {
    const uint8_t pixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::string png = Png_Encode({2, 2, TPng_Layout::Rgba, pixels, 8});
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::vector<std::string> types;
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(at);
        ASSERT_LE(at + 12 + length, png.size());
        uint32_t crc = 0xffffffffu;
        for (size_t k = at + 4; k < at + 8 + length; ++k) {
            crc ^= uint8_t(png[k]);
            for (int b = 0; b < 8; ++b)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
        }
        EXPECT_EQ(crc ^ 0xffffffffu, be32(at + 8 + length)) << png.substr(at + 4, 4);
        types.push_back(png.substr(at + 4, 4));
        if (types.back() == "IHDR") {
            EXPECT_EQ(png.substr(at + 8, 13), std::string("\0\0\0\2\0\0\0\2\x08\x06\0\0\0", 13));
        }
        if (types.back() == "pHYs") {
            EXPECT_EQ(png.substr(at + 8, 9), std::string("\0\0\x0e\xc4\0\0\x0e\xc4\x01", 9));
        }
        at += 12 + length;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
}

// Qt's images of every kind the program draws come out as their own pixels.
TEST(Png_Bytes, KeepsTheColoursOfTheImageDrawn) {
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
        QImage image(64, 48, format);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y, QColor(x * 4, y * 5, (x ^ y) & 0xff, 255 - x));
        QImage read;
        const QByteArray png = Png_Bytes(image);
        ASSERT_TRUE(read.loadFromData(png, "PNG")) << format;
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32),
                  image.convertToFormat(QImage::Format_ARGB32))
            << format;
    }
}

} // namespace
