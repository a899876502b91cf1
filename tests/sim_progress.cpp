// The progress of an experiment's runs: rewritten in place on a terminal, a plain line now and
// then in a log, nothing with --quiet.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "sim/experiment/progress_line.h"
#include "tests/sim_process.h"

namespace {
using namespace std::chrono_literals;

struct Progress_Case {
    const char* name;
    bool terminal, quiet;
    std::chrono::steady_clock::duration log_every;
    const char* expected; // what three Show calls (runs 1, 2, 3 of 5, 2 done before) write
};

class Sim_Progress_Line : public ::testing::TestWithParam<Progress_Case> {};

// The text a line writes for Show(1..3) and then Say and Clear, with the clocks cut out.
std::string Written(const Progress_Case& c) {
    FILE* out = std::tmpfile();
    {
        TProgress_Line line(5, 2, TProgress_Line::TOutput{out, c.terminal, c.quiet, c.log_every});
        for (uint64_t finished = 1; finished <= 3; ++finished)
            line.Show(finished, 1);
        line.Say("velbor-sim: run 4 failed");
        line.Clear();
    }
    std::rewind(out);
    std::string text;
    for (int ch; (ch = std::fgetc(out)) != EOF;)
        text += char(ch);
    std::fclose(out);
    // Elapsed times and estimates depend on the machine; "0:00" on any of them here.
    for (size_t at; (at = text.find(" about ")) != std::string::npos;)
        text.erase(at, text.find(" left", at) + 5 - at);
    return text;
}

TEST_P(Sim_Progress_Line, WritesWhatItsPlaceTakes) {
    EXPECT_EQ(Written(GetParam()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Sim_Progress_Line,
    ::testing::Values(
        Progress_Case{"log_each_time", false, false, 0s,
                      "velbor-sim: runs 3 of 5 done, 2 left, 0:00 elapsed\n"
                      "velbor-sim: runs 4 of 5 done, 1 left, 0:00 elapsed\n"
                      "velbor-sim: runs 5 of 5 done, 0 left, 0:00 elapsed\n"
                      "velbor-sim: run 4 failed\n"},
        // Runs that end within the interval leave no progress in a log, only what went wrong.
        Progress_Case{"log_not_yet_due", false, false, 10s, "velbor-sim: run 4 failed\n"},
        Progress_Case{"log_quiet", false, true, 0s, "velbor-sim: run 4 failed\n"},
        Progress_Case{"terminal", true, false, 10s,
                      "\r\033[Kruns 3 of 5 done, 1 running, 0:00 elapsed,"
                      "\r\033[Kruns 4 of 5 done, 1 running, 0:00 elapsed,"
                      "\r\033[Kruns 5 of 5 done, 1 running, 0:00 elapsed,"
                      "\r\033[Kvelbor-sim: run 4 failed\n\r\033[K"},
        Progress_Case{"terminal_quiet", true, true, 0s, "velbor-sim: run 4 failed\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The runner's own line: a log of an experiment shorter than the interval, or a quiet one,
// holds nothing but the closing line on standard output.
TEST(Sim_Progress_Quiet, AnExperimentAndARunSayNothingOnStandardError) {
    const Temp_Folder folder;
    const std::string q = sim_process::Quoted(folder.Path() + "q.csv");
    for (const std::string& args :
         {"--quiet --seed 1 --ticks 20 --repetitions 3 --jobs 2 --table " + q,
          "--quiet --seed 1 --ticks 20 --no-draw --csv " + q}) {
        const sim_process::Result r = sim_process::Run_Sim(args);
        EXPECT_EQ(r.status, 0) << args << r.err;
        EXPECT_EQ(r.err, "") << args;
    }
}
} // namespace
