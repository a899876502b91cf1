// Experiments beyond grids: common seeds, designs read from a file and Latin hypercube samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/cli/sim_options.h"
#include "sim/experiment/experiment_plan.h"
#include "tests/sim_process.h"

namespace {
using sim_process::Run_Sim;
using sim_process::Slurp;

std::vector<std::vector<std::string>> Csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream cells_in(line);
        for (std::string cell; std::getline(cells_in, cell, ',');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

class Design_Run : public sim_process::Folder {
  protected:
    // Runs velbor-sim in the folder; the status, with stderr kept in Err.
    int Sim(const std::string& args) {
        const sim_process::Result r = Run_Sim(In(args));
        Err = r.err;
        Out = r.out;
        return r.status;
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Dir + "/" + name, std::ios::binary) << text;
    }
    std::string Err, Out;
};

// With --same-seeds repetition r of every combination uses seed S + r - 1: two combinations of
// equal settings run the same runs.
TEST_F(Design_Run, SameSeedsGiveEveryCombinationTheSameSeeds) {
    ASSERT_EQ(Sim("--seed 40 --ticks 200 --vary num_eggs=5,5,9 --repetitions 3 --same-seeds "
                  "--summary {D}/s.csv"),
              0)
        << Err;
    const auto rows = Csv(Slurp(Dir + "/s.csv"));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0][1], "seed");
    for (size_t run = 1; run <= 9; ++run) {
        EXPECT_EQ(rows[run][0], std::to_string(run));
        EXPECT_EQ(rows[run][1], std::to_string(40 + (run - 1) % 3)) << run;
    }
    for (size_t rep = 1; rep <= 3; ++rep) {
        const std::vector<std::string> a(rows[rep].begin() + 3, rows[rep].end());
        const std::vector<std::string> b(rows[rep + 3].begin() + 3, rows[rep + 3].end());
        EXPECT_EQ(a, b) << "repetition " << rep;
    }
    // Without it the seeds run on.
    ASSERT_EQ(Sim("--seed 40 --ticks 1 --vary num_eggs=5,9 --repetitions 2 --summary {D}/t.csv"),
              0);
    EXPECT_EQ(Csv(Slurp(Dir + "/t.csv"))[4][1], "43");
}

// The seeds end at S + R - 1 with --same-seeds, so only the repetitions must stay below 2^64.
TEST(Same_Seeds, SeedsOfThePlanAndTheirLimit) {
    const std::vector<std::string> last = {"--seed",        "18446744073709551614",
                                           "--vary",        "num_eggs=1,2,3",
                                           "--repetitions", "2",
                                           "--summary",     "s.csv"};
    TSim_Options o;
    EXPECT_FALSE(Parse_Sim_Options(last, o));
    std::vector<std::string> same = last;
    same.push_back("--same-seeds");
    TSim_Options s;
    const TResult parsed = Parse_Sim_Options(same, s);
    ASSERT_TRUE(parsed) << parsed.Message();
    const TExperiment_Plan plan(s);
    ASSERT_EQ(plan.Runs(), 6u);
    for (uint64_t run = 1; run <= 6; ++run)
        EXPECT_EQ(plan.Seed(run), 18446744073709551614ull + (run - 1) % 2) << run;
    same[5] = "3";
    TSim_Options t;
    EXPECT_FALSE(Parse_Sim_Options(same, t));
}

// Resume and shards keep the seeds: the parts merge into the unsplit experiment's files, and a
// journal made with --same-seeds is not resumed without it.
TEST_F(Design_Run, SameSeedsShardsMergeAndResume) {
    const std::string e =
        "--seed 9 --ticks 100 --every 50 --vary num_eggs=2,7 --repetitions 3 --same-seeds";
    ASSERT_EQ(Sim(e + " --table {D}/whole.csv --summary {D}/whole_s.csv"), 0) << Err;
    ASSERT_EQ(Sim(e + " --shard 1/2 --table {D}/p1.csv"), 0) << Err;
    ASSERT_EQ(Sim(e + " --shard 2/2 --table {D}/p2.csv"), 0) << Err;
    ASSERT_EQ(Sim(e + " --shard 1/2 --table {D}/p1.csv --resume"), 0) << Err;
    EXPECT_EQ(Out.rfind("runs=3 ran=0 ", 0), 0u) << Out;
    ASSERT_EQ(Sim("--merge {D}/p1.csv {D}/p2.csv --table {D}/m.csv --summary {D}/m_s.csv"), 0)
        << Err;
    EXPECT_EQ(Slurp(Dir + "/m.csv"), Slurp(Dir + "/whole.csv"));
    EXPECT_EQ(Slurp(Dir + "/m_s.csv"), Slurp(Dir + "/whole_s.csv"));
    const std::string journal = Slurp(Dir + "/p1.csv.journal");
    EXPECT_EQ(
        Sim(e.substr(0, e.find(" --same-seeds")) + " --shard 1/2 --table {D}/p1.csv --resume"), 2);
    EXPECT_NE(Err.find("where the journal has '--same-seeds'"), std::string::npos) << Err;
    EXPECT_EQ(Slurp(Dir + "/p1.csv.journal"), journal);
}
} // namespace
