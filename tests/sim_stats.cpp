// An experiment's statistics under --until: stopped runs carried at their last state, the runs
// still running at each tick, and the long form of the statistics.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/experiment/tick_statistics.h"
#include "tests/csv_lines.h"
#include "tests/sim_process.h"

namespace {
// A run as the runner records it: every measured tick up to its stop, and the stop itself;
// living ants are 100 - tick.
TRun_Record Recorded(uint64_t ticks, uint64_t every, std::optional<uint64_t> stop) {
    TRun_Record r;
    const uint64_t last = stop.value_or(ticks);
    for (uint64_t t = 0; t <= last; ++t)
        if (t == last || t == ticks || (every && t % every == 0)) {
            TTick_Figures f;
            f.Tick = t;
            f.Live_Ants = int32_t(100 - t);
            r.Rows.push_back(f);
        }
    r.Ticks_Run = last;
    r.By_Until = stop.has_value();
    return r;
}

struct Carry_Case {
    const char* name;
    uint64_t ticks, every;
    std::vector<std::optional<uint64_t>> stops; // one per run; none: ran to the end
    // tick: runs counted, runs running, mean living ants
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t, double>> expected;
};

class Carried : public ::testing::TestWithParam<Carry_Case> {};

TEST_P(Carried, AStoppedRunCountsAtItsLastStateAtEveryLaterMeasuredTick) {
    const Carry_Case& c = GetParam();
    TTick_Statistics stats(c.ticks, c.every);
    for (const auto& stop : c.stops)
        stats.Add(Recorded(c.ticks, c.every, stop));
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t, double>> got;
    for (const auto& [tick, t] : stats.Ticks())
        got.emplace_back(tick, t.All.Count, t.Running, t.All.Mean[0]);
    EXPECT_EQ(got, c.expected);
    // The last state of every run, stopped or not.
    double final_sum = 0;
    for (const auto& stop : c.stops)
        final_sum += 100.0 - double(stop.value_or(c.ticks));
    EXPECT_DOUBLE_EQ(stats.Final().Mean[0], final_sum / double(c.stops.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, Carried,
    ::testing::Values(
        // Stops between measured ticks, and one on a measured tick, which is no longer running
        // there.
        Carry_Case{
            "between_and_on",
            10,
            5,
            {std::nullopt, 3, 5},
            {{0, 3, 3, 100}, {5, 3, 1, (95 + 97 + 95) / 3.0}, {10, 3, 1, (90 + 97 + 95) / 3.0}}},
        // The last tick is no multiple of --every, and a run stops after the last multiple.
        Carry_Case{"last_tick_off_the_step",
                   7,
                   3,
                   {std::nullopt, 7, 4},
                   {{0, 3, 3, 100},
                    {3, 3, 3, 97},
                    {6, 3, 2, (94 + 94 + 96) / 3.0},
                    {7, 3, 1, (93 + 93 + 96) / 3.0}}},
        // Without --every only the last tick is measured.
        Carry_Case{
            "last_tick_only", 20, 0, {std::nullopt, 0, 12}, {{20, 3, 1, (80 + 100 + 88) / 3.0}}},
        // Every run stopped: the ticks after go on, with none running.
        Carry_Case{
            "all_stopped", 4, 2, {0, 1}, {{0, 2, 1, 100}, {2, 2, 0, 99.5}, {4, 2, 0, 99.5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The statistics of a real experiment, worked out again from its table the way a reader would:
// each run's value at a measured tick is its row there, or its last row once it stopped.
class Until_Statistics : public sim_process::Folder {};

TEST_F(Until_Statistics, MatchTheTableWithStoppedRunsCarried) {
    const sim_process::Result r = sim_process::Run_Sim(
        In("--seed 41 --ticks 300 --set num_vetvicek=40 --vary num_tolvek=20,35 --repetitions 4 "
           "--every 100 --until 'living_ants>=40' --jobs 2 --table {D}/t.csv --summary {D}/s.csv "
           "--stats {D}/st.csv"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> stats = Lines(Slurp(Dir + "/st.csv"));
    const std::vector<std::string> table = Lines(Slurp(Dir + "/t.csv"));
    const std::vector<std::string> summary = Lines(Slurp(Dir + "/s.csv"));
    ASSERT_EQ(stats.size(), 1u + 2 * 4) << "four measured ticks of each of two combinations";
    const std::vector<std::string> header = Cells(stats[0]);
    EXPECT_EQ(header.back(), "running");
    EXPECT_EQ(header[0], "combination");
    EXPECT_EQ(header[4], "living_ants_mean") << "the columns before keep their places";

    // run -> tick -> living ants; run -> its stop tick when --until stopped it
    std::map<std::string, std::map<uint64_t, long>> living;
    std::map<std::string, std::string> combination; // run -> its combination's number
    for (size_t i = 1; i < table.size(); ++i) {
        const std::vector<std::string> c = Cells(table[i]);
        living[c[0]][std::stoull(c[4])] = std::stol(c[5]);
        combination[c[0]] = c[2];
    }
    std::map<std::string, uint64_t> stopped_at;
    int stopped_between = 0;
    for (size_t i = 1; i < summary.size(); ++i) {
        const std::vector<std::string> c = Cells(summary[i]);
        if (c[5] != "until") continue;
        stopped_at[c[0]] = std::stoull(c[4]);
        stopped_between += std::stoull(c[4]) % 100 != 0;
    }
    ASSERT_GT(stopped_between, 0) << "no run stopped between measured ticks: nothing is carried";
    ASSERT_LT(stopped_at.size(), 8u);
    for (size_t i = 1; i < stats.size(); ++i) {
        const std::vector<std::string> c = Cells(stats[i]);
        const uint64_t tick = std::stoull(c[2]);
        EXPECT_EQ(tick % 100, 0u) << stats[i];
        double sum = 0;
        long low = 1 << 30, high = -1;
        uint64_t running = 0;
        for (const auto& [run, values] : living) {
            if (combination[run] != c[0]) continue;
            const auto at = values.upper_bound(tick);
            const long v = std::prev(at)->second;
            sum += double(v);
            low = std::min(low, v);
            high = std::max(high, v);
            running += !stopped_at.count(run) || stopped_at[run] > tick;
        }
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.6f", sum / 4);
        EXPECT_EQ(c[3], "4") << stats[i];
        EXPECT_EQ(c[4], expected) << stats[i];
        EXPECT_EQ(c[6], std::to_string(low)) << stats[i];
        EXPECT_EQ(c[7], std::to_string(high)) << stats[i];
        EXPECT_EQ(c.back(), std::to_string(running)) << stats[i];
    }
}

// Without --until the statistics have no running column.
TEST_F(Until_Statistics, AreUnchangedWithoutUntil) {
    const sim_process::Result r =
        sim_process::Run_Sim(In("--seed 3 --ticks 20 --runs 2 --every 10 --stats {D}/st.csv"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> stats = Lines(Slurp(Dir + "/st.csv"));
    ASSERT_EQ(stats.size(), 4u);
    EXPECT_EQ(Cells(stats[0]).back(), "eggs_carried_max");
    EXPECT_EQ(Cells(stats[1]).size(), Cells(stats[0]).size());
}
} // namespace
