// The searches through the index of items by cell find what a scan of the
// whole list finds, and the world keeps the index in step with its items.
#include <random>
#include <string>

#include "tests/world_fixture.h"
#include "world/colony.h"
#include "world/invariants.h"
#include "world/item_index.h"
#include "world/numeric.h"

namespace {
// One random field for the search tests. Seed fixes every draw made from it, so a failing case can
// be run again with the same items and the same ant positions.
struct TSearch_Case {
    const char* Name;
    uint32_t Seed;
    int32_t Woods;
    int32_t Eggs;
    int32_t Lattice;    // item corners on multiples of this, so that equal distances abound
    int32_t Lying_Pct;  // the rest are carried or gone
    int32_t Margin;     // items may lie this far off the field
    uint8_t Scan_Range; // reach is 20 times this
};

class Indexed_Search : public World_Fixture, public ::testing::WithParamInterface<TSearch_Case> {
  protected:
    // Replaces the list with count random items. It writes the list directly, so the caller must
    // set the matching count and call Index_Items afterwards.
    void Fill(std::mt19937& rng, TItem_List& items, int32_t count) {
        const TSearch_Case& c = GetParam();
        std::uniform_int_distribution<int32_t> x(-c.Margin, Field_Width + c.Margin);
        std::uniform_int_distribution<int32_t> y(-c.Margin, Field_Height + c.Margin);
        std::uniform_int_distribution<int32_t> pct(0, 99);
        items.clear();
        for (int32_t i = 0; i < count; ++i) {
            const int32_t p = pct(rng);
            // One draw settles the state: with Lying_Pct 70, 0 to 69 lie, 71 is carried and 72 is
            // gone. Items that don't lie stay in the list and keep their index, so both searches
            // must skip them.
            const uint8_t state = p < c.Lying_Pct ? state_lying
                                  : p % 2         ? state_carried
                                                  : state_gone;
            // Integer division drops the remainder, which snaps a corner to the lattice: with 16,
            // an x of 47 becomes 32. A lattice of 1 changes nothing.
            items.push_back(
                {x(rng) / c.Lattice * c.Lattice, y(rng) / c.Lattice * c.Lattice, state});
        }
    }

    // What a scan of the whole list in index order finds under the probes.
    static int32_t Scan_Under_Probes(const TAnt::TProbes& p, const TItem_List& items,
                                     int32_t code_base) {
        // Later hits overwrite earlier ones, so the item with the highest index wins, whichever
        // probe touches it.
        int32_t result = sense_none;
        for (size_t i = 0; i < items.size(); ++i) {
            const TItem& it = items[i];
            if (it.State != state_lying) continue;
            // Both edges count: an item at x 100 is touched from 100 to 114.
            for (int k = 0; k < 3; ++k)
                if (it.x <= p.x[k] && p.x[k] <= it.x + 14 && it.y <= p.y[k] && p.y[k] <= it.y + 14)
                    result = code_base + static_cast<int32_t>(i);
        }
        return result;
    }

    // The nearest lying item within reach, the first of equally near ones.
    static int32_t Scan_Nearest(const TItem_List& items, int32_t rx, int32_t ry, int32_t reach,
                                int32_t& best) {
        // Doubles as a cap: an item 800 or more away is not chosen, even when reach is 900.
        best = 800;
        int32_t chosen = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            const TItem& it = items[i];
            // Widened to 64 bits so that the squares below can't overflow.
            const int64_t dx = rx - it.x, dy = ry - it.y;
            // Keeps the true distance under reach minus a half. For reach 100 the limit is 9900,
            // and 99.5 squared is 9900.25.
            if (it.State != state_lying || reach <= 0 || dx * dx + dy * dy > reach * reach - reach)
                continue;
            const int32_t dist = Round_Dist(dx, dy);
            // Distances are compared after rounding, and the strict comparison leaves a tie with
            // the lower index.
            if (dist < best && dist < reach) {
                best = dist;
                chosen = static_cast<int32_t>(i);
            }
        }
        // Stays -1 when nothing is in reach; best is then still 800 and means nothing.
        return chosen;
    }
};

