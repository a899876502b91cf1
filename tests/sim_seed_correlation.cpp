// With --same-seeds, the correlation of paired outcomes across combinations: the pooled formula
// on hand examples, and the experiment's line and record against an independent NumPy
// computation from the summary, in every mode that sees all the runs and in none other.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sim/experiment/seed_correlation.h"
#include "tests/sim_process.h"

namespace {
using sim_process::Slurp;

TExperiment_Plan Plan_Of(const std::vector<std::string>& args) {
    TSim_Options options;
    const TResult parsed = Parse_Sim_Options(args, options);
    EXPECT_TRUE(parsed) << parsed.Message();
    return TExperiment_Plan(options);
}

// living_ants of each combination's repetitions, in seed order; the other metrics stay 0.
TExperiment_Plan Plan_For(const std::vector<std::vector<int32_t>>& living, bool until = false) {
    std::string levels;
    for (size_t c = 0; c < living.size(); ++c)
        levels += (c ? "," : "") + std::to_string(c + 1);
    std::vector<std::string> args = {"--seed",        "5",
                                     "--ticks",       "100",
                                     "--vary",        "num_eggs=" + levels,
                                     "--repetitions", std::to_string(living[0].size()),
                                     "--same-seeds",  "--summary",
                                     "s.csv"};
    if (until) args.insert(args.end(), {"--until", "living_ants=0"});
    return Plan_Of(args);
}

void Add_All(TSeed_Correlation& seeds, const TExperiment_Plan& plan,
             const std::vector<std::vector<int32_t>>& living, uint64_t every = 1) {
    const uint64_t repetitions = living[0].size();
    for (uint64_t run = 1; run <= plan.Runs(); run += every) {
        const int32_t x = living[(run - 1) / repetitions][(run - 1) % repetitions];
        TTick_Figures last;
        last.Tick = 100;
        last.Live_Ants = x;
        seeds.Add(TRun_Record{run, uint64_t(100 + x), false, {last}});
    }
}

struct Pooled_Case {
    const char* name;
    std::vector<std::vector<int32_t>> living;
    std::optional<double> rho;
};

class Pooled_Correlation : public ::testing::TestWithParam<Pooled_Case> {};

TEST_P(Pooled_Correlation, IsTheWeightedMeanOfThePairsCorrelations) {
    const Pooled_Case& c = GetParam();
    const TExperiment_Plan plan = Plan_For(c.living);
    ASSERT_TRUE(TSeed_Correlation::Applies(plan));
    TSeed_Correlation seeds(plan);
    Add_All(seeds, plan, c.living);
    ASSERT_TRUE(seeds.Complete());
    EXPECT_EQ(seeds.Outcomes(), Metric_Count);
    EXPECT_EQ(seeds.Pairs(), c.living.size() * (c.living.size() - 1) / 2);
    const std::optional<double> rho = seeds.Correlation(0);
    ASSERT_EQ(rho.has_value(), c.rho.has_value()) << (rho ? *rho : 0.0);
    if (rho) {
        EXPECT_NEAR(*rho, *c.rho, 1e-12);
    }
    // The other metrics are 0 in every run: nothing to correlate.
    EXPECT_FALSE(seeds.Correlation(1));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pooled_Correlation,
    ::testing::Values(
        Pooled_Case{"shifted", {{1, 2, 3}, {11, 12, 13}}, 1.0},
        Pooled_Case{"mirrored", {{1, 2, 3}, {3, 2, 1}}, -1.0},
        Pooled_Case{"orthogonal", {{1, 2, 3, 4}, {2, 1, 1, 2}}, 0.0},
        // Pairs of weights sqrt(SS_a SS_b) 4, 2 and 4 correlate at 1, -1 and -1: -2 / 10.
        Pooled_Case{"weighted_by_the_sums_of_squares", {{1, 2, 3}, {2, 4, 6}, {3, 2, 1}}, -0.2},
        // A combination that does not vary weighs nothing.
        Pooled_Case{"constant_combination_left_out", {{1, 2, 3}, {7, 7, 7}, {2, 3, 4}}, 1.0},
        Pooled_Case{"one_combination_varies", {{1, 2, 3}, {5, 5, 5}}, std::nullopt},
        Pooled_Case{"none_varies", {{4, 4}, {5, 5}}, std::nullopt},
        // Sums of many large outcomes lose nothing that matters.
        Pooled_Case{"large_values",
                    {{100001, 100002, 100003, 100004},
                     {100011, 100012, 100013, 100014},
                     {100014, 100013, 100012, 100011}},
                    -1.0 / 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Seed_Correlation, AppliesToTwoCombinationsOnTheSameSeedsTwiceOrMore) {
    const auto applies = [](const std::string& vary, const std::string& repetitions, bool same) {
        std::vector<std::string> args = {"--seed",        "5",         "--vary",    vary,
                                         "--repetitions", repetitions, "--summary", "s.csv"};
        if (same) args.push_back("--same-seeds");
        return TSeed_Correlation::Applies(Plan_Of(args));
    };
    EXPECT_TRUE(applies("num_eggs=1,2", "2", true));
    EXPECT_FALSE(applies("num_eggs=1,2", "2", false));
    EXPECT_FALSE(applies("num_eggs=1,2", "1", true));
    EXPECT_FALSE(applies("num_eggs=1", "5", true));
}

// A shard's runs are not all the runs, and the line names every outcome, ticks_run last.
TEST(Seed_Correlation, IsCompleteWithEveryRunAndSaysEachOutcome) {
    const std::vector<std::vector<int32_t>> living = {{1, 2, 3}, {2, 4, 6}, {3, 2, 1}};
    const TExperiment_Plan plan = Plan_For(living, true);
    TSeed_Correlation shard(plan);
    Add_All(shard, plan, living, 2);
    EXPECT_FALSE(shard.Complete());
    TSeed_Correlation seeds(plan);
    Add_All(seeds, plan, living);
    ASSERT_TRUE(seeds.Complete());
    EXPECT_EQ(seeds.Outcome_Name(Metric_Count), "ticks_run");
    EXPECT_EQ(seeds.Line(),
              "same seeds: correlation of paired outcomes across combinations (pooled over 3 "
              "pairs of combinations, 3 seeds): living_ants -0.200, ants_in_array none, "
              "hill_woods none, hill_size none, woods_carried none, woods_lying none, eggs_lying "
              "none, eggs_carried none, ticks_run -0.200");
}

// Recomputes each outcome's correlation from the summary pair by pair, as the documentation
// defines it, and checks the record (to its six decimals) and the line (to its three).
const char* const Check_Script = R"PY(
import csv, json, sys
import numpy as np
summary, record, line = sys.argv[1], sys.argv[2], sys.argv[3]
rows = list(csv.DictReader(open(summary)))
meta = json.load(open(record))["runs"]["same_seeds_correlation"]
header = list(rows[0])
names = header[header.index("stopped_by") + 1:]
if any(r["stopped_by"] == "until" for r in rows) or "until" in sys.argv[4:]:
    names.append("ticks_run")
combos = sorted({int(r["combination"]) for r in rows})
seeds = [sorted(int(r["seed"]) for r in rows if int(r["combination"]) == c) for c in combos]
assert all(s == seeds[0] for s in seeds), "not the same seeds"
assert meta["seeds"] == len(seeds[0]) and meta["pairs"] == len(combos) * (len(combos) - 1) // 2
said = dict(part.rsplit(" ", 1) for part in line.split(": ", 2)[2].split(", "))
assert list(said) == names, (list(said), names)
assert sorted(meta["outcomes"]) == sorted(names)
checked = 0
for name in names:
    x = np.array([[float(r[name]) for r in sorted(rows, key=lambda r: int(r["seed"]))
                   if int(r["combination"]) == c] for c in combos])
    y = x - x.mean(axis=1, keepdims=True)
    ss = (y * y).sum(axis=1)
    num = den = 0.0
    for a in range(len(combos)):
        for b in range(a + 1, len(combos)):
            num += (y[a] * y[b]).sum()
            den += np.sqrt(ss[a] * ss[b])
    got = meta["outcomes"][name]
    if den == 0:
        assert got is None and said[name] == "none", (name, got, said[name])
        continue
    rho = num / den
    assert got is not None and abs(got - rho) <= 5e-7 + 1e-12, (name, got, rho)
    assert abs(float(said[name]) - rho) <= 5e-4 + 1e-12, (name, said[name], rho)
    checked += 1
print("checked", checked)
)PY";

class Seed_Correlation_Run : public sim_process::Folder {
  protected:
    int Sim(const std::string& args) {
        const sim_process::Result r = sim_process::Run(sim_process::Words(args), Dir);
        Err = r.err;
        return r.status;
    }
    static sim_process::Result Python(const std::vector<std::string>& args,
                                      const std::string& dir) {
        return sim_process::Run_Program("/usr/bin/python3", args, dir);
    }
    // The record's correlation object as JSON text; empty when it has none.
    std::string Recorded(const std::string& record) const {
        const QJsonObject runs =
            QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(Dir + "/" + record)))
                .object()
                .value("runs")
                .toObject();
        if (!runs.contains("same_seeds_correlation")) return "";
        return QJsonDocument(runs.value("same_seeds_correlation").toObject())
            .toJson(QJsonDocument::Compact)
            .toStdString();
    }
    std::string Err;
};

