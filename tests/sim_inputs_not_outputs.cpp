// No output of a run may be a file the run reads: the design, or the record it runs again,
// under any spelling of its path.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/sim_process.h"

namespace {
// The folder holds a design, a record of an experiment (its table out.csv, so that the record
// beside the results would be out.csv.meta.json itself), a record of a single run, and a link
// to each.
struct Input_Case {
    const char* name;
    const char* args;
    const char* refusal; // the end of the one line
};

class Sim_Input_As_Output : public sim_process::Folder,
                            public ::testing::WithParamInterface<Input_Case> {};

TEST_P(Sim_Input_As_Output, IsRefusedAndKept) {
    const std::string design = "num_eggs\n1\n2\n";
    const std::string record =
        R"({"options": {"seed": 5, "ticks": 20, "vary": ["num_eggs=2,4"], "table": "out.csv"}})";
    const std::string single = R"({"options": {"seed": 5, "ticks": 20, "trace": "tr.txt"}})";
    std::ofstream(Dir + "/d.csv") << design;
    std::ofstream(Dir + "/out.csv.meta.json") << record;
    std::ofstream(Dir + "/single.json") << single;
    ASSERT_EQ(symlink("d.csv", (Dir + "/d_link.csv").c_str()), 0);
    ASSERT_EQ(symlink("out.csv.meta.json", (Dir + "/record_link.json").c_str()), 0);
    ASSERT_EQ(symlink("single.json", (Dir + "/single_link.json").c_str()), 0);
    const std::string before = Listing();
    const sim_process::Result r =
        sim_process::Run(sim_process::Words(std::string(GetParam().args) + " --quiet"), Dir);
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string want = std::string(GetParam().refusal) + "\n";
    EXPECT_TRUE(r.err.size() >= want.size() && r.err.ends_with(want) &&
                r.err.find('\n') == r.err.size() - 1)
        << r.err;
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(sim_process::Slurp(Dir + "/d.csv"), design);
    EXPECT_EQ(sim_process::Slurp(Dir + "/out.csv.meta.json"), record);
    EXPECT_EQ(sim_process::Slurp(Dir + "/single.json"), single);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Input_As_Output,
    ::testing::Values(
        Input_Case{"design_as_table", "--seed 1 --ticks 20 --design d.csv --table d.csv",
                   "is the design file d.csv"},
        Input_Case{"design_as_summary_spelt_otherwise",
                   "--seed 1 --ticks 20 --design d.csv --summary ./d.csv",
                   "is the design file d.csv"},
        Input_Case{"design_as_stats_through_a_link",
                   "--seed 1 --ticks 20 --design d.csv --stats d_link.csv",
                   "is the design file d.csv"},
        Input_Case{"design_as_survival",
                   "--seed 1 --ticks 20 --design ./d.csv --until living_ants=0 --survival d.csv",
                   "is the design file ./d.csv"},
        Input_Case{"record_as_the_record_beside_results", "--experiment out.csv.meta.json",
                   "is the experiment file out.csv.meta.json"},
        Input_Case{"record_as_table", "--experiment out.csv.meta.json --table ./out.csv.meta.json",
                   "is the experiment file out.csv.meta.json"},
        Input_Case{"record_as_stats_through_a_link",
                   "--experiment record_link.json --stats out.csv.meta.json",
                   "is the experiment file record_link.json"},
        Input_Case{"single_runs_record_as_trace", "--experiment single.json --trace single.json",
                   "is the experiment file single.json"},
        Input_Case{"single_runs_record_as_csv_through_a_link",
                   "--experiment single.json --csv single_link.json",
                   "is the experiment file single.json"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