TEST_P(Indexed_Search, FindsWhatAScanOfTheWholeListFinds) {
    const TSearch_Case& c = GetParam();
    std::mt19937 rng(c.Seed);
    Empty_Field();
    Hill->Cur_Hill_Size = 0; // no hill and no well in the way of the items
    Hill->Well_x = Hill->Well_y = -1000;
    Fill(rng, Hill->Woods, c.Woods);
    Fill(rng, Hill->Field_Eggs, c.Eggs);
    // The lists were filled directly, so the counts are set by hand before the index is built from
    // them.
    Hill->Wood_Count = c.Woods;
    Hill->Egg_Count = c.Eggs;
    Hill->Index_Items();
    // An empty string means index and list agree. Checking this first keeps a badly built index
    // from showing up later as a puzzling search failure.
    ASSERT_EQ(Hill->Wood_Index().Check(Hill->Woods, Hill->Wood_Count), "");
    ASSERT_EQ(Hill->Egg_Index().Check(Hill->Field_Eggs, Hill->Egg_Count), "");

    std::uniform_real_distribution<double> px(Walk_Min + 1, Walk_Max_x - 1);
    std::uniform_real_distribution<double> py(Walk_Min + 1, Walk_Max_y - 1);
    std::uniform_int_distribution<int32_t> degrees(0, 359);
    // One ant serves all probes. The searches change its direction and walk length, so the loop
    // sets its fields anew each time.
    TTolvek& ant = Add_Worker(0, 0);
    int found = 0;
    for (int probe = 0; probe < 3000; ++probe) {
        // Even probes look for woods and odd ones for eggs, 1500 of each.
        const bool woods = probe % 2 == 0;
        const TItem_List& items = woods ? Hill->Woods : Hill->Field_Eggs;
        ant.Pos_x = px(rng);
        ant.Pos_y = py(rng);
        ant.Direction = degrees(rng) * Pi / 180;
        ant.Carrier = woods ? 1 : carrier_egg;
        ant.Carried = carried_nothing;
        ant.Mode = mode_free;
        ant.Life = 50;
        ant.Scan_Range = c.Scan_Range;
        // A marker no successful search can write: the largest result is 799 / 32, which is 24. If
        // it is still 77 afterwards, the search left it alone.
        ant.Walk_Length = 77;

        // Wood 7 gives 107 and egg 7 gives 17. With at most 90 eggs in the table, egg codes end at
        // 99 and never meet the wood codes.
        const int32_t under = Scan_Under_Probes(ant.Probes(), items, woods ? 100 : 10);
        ASSERT_EQ(ant.Sense(), under) << "probe " << probe;
        found += under != sense_none;

        int32_t best = 0;
        const int32_t chosen = Scan_Nearest(items, Round_Int(ant.Pos_x), Round_Int(ant.Pos_y),
                                            c.Scan_Range * 20, best);
        // Copied before the search runs, so if the scan chooses nothing, the ant must keep its old
        // direction and 77.
        TTolvek expected = ant;
        if (chosen >= 0) {
            expected.Go_To(items[chosen].x, items[chosen].y);
            expected.Walk_Length = static_cast<uint8_t>(best / 32);
        }
        if (woods)
            ant.Find_Wood();
        else
            ant.Find_Egg();
        // Compared exactly, without tolerance: the search must head for the very spot that Go_To
        // was given here.
        ASSERT_EQ(ant.Direction, expected.Direction) << "probe " << probe << " chose " << chosen;
        ASSERT_EQ(ant.Walk_Length, expected.Walk_Length) << "probe " << probe;
    }
    // The probes must have met items, or the table tests nothing.
    if (c.Woods + c.Eggs > 100) {
        // Small fields are exempt, since the probes may well miss all of 75 items.
        EXPECT_GT(found, 0);
    }
}

// The last two cases bound the reach: 0 must find nothing, and 45 * 20 = 900 runs past the 800
// cap.
INSTANTIATE_TEST_SUITE_P(
    Fields, Indexed_Search,
    ::testing::Values(TSearch_Case{"empty_lists", 1, 0, 0, 1, 100, 0, 5},
                      TSearch_Case{"default_colony", 2, 70, 5, 1, 90, 0, 5},
                      TSearch_Case{"thousand_woods", 3, 1000, 90, 1, 70, 0, 5},
                      TSearch_Case{"ties_on_a_lattice", 4, 1000, 90, 16, 80, 0, 5},
                      TSearch_Case{"stacked_items", 5, 1000, 90, 64, 60, 0, 5},
                      TSearch_Case{"off_the_field", 6, 600, 90, 1, 80, 60, 5},
                      TSearch_Case{"reach_zero", 7, 500, 50, 8, 100, 0, 0},
                      TSearch_Case{"reach_past_800", 8, 300, 50, 8, 100, 0, 45}),
    [](const auto& info) { return std::string(info.param.Name); });

