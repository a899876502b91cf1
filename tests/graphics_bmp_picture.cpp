// The sprites' BMP reader: every sprite as Qt decodes it, and files it must refuse.
#include <QImage>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "graphics/bmp_picture.h"
#include "graphics/sprite_files.h"

namespace {
// The first pixel where the reader and Qt differ, or "" when they agree.
std::string Against_Qt(const std::vector<uint8_t>& bytes) {
    // The checks run in an order that keeps the pixel loop in bounds: both decoders must have a
    // picture, the sizes must agree, and the pixel count must be width times height before Pixels
    // is indexed.
    const std::optional<TPicture> picture = Read_Bmp(bytes);
    // In Format_RGB32 Qt returns pixels with 0xff in the top byte, so the reader's pixels must
    // carry it too to compare equal.
    const QImage qt = QImage::fromData(bytes.data(), int(bytes.size()), "BMP")
                          .convertToFormat(QImage::Format_RGB32);
    if (!picture) return "not read";
    if (qt.isNull()) return "Qt does not read it";
    if (picture->Width != qt.width() || picture->Height != qt.height()) return "another size";
    if (picture->Pixels.size() != size_t(picture->Width) * size_t(picture->Height))
        return "pixels missing";
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x)
            if (picture->Pixels[size_t(y) * size_t(qt.width()) + size_t(x)] != qt.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

TEST(Bmp_Picture, EverySpriteAsQtDecodesIt) {
    // The count is asserted first, so an empty or shortened list cannot let the loop pass with
    // nothing compared.
    ASSERT_EQ(Sprite_Files().size(), 14u);
    for (const TSprite_File& file : Sprite_Files()) {
        const std::vector<uint8_t> bytes(file.Bytes, file.Bytes + file.Size);
        EXPECT_EQ(Against_Qt(bytes), "") << file.Name;
    }
}

// Stores the low byte first and drops bits above the sixteenth, which lets Put32 pass its whole
// value for the lower half. The vector is not grown: at + 1 must already lie inside it.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// A 5 x 3 file (rows padded to four bytes), 8 bits through a palette of four colours or 24
// bits, every pixel another colour; a negative height stores it top-down.
std::vector<uint8_t> Small_Bmp(int bits, int height = 3) {
    const int width = 5, rows = height < 0 ? -height : height;
    const uint32_t palette = bits == 8 ? 4 : 0;
    // Rounds the row up to a multiple of four: at 8 bits 5 bytes become 8, at 24 bits 15 become
    // 16.
    const size_t row_bytes = (size_t(width) * size_t(bits) / 8 + 3) / 4 * 4;
    // A 14-byte file header, a 40-byte info header and four bytes per palette entry: pixels start
    // at 70 with the palette and at 54 without it.
    const size_t data_at = 14 + 40 + 4 * palette;
    // Zero-filling leaves the compression field, the row padding and the header fields not set
    // below at 0.
    std::vector<uint8_t> b(data_at + row_bytes * size_t(rows), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, uint32_t(data_at));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    // A negative height is stored as its two's complement, so -3 becomes 0xFFFFFFFD.
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, uint32_t(bits));
    Put32(b, 46, palette);
    const uint8_t colours[4][3] = {{10, 20, 30}, {200, 0, 90}, {0, 255, 1}, {255, 255, 255}};
    // Palette entries hold blue, green, red and a fourth byte left at 0, so the first colour has
    // red 30 and blue 10.
    for (uint32_t i = 0; i < palette; ++i)
        for (int c = 0; c < 3; ++c)
            b[54 + 4 * i + size_t(c)] = colours[i][c];
    // Rows are written in file order whatever the sign of the height; the sign alone decides
    // whether row 0 is the bottom or the top of the picture.
    for (int row = 0; row < rows; ++row)
        for (int x = 0; x < width; ++x) {
            uint8_t* at = b.data() + data_at + size_t(row) * row_bytes;
            if (bits == 8) {
                at[x] = uint8_t((x + row) % 4);
            } else {
                at[3 * x] = uint8_t(17 * x);
                at[3 * x + 1] = uint8_t(40 * row);
                at[3 * x + 2] = uint8_t(250 - x);
            }
        }
    return b;
}

TEST(Bmp_Picture, SmallFilesAsQtDecodesThem) {
    for (const auto& [bits, height] : {std::pair{8, 3}, {24, 3}, {8, -3}, {24, -3}}) {
        SCOPED_TRACE(std::to_string(bits) + " bits, height " + std::to_string(height));
        const std::vector<uint8_t> bytes = Small_Bmp(bits, height);
        EXPECT_EQ(Against_Qt(bytes), "");
        const std::optional<TPicture> picture = Read_Bmp(bytes);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Bits, bits);
        EXPECT_EQ(picture->Palette_Size, bits == 8 ? 4 : 0);
    }
    // Bottom-up and top-down hold the same rows in opposite order.
    const std::optional<TPicture> up = Read_Bmp(Small_Bmp(24, 3)),
                                  down = Read_Bmp(Small_Bmp(24, -3));
    // Both files hold the same pixel bytes, so row y of one picture must be row 2 - y of the
    // other.
    ASSERT_TRUE(up && down);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(up->Pixels[size_t(y) * 5 + size_t(x)],
                      down->Pixels[size_t(2 - y) * 5 + size_t(x)]);
}