const std::string Prefix = "velbor-sim: same seeds: ";

// Two varied keys and --until, which some runs meet (ticks_run varies) and some do not.
TEST_F(Seed_Correlation_Run, LineAndRecordAgreeWithNumpy) {
    if (Python({"-c", "import numpy"}, Dir).status != 0)
        GTEST_SKIP() << "no /usr/bin/python3 with NumPy";
    ASSERT_EQ(Sim("--seed 11 --ticks 500 --vary num_tolvek=15,30,45 --vary roz_velbor=40,80 "
                  "--repetitions 6 --same-seeds --until hill_woods>=120 --summary s.csv --quiet"),
              0)
        << Err;
    ASSERT_TRUE(Err.starts_with(Prefix) && Err.ends_with("\n") && Err.find('\n') == Err.size() - 1)
        << Err;
    EXPECT_NE(Err.find("(pooled over 15 pairs of combinations, 6 seeds)"), std::string::npos)
        << Err;
    const std::string summary = Slurp(Dir + "/s.csv");
    ASSERT_NE(summary.find(",until,"), std::string::npos) << "no run met --until";
    ASSERT_NE(summary.find(",ticks,"), std::string::npos) << "every run met --until";
    std::ofstream(Dir + "/check.py") << Check_Script;
    const sim_process::Result r =
        Python({"check.py", "s.csv", "s.csv.meta.json",
                Err.substr(std::string("velbor-sim: ").size(), Err.size() - 13), "until"},
               Dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // living_ants and the hill vary in every combination; eggs may not.
    EXPECT_TRUE(r.out.starts_with("checked ")) << r.out;
    EXPECT_GE(std::stoi(r.out.substr(8)), 5) << r.out;
}

struct Mode_Case {
    const char* name;
    std::vector<const char*> commands; // in order, in one folder; the last is looked at
    const char* record;                // the last command's record
    bool told;                         // whether it tells and records the unsplit one's figures
};

class Seed_Correlation_Mode : public Seed_Correlation_Run,
                              public ::testing::WithParamInterface<Mode_Case> {};

// The figures come from all the runs: the experiment, a merge of its shards, its table drawn
// again and its record run again all say the same; a shard, other seeds or one repetition say
// nothing.
TEST_P(Seed_Correlation_Mode, IsToldOnlyWhenEveryRunIsInOnTheSameSeeds) {
    const std::string e = "--seed 21 --ticks 300 --vary num_tolvek=20,40 --vary num_eggs=1,9 "
                          "--repetitions 4 --quiet";
    ASSERT_EQ(Sim(e + " --same-seeds --summary whole.csv"), 0) << Err;
    const std::string line = Err, record = Recorded("whole.csv.meta.json");
    ASSERT_TRUE(line.starts_with(Prefix)) << line;
    ASSERT_FALSE(record.empty());
    for (const char* command : GetParam().commands) {
        std::string c = command;
        for (size_t at; (at = c.find("{E}")) != std::string::npos;)
            c.replace(at, 3, e);
        ASSERT_EQ(Sim(c), 0) << c << "\n" << Err;
    }
    EXPECT_EQ(Err, GetParam().told ? line : "");
    EXPECT_EQ(Recorded(GetParam().record), GetParam().told ? record : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Seed_Correlation_Mode,
    ::testing::Values(
        Mode_Case{"own_seeds", {"{E} --summary o.csv"}, "o.csv.meta.json", false},
        Mode_Case{"one_repetition",
                  {"--seed 21 --ticks 300 --vary num_tolvek=20,40 --same-seeds --summary o.csv"},
                  "o.csv.meta.json",
                  false},
        Mode_Case{
            "shard", {"{E} --same-seeds --shard 2/3 --table p2.csv"}, "p2.csv.meta.json", false},
        Mode_Case{"merged_shards",
                  {"{E} --same-seeds --shard 1/3 --table p1.csv",
                   "{E} --same-seeds --shard 2/3 --table p2.csv",
                   "{E} --same-seeds --shard 3/3 --table p3.csv",
                   "--merge p1.csv p2.csv p3.csv --summary m.csv"},
                  "m.csv.meta.json",
                  true},
        Mode_Case{"table_drawn_again",
                  {"{E} --same-seeds --table t.csv", "--merge t.csv --summary d.csv"},
                  "d.csv.meta.json",
                  true},
        Mode_Case{
            "record_run_again",
            {"{E} --same-seeds --table r.csv", "--experiment r.csv.meta.json --summary again.csv"},
            "again.csv.meta.json",
            true}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
