// The probe points of their cheap evaluation are those of the exact one: on every probe set
// of long runs of several settings, and at the positions nearest each rounding boundary.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/world_fixture.h"
#include "world/colony.h"
#include "world/correct_trig.h"
#include "world/numeric.h"
#include "world/seeded_clock.h"
#include "world/settings_keys.h"

namespace {
bool Same(const TAnt::TProbes& a, const TAnt::TProbes& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Text(const TAnt::TProbes& p) {
    std::ostringstream s;
    for (int k = 0; k < 3; ++k)
        s << " (" << p.x[k] << ", " << p.y[k] << ")";
    return s.str();
}

std::string State(const TAnt& a) {
    std::ostringstream s;
    s << std::hexfloat << "at (" << a.Pos_x << ", " << a.Pos_y << ") heading " << a.Direction;
    return s.str();
}

struct TRun_Case {
    const char* Name;
    uint64_t Seed;
    int Ticks;
    std::vector<std::pair<const char*, int32_t>> Settings;
};

class Probe_Runs : public World_Fixture, public ::testing::WithParamInterface<TRun_Case> {
  protected:
    void Start() {
        Default_Settings();
        for (const auto& [key, value] : GetParam().Settings) {
            bool known = false;
            for (const TSetting_Key& k : Setting_Keys())
                if (std::string(k.Key) == key) {
                    Hill->*k.Field = value;
                    known = true;
                }
            ASSERT_TRUE(known) << key;
        }
        Set_Reseed_Clock(Seeded_Clock(GetParam().Seed));
        Rand_Seed = 0;
        Start_Colony();
    }

    // The position and heading an ant's probes were last checked at.
    struct TSeen {
        uint64_t x = 0, y = 0, d = 0;
        bool Valid = false;
    };

    void Check(const TAnt& a, TSeen& seen) {
        const TSeen now{std::bit_cast<uint64_t>(a.Pos_x), std::bit_cast<uint64_t>(a.Pos_y),
                        std::bit_cast<uint64_t>(a.Direction), true};
        if (seen.Valid && now.x == seen.x && now.y == seen.y && now.d == seen.d) return;
        seen = now;
        ++Checked;
        const TAnt::TProbes fast = a.Probes(), exact = a.Exact_Probes();
        if (!Same(fast, exact) && ++Mismatches <= 5)
            ADD_FAILURE() << State(a) << ": probes" << Text(fast) << ", exactly" << Text(exact);
    }

    uint64_t Checked = 0, Mismatches = 0;
};

// An ant senses at the position and heading its last step or its rebirth left, so checking
// every ant before each tick, and the workers dead at its start whenever a worker is about
// to sense (one may have been reborn in the tick), checks every probe set of the run.
TEST_P(Probe_Runs, EveryProbeSetIsTheExactOne) {
    Start();
    std::vector<TSeen> seen;
    TSeen queen_seen;
    std::vector<size_t> dead;
    uint64_t reborn = 0;
    Ui_Hooks.Pump_Messages = [&] {
        const uint64_t before = Checked;
        for (const size_t i : dead)
            Check(*Array_Ants[i], seen[i]);
        reborn += Checked - before;
    };
    const uint64_t undecided_before = TAnt::Undecided_Probes();
    for (int t = 0; t <= GetParam().Ticks; ++t) {
        seen.resize(Array_Ants.size());
        dead.clear();
        for (size_t i = 0; i < Array_Ants.size(); ++i) {
            ASSERT_TRUE(Array_Ants[i]);
            Check(*Array_Ants[i], seen[i]);
            if (Array_Ants[i]->Life == 0) dead.push_back(i);
        }
        Check(*Queen, queen_seen);
        if (t < GetParam().Ticks) {
            ASSERT_TRUE(Tick_Colony(false));
        }
    }
    EXPECT_EQ(Mismatches, 0u);
    // Nearly every ant steps every tick: far fewer checks would mean the run stalled.
    EXPECT_GE(Checked, static_cast<uint64_t>(GetParam().Ticks) * 3);
    RecordProperty("probe_sets", std::to_string(Checked));
    RecordProperty("reborn_in_a_tick", std::to_string(reborn));
    RecordProperty("undecided", std::to_string(TAnt::Undecided_Probes() - undecided_before));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Probe_Runs,
    ::testing::Values(
        TRun_Case{"defaults", 1, 20000, {}}, TRun_Case{"defaults_again", 4242, 20000, {}},
        TRun_Case{
            "crowded_hill", 7, 10000, {{"num_tolvek", 60}, {"roz_velbor", 150}, {"num_eggs", 9}}},
        TRun_Case{
            "full_field", 1, 10000, {{"num_tolvek", 99}, {"num_eggs", 9}, {"roz_velbor", 99}}},
        TRun_Case{"thousand_workers", 1, 3000, {{"num_tolvek", 1000}, {"num_vetvicek", 1000}}},
        TRun_Case{"lonely", 4242, 20000, {{"num_tolvek", 3}, {"num_vetvicek", 5}, {"num_eggs", 0}}},
        TRun_Case{"big_hill_in_a_corner",
                  7,
                  10000,
                  {{"roz_velbor", 400},
                   {"positon_ant_hill_x", 96},
                   {"positon_ant_hill_y", 96},
                   {"num_vet_v_velbor", 2000}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A heading, and the integer the probed coordinates lie near.
struct TBoundary_Case {
    const char* Name;
    double Direction;
    double Base;
};

class Probe_Boundaries : public World_Fixture,
                         public ::testing::WithParamInterface<TBoundary_Case> {};

// For each of the six coordinates, the ant is put where the extended sum the coordinate is
// rounded from lies on a half-integer, then moved by single ulps and by steps about the
// cheap evaluation's margin to either side.
TEST_P(Probe_Boundaries, PositionsNearestAHalfIntegerRoundAsTheExactSum) {
    const TBoundary_Case& c = GetParam();
    const real d = c.Direction;
    real cos_d, sin_d, cos_l, sin_l, cos_r, sin_r;
    Sin_Cos(d, sin_d, cos_d);
    Sin_Cos(d - Pi / 4, sin_l, cos_l);
    Sin_Cos(d + Pi / 4, sin_r, cos_r);
    // What Exact_Probes adds to x, y, x, y, x, y.
    const real offsets[6] = {16 * cos_d, 16 * sin_d, 8 * cos_l, 8 * sin_l, 8 * cos_r, 8 * sin_r};
    TTolvek& ant = Add_Worker(c.Base, c.Base, c.Direction);
    int cases = 0, central_undecided = 0;
    for (int k = 0; k < 6; ++k) {
        double& coordinate = k % 2 == 0 ? ant.Pos_x : ant.Pos_y;
        const real o = offsets[k];
        const real half = static_cast<real>(Round_Int(c.Base + o)) + 0.5;
        const double centre = Stored(half - o);
        std::vector<double> places;
        double below = centre, above = centre;
        places.push_back(centre);
        for (int step = 0; step < 6; ++step) {
            below = std::nextafter(below, -INFINITY);
            above = std::nextafter(above, INFINITY);
            places.push_back(below);
            places.push_back(above);
        }
        for (int step = 1; step <= 12; ++step) {
            places.push_back(centre - step * 0x1p-42);
            places.push_back(centre + step * 0x1p-42);
        }
        for (const double place : places) {
            coordinate = place;
            const uint64_t undecided = TAnt::Undecided_Probes();
            const TAnt::TProbes fast = ant.Probes(), exact = ant.Exact_Probes();
            ++cases;
            ASSERT_TRUE(Same(fast, exact)) << "coordinate " << k << " " << State(ant) << ": probes"
                                           << Text(fast) << ", exactly" << Text(exact);
            if (place == centre) central_undecided += TAnt::Undecided_Probes() > undecided;
        }
        coordinate = c.Base;
    }
    EXPECT_EQ(cases, 6 * 37);
    // A sum on a half-integer is never left to the cheap evaluation.
    EXPECT_EQ(central_undecided, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Headings, Probe_Boundaries,
    ::testing::Values(
        TBoundary_Case{"east", 0.0, 200}, TBoundary_Case{"west", static_cast<double>(Pi), 200},
        TBoundary_Case{"south", static_cast<double>(Pi / 2), 400},
        TBoundary_Case{"north", static_cast<double>(-Pi / 2), 400},
        TBoundary_Case{"side_along_x", static_cast<double>(Pi / 4), 300},
        TBoundary_Case{"side_along_y", static_cast<double>(-Pi / 4), 300},
        TBoundary_Case{"one_degree", static_cast<double>(Pi / 180), 7},
        TBoundary_Case{"walk_bounds", 2.5, 783}, TBoundary_Case{"near_the_walls", -2.0, 6},
        TBoundary_Case{"near_zero", 0.75, 0}, TBoundary_Case{"left_of_the_field", -2.25, -5},
        TBoundary_Case{"tiny_heading", 0x1p-60, 100},
        TBoundary_Case{"turned_many_times", 1023.75, 500},
        TBoundary_Case{"turned_many_times_back", -1000.125, 1015},
        TBoundary_Case{"heading_out_of_range", 2000.0, 300},
        TBoundary_Case{"far_off_the_field", 1.0, 1500}),
    [](const auto& info) { return std::string(info.param.Name); });

// Ties go to even, whichever evaluation decides them.
struct TTie_Case {
    const char* Name;
    double x, y, Direction;
    TAnt::TProbes Want;
};

class Probe_Ties : public World_Fixture, public ::testing::WithParamInterface<TTie_Case> {};

TEST_P(Probe_Ties, GoToEven) {
    const TTie_Case& c = GetParam();
    TTolvek& ant = Add_Worker(c.x, c.y, c.Direction);
    EXPECT_EQ(Text(ant.Probes()), Text(c.Want));
    EXPECT_EQ(Text(ant.Exact_Probes()), Text(c.Want));
}

INSTANTIATE_TEST_SUITE_P(
    Halves, Probe_Ties,
    ::testing::Values(
        // 216.5 and 300.5 go down, 206.16 and 294.84 to the nearest.
        TTie_Case{"east_even_below", 200.5, 300.5, 0.0, {{216, 206, 206}, {300, 295, 306}}},
        TTie_Case{"east_even_above", 201.5, 301.5, 0.0, {{218, 207, 207}, {302, 296, 307}}},
        // cos of pi rounded to a double is -1 once rounded: 184.5 goes to 184; its sine is
        // 1.2e-16, so 300.5 goes up.
        TTie_Case{
            "west", 200.5, 300.5, static_cast<double>(Pi), {{184, 195, 195}, {301, 306, 295}}}),
    [](const auto& info) { return std::string(info.param.Name); });
} // namespace
