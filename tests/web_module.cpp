// The page's module (the core built with Emscripten, run under Node by tests/web/run_module.mjs)
// runs velbor-sim's runs: the trace hash it computes equals that of velbor-sim --trace, and the
// field it draws equals velbor-sim --png's to the pixel, whether it draws every tick, as the page
// does, or only the last, as velbor-sim does.
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/run_compare.h"
#include "tests/sim_process.h"

namespace {
// Node with the fetch this emscripten's loader trips over switched off.
std::vector<std::string> Node_Args(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"--no-experimental-fetch", VELBOR_RUN_MODULE_PATH, VELBOR_WEB_MODULE_PATH});
    return args;
}

struct Web_Case {
    const char* name;
    const char* seed;
    int ticks;
    std::vector<std::string> sets;
    bool every_tick;
};

class Web_Module : public sim_process::Folder, public ::testing::WithParamInterface<Web_Case> {};

TEST_P(Web_Module, RunsTheRunnersRun) {
    const Web_Case& c = GetParam();
    std::vector<std::string> web = {c.seed, std::to_string(c.ticks)};
    std::vector<std::string> sim = {"--seed", c.seed, "--ticks", std::to_string(c.ticks),
                                    "--quiet"};
    for (const std::string& s : c.sets) {
        web.push_back(s);
        sim.insert(sim.end(), {"--set", s});
    }
    web.insert(web.end(), {"--ppm", Dir + "/field.ppm"});
    if (c.every_tick) web.push_back("--draw-every-tick");
    sim.insert(sim.end(), {"--trace", Dir + "/trace.txt", "--png", Dir + "/field.png"});

    const pid_t pid = sim_process::Start_Program(VELBOR_NODE_PATH, Node_Args(web), "",
                                                 Dir + "/web.out", Dir + "/web.err");
    ASSERT_EQ(sim_process::Wait(pid), 0) << Slurp(Dir + "/web.err");
    const sim_process::Result r = sim_process::Run(sim);
    ASSERT_EQ(r.status, 0) << r.err;

    EXPECT_EQ(Slurp(Dir + "/web.out"), Hash_Text(Slurp(Dir + "/trace.txt")) + "\n");
    EXPECT_EQ(Against_Picture(Slurp(Dir + "/field.ppm"),
                              QImage(QString::fromStdString(Dir + "/field.png"))),
              "");
}

// The golden runs, a crowded hill, a lonely colony whose workers die out, a seed past 2^63.
INSTANTIATE_TEST_SUITE_P(
    Table, Web_Module,
    ::testing::Values(
        Web_Case{"seed_1_defaults", "1", 2000, {}, false},
        Web_Case{"seed_4242_defaults", "4242", 2000, {}, false},
        Web_Case{"seed_1_crowded_hill",
                 "1",
                 2000,
                 {"num_tolvek=60", "roz_velbor=150", "num_eggs=9"},
                 false},
        Web_Case{"seed_4242_crowded_hill_drawn_every_tick",
                 "4242",
                 2000,
                 {"num_tolvek=60", "roz_velbor=150", "num_eggs=9"},
                 true},
        Web_Case{
            "seed_7_lonely", "7", 5000, {"num_tolvek=3", "num_vetvicek=5", "num_eggs=0"}, false},
        Web_Case{"seed_past_two_to_the_63", "18446744073709551615", 500, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The module refuses what velbor-sim refuses, with one line and exit status 2; an output that
// cannot be written fails with status 1 and leaves nothing behind.
struct Web_Refusal {
    const char* name;
    std::vector<std::string> args;
    int status;
};

class Web_Module_Refuses : public sim_process::Folder,
                           public ::testing::WithParamInterface<Web_Refusal> {};

TEST_P(Web_Module_Refuses, WithOneLine) {
    std::vector<std::string> args = GetParam().args;
    for (std::string& a : args)
        if (a.starts_with("DIR")) a = Dir + a.substr(3);
    const pid_t pid = sim_process::Start_Program(VELBOR_NODE_PATH, Node_Args(args), "",
                                                 Dir + "/web.out", Dir + "/web.err");
    EXPECT_EQ(sim_process::Wait(pid), GetParam().status);
    const std::string err = Slurp(Dir + "/web.err");
    EXPECT_TRUE(err.starts_with("run_module: ") && err.find('\n') == err.size() - 1) << err;
    EXPECT_EQ(Slurp(Dir + "/web.out"), "");
    EXPECT_FALSE(std::filesystem::exists(Dir + "/no_folder/field.ppm.part"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Web_Module_Refuses,
    ::testing::Values(Web_Refusal{"seed_not_a_number", {"x", "10"}, 2},
                      Web_Refusal{"seed_past_two_to_the_64", {"18446744073709551616", "10"}, 2},
                      Web_Refusal{"unknown_key", {"1", "10", "no_such_key=3"}, 2},
                      Web_Refusal{"value_not_a_number", {"1", "10", "num_eggs=many"}, 2},
                      Web_Refusal{
                          "ppm_in_no_folder", {"1", "10", "--ppm", "DIR/no_folder/field.ppm"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
