// The Kaplan-Meier estimate of an experiment's --until condition (--survival), the long
// statistics (--stats-format long), and both through shards, merges and resumes.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sim/experiment/survival.h"
#include "tests/csv_lines.h"
#include "tests/sim_process.h"

namespace {
struct Survival_Case {
    const char* name;
    std::vector<std::pair<uint64_t, bool>>
        ended; // each run's last tick, and whether by the condition
    std::string expected;
};

class Kaplan_Meier : public ::testing::TestWithParam<Survival_Case> {};

// Worked by hand: at tick 2, 2 of 4 at risk meet the condition, S = 1/2, Greenwood's variance
// S^2 * 2 / (4 * 2) = 1/16, so S +- 1.96 / 4; at tick 5, 1 of 2, S = 1/4, variance
// S^2 * (1/4 + 1/2), the band clipped at 0.
TEST_P(Kaplan_Meier, MatchesTheEstimateWorkedOutByHand) {
    const Survival_Case& c = GetParam();
    TSurvival survival;
    survival.Add(99, true); // a combination before, forgotten
    survival.Clear();
    for (const auto& [tick, event] : c.ended)
        survival.Add(tick, event);
    std::string text;
    survival.Append_Lines(text, "7,");
    EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Kaplan_Meier,
    ::testing::Values(Survival_Case{"events_and_one_censored",
                                    {{5, true}, {2, true}, {10, false}, {2, true}},
                                    "7,0,4,0,1.000000,1.000000,1.000000\n"
                                    "7,2,4,2,0.500000,0.010009,0.989991\n"
                                    "7,5,2,1,0.250000,0.000000,0.674345\n"
                                    "7,10,1,0,0.250000,0.000000,0.674345\n"},
                      Survival_Case{"none_met_the_condition",
                                    {{10, false}, {10, false}},
                                    "7,0,2,0,1.000000,1.000000,1.000000\n"
                                    "7,10,2,0,1.000000,1.000000,1.000000\n"},
                      // Met at the start: tick 0 is the row of that event, and not twice.
                      Survival_Case{"all_at_the_first_tick",
                                    {{0, true}, {0, true}, {0, true}},
                                    "7,0,3,3,0.000000,0.000000,0.000000\n"},
                      Survival_Case{"one_run",
                                    {{4, true}},
                                    "7,0,1,0,1.000000,1.000000,1.000000\n"
                                    "7,4,1,1,0.000000,0.000000,0.000000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class Survival_Output : public sim_process::Folder {
  protected:
    // An experiment where some runs meet the condition, between measured ticks too.
    std::string Experiment(const std::string& outputs) const {
        return In("--seed 41 --ticks 300 --set num_vetvicek=40 --vary num_tolvek=20,35 "
                  "--repetitions 4 --every 100 --until 'living_ants>=40' ") +
               In(outputs);
    }
};

TEST_F(Survival_Output, CountsTheSummarysStopsAndStepsDown) {
    const sim_process::Result r =
        sim_process::Run_Sim(Experiment("--jobs 2 --summary {D}/s.csv --survival {D}/km.csv"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> km = Lines(Slurp(Dir + "/km.csv"));
    ASSERT_GT(km.size(), 2u);
    EXPECT_EQ(km[0], "combination,num_tolvek,tick,at_risk,events,survival,lower,upper");
    std::map<std::string, int> stops; // combination -> runs the condition stopped
    for (const std::string& line : Lines(Slurp(Dir + "/s.csv")))
        if (line.find(",until,") != std::string::npos) ++stops[Cells(line)[2]];
    ASSERT_FALSE(stops.empty());
    std::map<std::string, int> events;
    std::map<std::string, double> last;
    for (size_t i = 1; i < km.size(); ++i) {
        const std::vector<std::string> c = Cells(km[i]);
        ASSERT_EQ(c.size(), 8u) << km[i];
        const bool first = !last.count(c[0]);
        if (first) {
            EXPECT_EQ(c[2], "0") << km[i];
            EXPECT_EQ(c[3], "4") << km[i];
        }
        const double s = std::stod(c[5]);
        EXPECT_LE(s, first ? 1.0 : last[c[0]]) << km[i];
        EXPECT_LE(std::stod(c[6]), s) << km[i];
        EXPECT_GE(std::stod(c[7]), s) << km[i];
        last[c[0]] = s;
        events[c[0]] += std::stoi(c[4]);
    }
    for (const auto& [level, n] : stops)
        EXPECT_EQ(events[level], n) << "combination " << level;
    // Runs that never met it are censored at the last tick; the estimate ends there.
    for (const auto& [level, s] : last)
        EXPECT_DOUBLE_EQ(s, (4 - stops[level]) / 4.0) << "combination " << level;
}

// Long statistics hold the wide ones' values, a row per metric.
TEST_F(Survival_Output, LongStatisticsHoldTheWideValues) {
    ASSERT_EQ(sim_process::Run_Sim(Experiment("--stats {D}/wide.csv")).status, 0);
    const sim_process::Result r =
        sim_process::Run_Sim(Experiment("--stats {D}/long.csv --stats-format long"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> wide = Lines(Slurp(Dir + "/wide.csv"));
    const std::vector<std::string> tidy = Lines(Slurp(Dir + "/long.csv"));
    ASSERT_EQ(tidy[0], "combination,num_tolvek,tick,metric,runs,mean,sd,min,max,running");
    const std::vector<std::string> names = Cells(wide[0]);
    const size_t metrics = (names.size() - 5) / 4;
    ASSERT_EQ(tidy.size() - 1, (wide.size() - 1) * metrics);
    for (size_t w = 1; w < wide.size(); ++w) {
        const std::vector<std::string> c = Cells(wide[w]);
        for (size_t m = 0; m < metrics; ++m) {
            const std::string metric = names[4 + 4 * m].substr(0, names[4 + 4 * m].size() - 5);
            std::string expected = c[0] + "," + c[1] + "," + c[2] + "," + metric + "," + c[3];
            for (size_t k = 0; k < 4; ++k)
                expected += "," + c[4 + 4 * m + k];
            EXPECT_EQ(tidy[1 + (w - 1) * metrics + m], expected + "," + c.back());
        }
    }
}

// Split in shards and merged, the new outputs are those of the unsplit experiment; the parts'
// own --survival and --stats-format come from the merge's command.
TEST_F(Survival_Output, ShardsMergeIntoTheUnsplitOutputs) {
    const std::string outputs =
        " --stats {D}/{N}_st.csv --stats-format long --survival {D}/{N}_km.csv";
    auto named = [&](const std::string& name) {
        std::string o = outputs;
        for (size_t at; (at = o.find("{N}")) != std::string::npos;)
            o.replace(at, 3, name);
        return o;
    };
    sim_process::Result r = sim_process::Run_Sim(Experiment(named("whole")));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* shard : {"1/2", "2/2"}) {
        r = sim_process::Run_Sim(Experiment("--shard " + std::string(shard) + " --table {D}/part" +
                                            shard[0] + ".csv" +
                                            named(std::string("p") + shard[0])));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    r = sim_process::Run_Sim(In("--merge {D}/part1.csv {D}/part2.csv") + In(named("merged")));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* kind : {"_st.csv", "_km.csv"})
        EXPECT_EQ(Slurp(Dir + "/merged" + kind), Slurp(Dir + "/whole" + kind)) << kind;
    EXPECT_NE(Slurp(Dir + "/p1_km.csv"), Slurp(Dir + "/whole_km.csv")) << "a part is half the runs";
    // A merge of parts without --until has nothing to estimate.
    r = sim_process::Run_Sim(In("--seed 1 --ticks 5 --runs 2 --shard 1/2 --table {D}/plain.csv"));
    ASSERT_EQ(r.status, 0) << r.err;
    r = sim_process::Run_Sim(In("--merge {D}/plain.csv --survival {D}/no_km.csv"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--survival"), std::string::npos) << r.err;
}

// Stopped by SIGINT and resumed, the new outputs are those of an uninterrupted experiment.
TEST_F(Survival_Output, ResumedWritesWhatAnUninterruptedOneWrites) {
    const std::string experiment =
        In("--seed 5 --ticks 3000 --vary num_tolvek=10,40 --repetitions 6 --every 500 "
           "--until living_ants=0 --jobs 1 ");
    const std::string whole =
        In("--stats {D}/w_st.csv --stats-format long --survival {D}/w_km.csv");
    const std::string cut = In("--stats {D}/c_st.csv --stats-format long --survival {D}/c_km.csv");
    sim_process::Result r = sim_process::Run_Sim(experiment + whole);
    ASSERT_EQ(r.status, 0) << r.err;
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c",
              ("exec " + sim_process::Quoted(VELBOR_SIM_PATH) + " " + experiment + cut +
               " >/dev/null 2>&1")
                  .c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Interrupted once the journal holds a finished run (its header is six lines).
    const std::string journal = Dir + "/c_st.csv.journal";
    for (int i = 0; i < 6000 && Lines(Slurp(journal)).size() < 7; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 130) << "the experiment finished before the signal came";
    EXPECT_FALSE(Slurp(Dir + "/c_km.csv").size());
    // The journal records the new outputs: another --stats-format is another command.
    r = sim_process::Run_Sim(experiment +
                             In("--stats {D}/c_st.csv --survival {D}/c_km.csv --resume"));
    EXPECT_EQ(r.status, 2);
    r = sim_process::Run_Sim(experiment + cut + " --resume");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(Dir + "/c_st.csv"), Slurp(Dir + "/w_st.csv"));
    EXPECT_EQ(Slurp(Dir + "/c_km.csv"), Slurp(Dir + "/w_km.csv"));
}

// A folder the user may not write into is refused before any run, for real: without privileges.
TEST_F(Survival_Output, InAFolderNotWritableIsRefused) {
    ASSERT_EQ(chmod(Dir.c_str(), 0555), 0);
    const sim_process::Result r = sim_process::Run_Sim(
        In("--seed 1 --ticks 20 --runs 2 --until living_ants=0 --survival {D}/km.csv"), true);
    chmod(Dir.c_str(), 0755);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--survival: cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(Listing(), "");
}

struct Refused_Case {
    const char* name;
    const char* args;
    int status;
    const char* says;
};

class Refused_Outputs : public sim_process::Folder,
                        public ::testing::WithParamInterface<Refused_Case> {};

// Refused before any run (2), or failed writing (1).
TEST_P(Refused_Outputs, NothingIsWritten) {
    const Refused_Case& c = GetParam();
    ASSERT_EQ(std::system(In("mkdir {D}/folder && touch {D}/folder/x").c_str()), 0);
    const sim_process::Result r =
        sim_process::Run_Sim(In("--seed 1 --ticks 20 --runs 2 --every 10 ") + In(c.args));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // A failed write keeps the journal of the finished runs; a refusal leaves nothing at all.
    if (c.status == 2) {
        EXPECT_EQ(Lines(Listing()).size(), 2u) << Listing();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused_Outputs,
    ::testing::Values(
        Refused_Case{"survival_without_until", "--survival {D}/km.csv", 2, "needs --until"},
        Refused_Case{"survival_empty", "--until living_ants=0 --survival ''", 2, "--survival"},
        Refused_Case{"survival_is_a_folder", "--until living_ants=0 --survival {D}/folder", 2,
                     "--survival"},
        Refused_Case{"survival_in_a_missing_folder",
                     "--until living_ants=0 --survival {D}/none/km.csv", 2, "--survival"},
        Refused_Case{"survival_on_standard_output", "--until living_ants=0 --survival -", 2,
                     "standard output"},
        Refused_Case{"survival_is_the_stats",
                     "--until living_ants=0 --survival {D}/a.csv --stats {D}/./a.csv", 2,
                     "--survival"},
        Refused_Case{"survival_full_device",
                     "--until living_ants=0 --table {D}/t.csv --survival /dev/full", 1,
                     "/dev/full"},
        Refused_Case{"format_unknown", "--stats {D}/s.csv --stats-format tidy", 2,
                     "takes wide or long, not 'tidy'"},
        Refused_Case{"format_empty", "--stats {D}/s.csv --stats-format ''", 2, "--stats-format"},
        Refused_Case{"format_without_stats", "--table {D}/t.csv --stats-format long", 2,
                     "needs --stats"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