struct Refused_Case {
    const char* name;
    int bits;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

class Bmp_Refused : public ::testing::TestWithParam<Refused_Case> {};

TEST_P(Bmp_Refused, IsNotRead) {
    std::vector<uint8_t> bytes = Small_Bmp(GetParam().bits);
    // The unspoilt file has to be accepted, otherwise a refusal below would not show that the
    // spoiling caused it.
    ASSERT_TRUE(Read_Bmp(bytes)) << "the file before it is spoilt";
    GetParam().spoil(bytes);
    EXPECT_FALSE(Read_Bmp(bytes));
}

// Offsets are those of Small_Bmp's headers. Cutting one byte removes only padding, since a 24-bit
// row has 15 pixel bytes in 16, yet the file must be refused. A palette of 250 would end at 54 +
// 1000, past the 94 bytes of the file, and index 4 at byte 70 is one past the four colours.
INSTANTIATE_TEST_SUITE_P(
    Table, Bmp_Refused,
    ::testing::Values(
        Refused_Case{"not_bm", 24, [](auto& b) { b[1] = 'A'; }},
        Refused_Case{"no_info_header", 24, [](auto& b) { b.resize(40); }},
        Refused_Case{"core_header", 24, [](auto& b) { Put32(b, 14, 12); }},
        Refused_Case{"header_past_the_end", 24, [](auto& b) { Put32(b, 14, 4000); }},
        Refused_Case{"two_planes", 24, [](auto& b) { Put16(b, 26, 2); }},
        Refused_Case{"run_length_coded", 8, [](auto& b) { Put32(b, 30, 1); }},
        Refused_Case{"sixteen_bits", 24, [](auto& b) { Put16(b, 28, 16); }},
        Refused_Case{"thirty_two_bits", 24, [](auto& b) { Put16(b, 28, 32); }},
        Refused_Case{"no_width", 24, [](auto& b) { Put32(b, 18, 0); }},
        Refused_Case{"negative_width", 24, [](auto& b) { Put32(b, 18, uint32_t(-5)); }},
        Refused_Case{"no_height", 24, [](auto& b) { Put32(b, 22, 0); }},
        Refused_Case{"huge", 24, [](auto& b) { Put32(b, 18, 1u << 20); }},
        Refused_Case{"rows_cut_short", 24, [](auto& b) { b.pop_back(); }},
        Refused_Case{"data_past_the_end", 24, [](auto& b) { Put32(b, 10, 5000); }},
        Refused_Case{"palette_of_300", 8, [](auto& b) { Put32(b, 46, 300); }},
        Refused_Case{"palette_cut_short", 8, [](auto& b) { Put32(b, 46, 250); }},
        Refused_Case{"index_past_the_palette", 8, [](auto& b) { b[14 + 40 + 16] = 4; }}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
