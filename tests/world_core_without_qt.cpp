// The core built and linked without Qt (core_without_qt) runs velbor-sim's runs: the same trace
// to the byte and the same field to the pixel.
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/sim_process.h"

namespace {
// FNV-1a, 64 bits, as core_without_qt prints it.
std::string Hash_Text(const std::string& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    // Bytes are taken as unsigned: a signed char of 0x80 or more would be sign-extended and flip
    // the upper 56 bits of h as well. Empty text leaves the starting value as the hash.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    // Sixteen hex digits, padded with zeros, and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The first pixel where a binary PPM and a picture differ, or "" when they agree.
std::string Against_Picture(const std::string& ppm, const QImage& picture) {
    const std::string header = "P6\n" + std::to_string(picture.width()) + " " +
                               std::to_string(picture.height()) + "\n255\n";
    if (picture.isNull()) return "no picture";
    if (ppm.compare(0, header.size(), header) != 0) return "another header";
    // Three bytes a pixel and nothing after them: a 2 by 2 picture has an 11-byte header and 12
    // bytes of pixels, 23 in all. The exact match also keeps p inside the text in the loop below.
    if (ppm.size() != header.size() + size_t(picture.width()) * size_t(picture.height()) * 3)
        return "another size";
    const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + header.size());
    // Rows follow each other without padding, so p simply runs on from one row to the next. qRgb
    // gives an opaque colour, and the picture's alpha is forced to 0xff to match, so only red,
    // green and blue are compared.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x, p += 3)
            if (qRgb(p[0], p[1], p[2]) != (picture.pixel(x, y) | 0xff000000u))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

struct Core_Case {
    const char* name;
    uint64_t seed;
    int ticks;
    std::vector<std::string> sets;
};

class Core_Without_Qt : public sim_process::Folder,
                        public ::testing::WithParamInterface<Core_Case> {};

TEST_P(Core_Without_Qt, RunsTheRunnersRun) {
    const Core_Case& c = GetParam();
    // The core takes seed and ticks by position and settings as bare key=value words, where
    // velbor-sim wants an option before each; both lists must describe the same run.
    std::vector<std::string> core = {std::to_string(c.seed), std::to_string(c.ticks)};
    std::vector<std::string> sim = {"--seed", std::to_string(c.seed), "--ticks",
                                    std::to_string(c.ticks), "--quiet"};
    for (const std::string& s : c.sets) {
        core.push_back(s);
        sim.insert(sim.end(), {"--set", s});
    }
    core.insert(core.end(), {"--ppm", Dir + "/field.ppm"});
    sim.insert(sim.end(), {"--trace", Dir + "/trace.txt", "--png", Dir + "/field.png"});

    const pid_t pid = sim_process::Start_Program(VELBOR_CORE_WITHOUT_QT_PATH, core, "",
                                                 Dir + "/core.out", Dir + "/core.err");
    // Waiting here ensures the core has finished writing its output and picture before they are
    // read; on failure its error text is shown.
    ASSERT_EQ(sim_process::Wait(pid), 0) << Slurp(Dir + "/core.err");
    const sim_process::Result r = sim_process::Run(sim);
    ASSERT_EQ(r.status, 0) << r.err;

    // The core prints only the hash of its trace, so velbor-sim's trace file is hashed here; the
    // comparison also requires that nothing but that line was printed.
    EXPECT_EQ(Slurp(Dir + "/core.out"), Hash_Text(Slurp(Dir + "/trace.txt")) + "\n");
    EXPECT_EQ(Against_Picture(Slurp(Dir + "/field.ppm"),
                              QImage(QString::fromStdString(Dir + "/field.png"))),
              "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Core_Without_Qt,
    ::testing::Values(
        Core_Case{"seed_1_defaults", 1, 2000, {}},
        Core_Case{"seed_4242_crowded_hill",
                  4242,
                  2000,
                  {"num_tolvek=60", "roz_velbor=150", "num_eggs=9"}},
        Core_Case{"seed_7_lonely", 7, 600, {"num_tolvek=3", "num_vetvicek=5", "num_eggs=0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Refused words are refused with exit status 2, and an output that cannot be written fails.
struct Core_Refusal {
    const char* name;
    std::vector<std::string> args;
    int status;
};

class Core_Without_Qt_Refuses : public sim_process::Folder,
                                public ::testing::WithParamInterface<Core_Refusal> {};

TEST_P(Core_Without_Qt_Refuses, WithOneLine) {
    std::vector<std::string> args = GetParam().args;
    // The table is built before a test has its folder, so DIR stands in for it:
    // DIR/no_folder/field.ppm keeps /no_folder/field.ppm after the first three characters and gets
    // Dir in front.
    for (std::string& a : args)
        if (a.starts_with("DIR")) a = Dir + a.substr(3);
    const pid_t pid = sim_process::Start_Program(VELBOR_CORE_WITHOUT_QT_PATH, args, "",
                                                 Dir + "/core.out", Dir + "/core.err");
    EXPECT_EQ(sim_process::Wait(pid), GetParam().status);
    const std::string err = Slurp(Dir + "/core.err");
    // The first newline must be the last character, which means exactly one line. The prefix test
    // also rules out empty output, for which find returns npos and size() - 1 wraps round to the
    // same value.
    EXPECT_TRUE(err.starts_with("core_without_qt: ") && err.find('\n') == err.size() - 1) << err;
    EXPECT_EQ(Slurp(Dir + "/core.out"), "");
    // Neither the missing folder nor a partly written picture may appear.
    EXPECT_FALSE(std::filesystem::exists(Dir + "/no_folder/field.ppm.part"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Core_Without_Qt_Refuses,
    ::testing::Values(Core_Refusal{"no_ticks", {"1"}, 2},
                      Core_Refusal{"seed_not_a_number", {"x", "10"}, 2},
                      Core_Refusal{"unknown_key", {"1", "10", "no_such_key=3"}, 2},
                      Core_Refusal{"value_not_a_number", {"1", "10", "num_eggs=many"}, 2},
                      Core_Refusal{
                          "ppm_in_no_folder", {"1", "10", "--ppm", "DIR/no_folder/field.ppm"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
