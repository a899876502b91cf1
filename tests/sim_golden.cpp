// Seeded runs: the clock behind reseeding, and traces and pictures fixed to the byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/run/sim_runner.h"
#include "tests/sim_process.h"
#include "world/seeded_clock.h"

namespace {
// Reference outputs of SplitMix64 from its published implementation.
struct Split_Mix_Case {
    const char* name;
    uint64_t seed;
    std::vector<uint64_t> outputs;
};

class Seeded_Clock_Stream : public ::testing::TestWithParam<Split_Mix_Case> {};

TEST_P(Seeded_Clock_Stream, ReadsTheLowBitsOfSplitMix64) {
    const TReseed_Clock clock = Seeded_Clock(GetParam().seed);
    TSplit_Mix64 generator(GetParam().seed);
    for (uint64_t want : GetParam().outputs) {
        EXPECT_EQ(generator.Next(), want);
        EXPECT_EQ(clock(), static_cast<uint32_t>(want));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Seeded_Clock_Stream,
    ::testing::Values(
        Split_Mix_Case{
            "seed_0", 0, {0xE220A8397B1DCDAFull, 0x6E789E6AA1B965F4ull, 0x06C45D188009454Full}},
        Split_Mix_Case{"seed_1234567",
                       1234567,
                       {6457827717110365317ull, 3203168211198807973ull, 9817491932198370423ull,
                        4593380528125082431ull, 16408922859458223821ull}}),
    [](const auto& info) { return std::string(info.param.name); });

// FNV-1a, 64 bits.
uint64_t Hash(const std::string& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

// Any change to a run's arithmetic or draws changes these; it must be a
// deliberate one, with the new hashes reviewed. The arithmetic is defined to
// the bit (correctly rounded sine, cosine and arctangent), so they hold on
// every processor and system, with the hardware's extended type or the
// software one.
struct Golden_Run {
    const char* name;
    const char* args;
    uint64_t hash;
};

class Golden_Trace : public sim_process::Folder,
                     public ::testing::WithParamInterface<Golden_Run> {};

TEST_P(Golden_Trace, HashOfTwoThousandTicks) {
    const std::string trace = Dir + "/t.txt";
    const sim_process::Result r =
        sim_process::Run_Sim(std::string(GetParam().args) + " --ticks 2000 --no-draw --trace " +
                             sim_process::Quoted(trace));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Hash(sim_process::Slurp(trace)), GetParam().hash)
        << std::hex << "0x" << Hash(sim_process::Slurp(trace));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Golden_Trace,
    ::testing::Values(
        Golden_Run{"seed_1_defaults", "--seed 1", 0x53CEF96C744CB92Dull},
        Golden_Run{"seed_4242_defaults", "--seed 4242", 0x557AB2B188E18531ull},
        Golden_Run{"seed_1_crowded_hill",
                   "--seed 1 --set num_tolvek=60 --set roz_velbor=150 --set num_eggs=9",
                   0x83A7337463D85D38ull},
        Golden_Run{"seed_4242_crowded_hill",
                   "--seed 4242 --set num_tolvek=60 --set roz_velbor=150 --set num_eggs=9",
                   0x4005F95E7780D813ull}),
    [](const auto& info) { return std::string(info.param.name); });

// A drawn field's PNG file, fixed to the byte: the encoder is the program's own, so the file
// does not follow the system's zlib.
class Golden_Picture : public sim_process::Folder,
                       public ::testing::WithParamInterface<Golden_Run> {};

TEST_P(Golden_Picture, HashOfTheFieldAfterThreeHundredTicks) {
    const std::string png = Dir + "/f.png";
    const sim_process::Result r = sim_process::Run_Sim(
        std::string(GetParam().args) + " --ticks 300 --png " + sim_process::Quoted(png));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Hash(sim_process::Slurp(png)), GetParam().hash)
        << std::hex << "0x" << Hash(sim_process::Slurp(png));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Golden_Picture,
    ::testing::Values(Golden_Run{"seed_1_defaults", "--seed 1", 0x69FDE26893D693EDull},
                      Golden_Run{
                          "seed_4242_crowded_hill",
                          "--seed 4242 --set num_tolvek=60 --set roz_velbor=150 --set num_eggs=9",
                          0x4CBB9C08E1D889F1ull}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
