// --png draws only the tick it writes: its picture is, to the pixel, that of the same run drawn
// every tick, and fixed hashes hold it to what it always was.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cstdint>
#include <cstring>
#include <string>

#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "host_qt/surface_image.h"
#include "sim/cli/sim_options.h"
#include "sim/run/sim_runner.h"
#include "tests/gui_app.h"
#include "tests/sim_process.h"
#include "world/velbor.h"

namespace {
// FNV-1a, 64 bits, of the field's pixels as 0xffRRGGBB words.
uint64_t Field_Hash(const QImage& image) {
    const QImage field = image.convertToFormat(QImage::Format_RGB32);
    uint64_t h = 0xCBF29CE484222325ull;
    for (int y = 0; y < Field_Height; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(field.constScanLine(y));
        for (int x = 0; x < Field_Width; ++x)
            h = (h ^ line[x]) * 0x100000001B3ull;
    }
    return h;
}

struct Drawn_Case {
    const char* name;
    const char* args; // a seed, the ticks and settings
    uint64_t hash;    // of the field at the last tick
};

class Png_Of_The_Last_Tick : public sim_process::Folder,
                             public ::testing::WithParamInterface<Drawn_Case> {};

TEST_P(Png_Of_The_Last_Tick, IsThePictureOfARunDrawnEveryTick) {
    const std::string png = Dir + "/field.png";
    const sim_process::Result r =
        sim_process::Run_Sim(std::string(GetParam().args) + " --png " + sim_process::Quoted(png));
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage written(QString::fromStdString(png));
    ASSERT_EQ(written.size(), QSize(Field_Width, Field_Height));

    // The same run here, every tick drawn as in the window.
    TSim_Options options;
    ASSERT_TRUE(Parse_Sim_Options(sim_process::Words(GetParam().args), options));
    Ensure_Gui_App();
    TDXDraw draw;
    TDXImageList sprites;
    ASSERT_TRUE(sprites.Load_Catalogue());
    draw.Set_Bounds(Field_Width, Field_Height);
    TSim_Runner runner("");
    ASSERT_TRUE(runner.Run(options, options.Seed, {&draw, &sprites}));
    ASSERT_EQ(runner.Last.Tick, options.Ticks);

    const uint64_t every_tick = Field_Hash(Surface_Image(draw.Surface));
    EXPECT_EQ(Field_Hash(written), every_tick);
    EXPECT_EQ(every_tick, GetParam().hash) << std::hex << "0x" << every_tick;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Png_Of_The_Last_Tick,
    ::testing::Values(Drawn_Case{"first_tick", "--seed 7 --ticks 1", 0xd15a4653f3daf73eull},
                      Drawn_Case{"seed_1_defaults", "--seed 1 --ticks 300", 0x3bbc5b8b2c91335dull},
                      Drawn_Case{"seed_42_long", "--seed 42 --ticks 3000", 0x9f8f7251c555721eull},
                      Drawn_Case{"crowded_hill_grows",
                                 "--seed 4242 --ticks 2000 --set num_tolvek=99 --set num_eggs=9",
                                 0xb0d0f1c36b4ac6a9ull},
                      Drawn_Case{
                          "workers_1000",
                          "--seed 3 --ticks 120 --set num_tolvek=1000 --set num_vetvicek=1000",
                          0x9da5f747e56676c5ull}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