// Every way the world moves an item keeps the index in step.
struct TStep_Case {
    const char* Name;
    // A plain function pointer, so the lambdas in the table can't capture anything and work only
    // through the hill they are given.
    void (*Change)(TAnt_Hill& hill);
};

class Index_In_Step : public World_Fixture, public ::testing::WithParamInterface<TStep_Case> {};

TEST_P(Index_In_Step, InvariantsHoldAfterTheChange) {
    Default_Settings();
    Hill->Num_Woods = 300;
    Start_Colony();
    // Must hold before the change, so that a failure afterwards is down to the change.
    ASSERT_EQ(Check_World_Invariants(), "");
    GetParam().Change(*Hill);
    EXPECT_EQ(Check_World_Invariants(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Index_In_Step,
    ::testing::Values(TStep_Case{"new_field",
                                 [](TAnt_Hill& h) {
                                     // Starts a second colony over the first, with a wood list of
                                     // another length than the 300 before.
                                     h.Num_Woods = 1000;
                                     h.Num_Eggs = 20;
                                     Start_Colony();
                                 }},
                      TStep_Case{"woods_regrow",
                                 [](TAnt_Hill& h) {
                                     // Set behind the world's back, so told as such.
                                     for (int i = 0; i < 40; i += 3)
                                         h.Woods[static_cast<size_t>(i)].State = state_gone;
                                     h.Index_Items();
                                     h.Respawn_Woods(10);
                                     // Recounted from the list, because the states above were
                                     // written without the world's own bookkeeping.
                                     h.Free_Woods = 0;
                                     for (const TItem& it : h.Woods)
                                         h.Free_Woods += it.State == state_lying;
                                 }},
                      TStep_Case{"egg_in_a_free_slot",
                                 [](TAnt_Hill& h) {
                                     // No Index_Items follows here, so Lay_Egg itself has to leave
                                     // the index right.
                                     h.Field_Eggs[2].State = state_gone;
                                     h.Lay_Egg(700, 500);
                                 }},
                      TStep_Case{"egg_in_a_new_slot", [](TAnt_Hill& h) { h.Lay_Egg(15, 610); }},
                      TStep_Case{"wood_taken_up_and_delivered",
                                 [](TAnt_Hill& h) {
                                     h.Take_Wood(7);
                                     h.Take_Wood(0);
                                     // Only wood 7 is delivered; wood 0 is still taken up when the
                                     // invariants are checked.
                                     h.Deliver(wood_code_base + 7, h.Cur_Hill_Size);
                                 }},
                      TStep_Case{"egg_taken_up_and_laid_again",
                                 [](TAnt_Hill& h) {
                                     h.Take_Egg(1);
                                     h.Take_Egg(3);
                                     // Egg 3 stays taken up while egg 1 is delivered and another
                                     // is laid.
                                     h.Deliver(egg_code_base + 1, h.Cur_Hill_Size);
                                     h.Lay_Egg(300, 200);
                                 }},
                      TStep_Case{"a_thousand_ticks",
                                 [](TAnt_Hill&) {
                                     for (int t = 0; t < 1000; ++t)
                                         Tick_Colony();
                                 }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A wood moved behind the world's back is reported, so soak runs catch drift.
TEST_F(World_Fixture, InvariantCheckCatchesAnIndexOutOfStep) {
    Default_Settings();
    Start_Colony();
    ASSERT_EQ(Check_World_Invariants(), "");
    // Moves the wood at least 300 whatever its start: 399 goes to 700, and 400 goes to 100.
    Hill->Woods[3].x = Hill->Woods[3].x < 400 ? 700 : 100;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix of
    // the report.
    EXPECT_EQ(Check_World_Invariants().rfind("the wood index", 0), 0u) << Check_World_Invariants();
    // Rebuilding from the list accepts the new place, and the report goes away.
    Hill->Index_Items();
    EXPECT_EQ(Check_World_Invariants(), "");
    Hill->Lay_Egg(100, 100);
    Hill->Field_Eggs.push_back({300, 300, state_lying});
    // Raised along with the list, so the two agree and the index alone is behind.
    ++Hill->Egg_Count;
    EXPECT_EQ(Check_World_Invariants().rfind("the egg index", 0), 0u) << Check_World_Invariants();
}
} // namespace
