// The combination column: each combination's number, 1-based in plan order, in the table, the
// summary, both forms of the statistics and the survival, so that rows of equal settings stay
// apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/run/metrics.h"
#include "tests/csv_lines.h"
#include "tests/sim_process.h"

namespace {
using sim_process::Run_Sim;
using sim_process::Slurp;

// Ticks 0, 20 and 40 are measured; the condition stops some runs.
const std::string Runs = " --seed 5 --ticks 40 --every 20 --repetitions 2 --until "
                         "'woods_carried>=14' --jobs 2 --quiet";
const std::string Outputs = " --table {D}/t.csv --summary {D}/u.csv --stats {D}/w.csv "
                            "--survival {D}/k.csv";
constexpr size_t Repetitions = 2, Measured_Ticks = 3;

struct Combination_Case {
    const char* name;
    std::string args;                // the combinations; {D} holds d.csv, the design below
    std::string keys;                // the varied keys' header cells, "k1,k2," or ""
    std::vector<std::string> values; // each combination's varied cells in plan order, "v1,v2,"
};

class Sim_Combination : public sim_process::Folder,
                        public ::testing::WithParamInterface<Combination_Case> {
  protected:
    void SetUp() override {
        Folder::SetUp();
        // Rows 1, 2 and 4 are the same settings.
        std::ofstream(Dir + "/d.csv") << "num_eggs,num_tolvek\n3,20\n3,20\n5,30\n3,20\n";
    }
    int Sim(const std::string& args) {
        const sim_process::Result r = Run_Sim(In(args));
        Err = r.err;
        return r.status;
    }
    // The rows of an output after its header, which must be head + rest.
    std::vector<std::vector<std::string>> Rows(const std::string& name, const std::string& head,
                                               const std::string& rest) {
        const std::vector<std::string> lines = Lines(Slurp(Dir + "/" + name));
        std::vector<std::vector<std::string>> rows;
        EXPECT_FALSE(lines.empty()) << name;
        if (lines.empty()) return rows;
        EXPECT_EQ(lines[0], head + rest) << name;
        for (size_t i = 1; i < lines.size(); ++i)
            rows.push_back(Cells(lines[i]));
        return rows;
    }
    std::string Err;
};

// The varied cells of a row after its combination's cell at `at`, as "v1,v2,".
std::string Values_After(const std::vector<std::string>& row, size_t at, size_t keys) {
    std::string text;
    for (size_t k = 0; k < keys; ++k)
        text += row[at + 1 + k] + ",";
    return text;
}

TEST_P(Sim_Combination, NumbersEveryRowByItsCombinationInPlanOrder) {
    const Combination_Case& c = GetParam();
    const size_t keys = size_t(std::count(c.keys.begin(), c.keys.end(), ','));
    const size_t count = c.values.size();
    ASSERT_EQ(Sim(c.args + Runs + Outputs), 0) << Err;
    ASSERT_EQ(Sim(c.args + Runs + " --stats {D}/l.csv --stats-format long"), 0) << Err;
    const std::string metrics = Metric_Names(",");

    // The table and the summary: run r is of combination (r - 1) / repetitions + 1.
    for (const auto& [name, rest] : {std::pair{"t.csv", "tick," + metrics},
                                     std::pair{"u.csv", "ticks_run,stopped_by," + metrics}}) {
        const auto rows = Rows(name, "run,seed,combination," + c.keys, rest);
        std::set<std::string> runs;
        for (const std::vector<std::string>& row : rows) {
            const size_t run = std::stoul(row[0]);
            runs.insert(row[0]);
            const size_t combination = (run - 1) / Repetitions + 1;
            EXPECT_EQ(row[2], std::to_string(combination)) << name << " run " << run;
            ASSERT_LE(combination, count) << name;
            EXPECT_EQ(Values_After(row, 2, keys), c.values[combination - 1]) << name;
        }
        EXPECT_EQ(runs.size(), count * Repetitions) << name;
    }

    // The statistics, wide and long, and the survival: the combinations in order, each with its
    // own rows, the same settings twice no less than two different ones.
    struct Grouped {
        const char* name;
        std::string rest;
        size_t rows_each; // 0: any number, at least one
    };
    for (const Grouped& g : {Grouped{"w.csv", "tick,runs,", Measured_Ticks},
                             Grouped{"l.csv", "tick,metric,runs,mean,sd,min,max,running",
                                     Measured_Ticks * Metric_Count},
                             Grouped{"k.csv", "tick,at_risk,events,survival,lower,upper", 0}}) {
        const std::vector<std::string> lines = Lines(Slurp(Dir + "/" + g.name));
        ASSERT_FALSE(lines.empty()) << g.name;
        EXPECT_EQ(lines[0].rfind("combination," + c.keys + g.rest, 0), 0u) << lines[0];
        std::map<size_t, size_t> rows_of; // combination -> its rows
        std::set<std::string> heads;      // combination, tick (and metric): each once
        size_t last = 0;
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> row = Cells(lines[i]);
            const size_t combination = std::stoul(row[0]);
            EXPECT_TRUE(combination == last || combination == last + 1)
                << g.name << ": " << lines[i];
            last = combination;
            ASSERT_GE(combination, 1u);
            ASSERT_LE(combination, count) << g.name;
            EXPECT_EQ(Values_After(row, 0, keys), c.values[combination - 1]) << g.name;
            ++rows_of[combination];
            std::string head = row[0] + "," + row[1 + keys];
            if (g.name == std::string("l.csv")) head += "," + row[2 + keys];
            EXPECT_TRUE(heads.insert(head).second) << g.name << " has " << head << " twice";
        }
        EXPECT_EQ(last, count) << g.name;
        for (size_t k = 1; k <= count; ++k)
            if (g.rows_each)
                EXPECT_EQ(rows_of[k], g.rows_each) << g.name << " combination " << k;
            else
                EXPECT_GE(rows_of[k], 1u) << g.name << " combination " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plans, Sim_Combination,
    ::testing::Values(Combination_Case{"design_with_equal_rows",
                                       "--design {D}/d.csv",
                                       "num_eggs,num_tolvek,",
                                       {"3,20,", "3,20,", "5,30,", "3,20,"}},
                      // The last key varies fastest.
                      Combination_Case{"grid",
                                       "--vary num_eggs=1,4 --vary num_tolvek=10:10:30",
                                       "num_eggs,num_tolvek,",
                                       {"1,10,", "1,20,", "1,30,", "4,10,", "4,20,", "4,30,"}},
                      Combination_Case{"grid_with_a_value_twice",
                                       "--vary num_eggs=5,5,9",
                                       "num_eggs,",
                                       {"5,", "5,", "9,"}},
                      Combination_Case{"nothing_varied", "", "", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

// On the same seeds, two combinations of the same settings run the same runs: their statistics
// differ only in the combination's number, which alone tells them apart.
TEST_F(Sim_Combination, EqualRowsOnTheSameSeedsHaveTheirOwnStatistics) {
    ASSERT_EQ(Sim("--design {D}/d.csv --same-seeds" + Runs + Outputs), 0) << Err;
    for (const char* name : {"w.csv", "k.csv"}) {
        std::map<std::string, std::vector<std::string>> of; // combination -> rows without it
        const std::vector<std::string> lines = Lines(Slurp(Dir + "/" + name));
        for (size_t i = 1; i < lines.size(); ++i) {
            const size_t comma = lines[i].find(',');
            of[lines[i].substr(0, comma)].push_back(lines[i].substr(comma));
        }
        ASSERT_EQ(of.size(), 4u) << name;
        EXPECT_EQ(of["1"], of["2"]) << name;
        EXPECT_EQ(of["1"], of["4"]) << name;
        EXPECT_NE(of["1"], of["3"]) << name;
    }
}

// Shards merged, a resumed experiment and a finished table drawn again write the column as the
// unsplit experiment does, byte for byte.
TEST_F(Sim_Combination, ShardsResumeAndTableMergeWriteItAsTheWholeExperiment) {
    const std::string e = "--design {D}/d.csv" + Runs;
    const std::vector<std::string> files = {"t.csv", "u.csv", "w.csv", "k.csv"};
    ASSERT_EQ(Sim(e + Outputs), 0) << Err;
    auto same = [&](const std::string& prefix, const std::string& how) {
        for (const std::string& f : files) {
            const std::string whole = Slurp(Dir + "/" + f);
            ASSERT_FALSE(whole.empty()) << f;
            EXPECT_EQ(Slurp(Dir + "/" + prefix + f), whole) << how << ": " << f;
        }
    };
    const std::string outputs = " --table {D}/{P}t.csv --summary {D}/{P}u.csv --stats {D}/{P}w.csv "
                                "--survival {D}/{P}k.csv";
    auto named = [&](const std::string& prefix) {
        std::string o = outputs;
        for (size_t at; (at = o.find("{P}")) != std::string::npos;)
            o.replace(at, 3, prefix);
        return o;
    };
    ASSERT_EQ(Sim(e + " --shard 1/2 --table {D}/p1.csv"), 0) << Err;
    ASSERT_EQ(Sim(e + " --shard 2/2 --table {D}/p2.csv"), 0) << Err;
    ASSERT_EQ(Sim("--merge {D}/p1.csv {D}/p2.csv" + named("m")), 0) << Err;
    same("m", "merged shards");

    // A journal that holds half the runs: shard 1/2's, made the unsplit experiment's.
    ASSERT_EQ(Sim(e + " --shard 1/2" + named("r")), 0) << Err;
    const std::string journal = Dir + "/rt.csv.journal";
    std::vector<std::string> lines = Lines(Slurp(journal));
    ASSERT_GT(lines.size(), 6u);
    ASSERT_EQ(lines[2], "shard 1/2");
    lines[2] = "shard 1/1";
    {
        std::ofstream out(journal, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\n";
    }
    ASSERT_EQ(Sim(e + " --resume" + named("r")), 0) << Err;
    same("r", "resumed");

    ASSERT_EQ(Sim("--merge {D}/t.csv" + named("d")), 0) << Err;
    same("d", "the table drawn again");
}
} // namespace
