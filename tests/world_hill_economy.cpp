// Building a field, the hill's growth, deliveries, regrowth and egg laying.
#include <cmath>

#include "tests/world_fixture.h"
#include "world/colony.h"
#include "world/numeric.h"

namespace {
// Uses the plain fixture without Empty_Field, so the tests see just what Start_Colony builds from
// the settings put in the world before it.
class Generation : public World_Fixture {};

TEST_F(Generation, DefaultFieldKeepsItsRules) {
    Default_Settings();
    Start_Colony();
    const TAnt_Hill& w = *Hill;
    // The centre (400, 320) lies in cell (12, 10), since 400 / 32 = 12 and 320 / 32 = 10, and the
    // block reaches three cells to each side: columns 9 to 15, rows 7 to 13. Comparing over the
    // whole grid also catches hill cells outside the block.
    for (int cx = 0; cx < Grid_Columns; ++cx)
        for (int cy = 0; cy < Grid_Rows; ++cy) {
            const bool block = cx >= 9 && cx <= 15 && cy >= 7 && cy <= 13;
            EXPECT_EQ(w.Grid[cx][cy] == cell_hill, block) << cx << "," << cy;
        }
    for (const TItem& wood : w.Woods) {
        // x and y are checked apart, so woods must stay out of whole strips across the field, not
        // just out of the square around the hill. The hill's strips reach 50 to each side of its
        // centre; the well adds one over its own x range.
        EXPECT_FALSE(wood.x >= 350 && wood.x <= 450);
        EXPECT_FALSE(wood.y >= 270 && wood.y <= 370);
        EXPECT_FALSE(wood.x >= w.Well_x && wood.x <= w.Well_x + 32);
        EXPECT_EQ(wood.State, state_lying);
    }
    for (const TItem& hw : w.Hill_Woods)
        EXPECT_LE(Round_Dist(hw.x - 400, hw.y - 320), 50);
    // Reads slots 1 to 20 of Grass and Stones, so slot 0 is not looked at. Dividing a position by
    // 32 gives its cell.
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(w.Grid[w.Grass[i].x / 32][w.Grass[i].y / 32], cell_grass);
        EXPECT_EQ(w.Grid[w.Stones[i].x / 32][w.Stones[i].y / 32], cell_stone);
        EXPECT_GE(w.Grass[i].x, 32);
        EXPECT_LE(w.Grass[i].x, 23 * 32);
    }
    EXPECT_EQ(w.Grid[w.Well_x / 32][w.Well_y / 32], cell_stone);
    EXPECT_GE(w.Well_x, 5 * 32);
    EXPECT_LE(w.Well_x, 19 * 32);
    for (const TItem& e : w.Field_Eggs)
        EXPECT_EQ(w.Grid[e.x / 32][e.y / 32], cell_grass);
    EXPECT_GE(w.Regrow_Batch, 1);
    EXPECT_LE(w.Regrow_Batch, 5);
    EXPECT_GE(w.Regrow_Period, 50);
    EXPECT_LE(w.Regrow_Period, 149);
    EXPECT_EQ(w.Selected_Ant, -1);
    ASSERT_EQ(static_cast<int>(Array_Ants.size()), 30);
    for (const auto& ant : Array_Ants) {
        // The cast comes before the division, so the cell is a whole number: 95.0 becomes 95 / 32
        // = 2.
        const int cx = static_cast<int>(ant->Pos_x) / 32, cy = static_cast<int>(ant->Pos_y) / 32;
        EXPECT_EQ(std::fmod(ant->Pos_x, 32.0), 0.0);
        EXPECT_GE(cx, 2);
        EXPECT_GE(cy, 2);
        EXPECT_EQ(w.Grid[cx][cy], cell_empty);
        EXPECT_GE(ant->Life, 40);
        EXPECT_LE(ant->Life, 99);
        EXPECT_GE(ant->Water, 50);
        EXPECT_LE(ant->Water, 99);
        EXPECT_EQ(ant->Scan_Range, 5);
        EXPECT_EQ(ant->Carried, 0);
    }
    EXPECT_EQ(Queen->Carried, -1);
    EXPECT_GE(Queen->Egg_Timer, 5);
    EXPECT_LE(Queen->Egg_Timer, 24);
}

TEST_F(Generation, FirstHillWoodsComeFromTheStartStateOfTheGenerator) {
    Default_Settings();
    Start_Colony();
    // A copy, because SetUp destroys this world when it makes the next one. SetUp also puts
    // Rand_Seed back to 0 and restarts the virtual clock, so both starts run from the same state.
    const TWood first = Hill->Hill_Woods;
    SetUp(); // a new program start
    Default_Settings();
    Start_Colony();
    ASSERT_EQ(first.size(), Hill->Hill_Woods.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, Hill->Hill_Woods[i].x);
        EXPECT_EQ(first[i].y, Hill->Hill_Woods[i].y);
    }
}

TEST_F(Generation, ZeroCountsGiveEmptyArrays) {
    Default_Settings();
    Hill->Num_Hill_Woods = 0;
    Hill->Num_Eggs = 0;
    Hill->Num_Ants = 0;
    Start_Colony();
    EXPECT_TRUE(Hill->Hill_Woods.empty());
    EXPECT_TRUE(Hill->Field_Eggs.empty());
    EXPECT_TRUE(Array_Ants.empty());
    // A tick must still report success when there are no workers, eggs or hill woods to go
    // through.
    EXPECT_TRUE(Tick_Colony());
}

TEST_F(Generation, SecondStartResizesEverything) {
    Default_Settings();
    Start_Colony();
    Hill->Num_Ants = 12;
    Hill->Num_Woods = 20;
    Hill->Num_Hill_Woods = 15;
    Hill->Num_Eggs = 2;
    Start_Colony();
    EXPECT_EQ(Array_Ants.size(), 12u);
    EXPECT_EQ(Hill->Woods.size(), 20u);
    EXPECT_EQ(Hill->Hill_Woods.size(), 15u);
    EXPECT_EQ(Hill->Field_Eggs.size(), 2u);
    // The same world is started twice, first with the default 30 workers. The count must be
    // replaced and not added to, which would give 42.
    EXPECT_EQ(Hill->Live_Ants, 12);
}

struct Clamp_Case {
    // Becomes the last part of the test's name through the lambda below, so it must be unique and
    // made of letters, digits and underscores.
    const char* name;
    int32_t ants, woods, hill_woods, eggs, size, x, y;
};

class Extreme_Settings : public World_Fixture, public ::testing::WithParamInterface<Clamp_Case> {};

TEST_P(Extreme_Settings, StartWorksAndSettingsAreKept) {
    const Clamp_Case c = GetParam();
    TAnt_Hill& w = *Hill;
    w.Num_Ants = c.ants;
    w.Num_Woods = c.woods;
    w.Num_Hill_Woods = c.hill_woods;
    w.Num_Eggs = c.eggs;
    w.Hill_Size = c.size;
    w.Hill_Pos_x = c.x;
    w.Hill_Pos_y = c.y;
    Start_Colony();
    for (int t = 0; t < 50; ++t)
        ASSERT_TRUE(Tick_Colony());
    // The settings keep the values they were given, however extreme; the limits show in the Cur_
    // fields alone.
    EXPECT_EQ(w.Num_Ants, c.ants);
    EXPECT_EQ(w.Hill_Pos_x, c.x);
    // At 96 the centre is in cell 3, so a block reaching three cells to each side still starts at
    // cell 0.
    EXPECT_GE(w.Cur_Hill_x, 96);
    EXPECT_LE(w.Cur_Hill_x, 703);
    EXPECT_GE(w.Cur_Hill_y, 96);
    EXPECT_LE(w.Cur_Hill_y, 543);
    EXPECT_LE(w.Egg_Count, 90);
    EXPECT_LE(w.Ant_Count, Max_Ants + 60);
}

// The corner row puts the centre exactly on two of the limits checked above, x = 96 and y = 543,
// while off_field misses the field on both axes.
INSTANTIATE_TEST_SUITE_P(Clamped, Extreme_Settings,
                         ::testing::Values(Clamp_Case{"negative", -5, -5, -5, -5, -5, -5, -5},
                                           Clamp_Case{"huge", 5000000, 5000000, 5000000, 5000000,
                                                      5000000, 5000000, 5000000},
                                           Clamp_Case{"zero_hill", 30, 70, 50, 5, 0, 400, 320},
                                           Clamp_Case{"off_field", 30, 70, 50, 5, 100, -400, 9000},
                                           Clamp_Case{"corner", 99, 99, 99, 9, 400, 96, 543}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- economy

class Economy : public World_Fixture {
  protected:
    void SetUp() override {
        // Must come first: Empty_Field writes through Hill, which the base SetUp installs.
        World_Fixture::SetUp();
        Empty_Field();
    }
    // Sets the list and its count together, since Deliver is expected to move both by one. The
    // woods all start at the centre.
    void Hill_With(int32_t woods, int32_t size) {
        Hill->Hill_Woods.assign(static_cast<size_t>(woods), TItem{400, 320, state_in_hill});
        Hill->Hill_Wood_Count = woods;
        Hill->Cur_Hill_Size = size;
    }
};

struct Growth_Case {
    int32_t woods_before, size_before, size_after;
};

class Growth : public Economy, public ::testing::WithParamInterface<Growth_Case> {};

TEST_P(Growth, DeliveringOneWood) {
    const Growth_Case c = GetParam();
    Hill_With(c.woods_before, c.size_before);
    // A carried wood does not raise Free_Woods in Add_Wood, and Carried_Woods is not touched there
    // at all, so the test sets both counters itself.
    const int32_t w = Add_Wood(100, 100, state_carried);
    Hill->Free_Woods = 0;
    Hill->Carried_Woods = 1;
    const uint64_t layout = Hill->Hill_Layout;
    // Deliver gets one number for the load: 100 plus the slot for a wood, 10 plus the slot for an
    // egg.
    Hill->Deliver(100 + w, Hill->Cur_Hill_Size);
    EXPECT_EQ(Hill->Cur_Hill_Size, c.size_after);
    // The layout number must change exactly when the size does, in both directions.
    EXPECT_EQ(Hill->Hill_Layout != layout, c.size_after != c.size_before);
    EXPECT_EQ(Hill->Hill_Wood_Count, c.woods_before + 1);
    EXPECT_EQ(static_cast<int32_t>(Hill->Hill_Woods.size()), c.woods_before + 1);
    EXPECT_EQ(Hill->Hill_Woods.back().State, state_in_hill);
    EXPECT_EQ(Hill->Woods[w].State, state_gone);
    EXPECT_EQ(Hill->Carried_Woods, 0);
    EXPECT_EQ(Hill->Free_Woods, 0);
    // Half the new size, rounded down: a hill grown to 103 must hold its woods within 51 of the
    // centre.
    const int32_t h = Hill->Cur_Hill_Size / 2;
    if (Hill->Hill_Layout != layout) {
        for (const TItem& hw : Hill->Hill_Woods)
            EXPECT_LE(Round_Dist(hw.x - 400, hw.y - 320), h);
    }
}

// Rows come in near pairs that pin down a limit: the 105th wood takes size 100 to 103 while the
// 106th adds nothing, and the 55th wood takes 49 to 54 but leaves 50 alone. The row with 399 stops
// at 400, and 400 stays.
INSTANTIATE_TEST_SUITE_P(Rules, Growth,
                         ::testing::Values(Growth_Case{104, 100, 103}, Growth_Case{105, 103, 103},
                                           Growth_Case{54, 50, 50}, Growth_Case{54, 49, 54},
                                           Growth_Case{9, 20, 25}, Growth_Case{99, 100, 100},
                                           Growth_Case{111, 149, 152}, Growth_Case{111, 150, 150},
                                           Growth_Case{209, 199, 201}, Growth_Case{199, 140, 140},
                                           Growth_Case{399, 150, 150}, Growth_Case{419, 399, 400},
                                           Growth_Case{419, 400, 400}, Growth_Case{420, 300, 300}));

TEST_F(Economy, DefaultStartGrowsFirstAtTheHundredAndFifthWood) {
    Hill_With(50, 100);
    int32_t first_growth = 0;
    // n is the number of woods in the hill after the delivery, which starts with 50.
    for (int32_t n = 51; n <= 196; ++n) {
        const int32_t w = Add_Wood(100, 100, state_carried);
        ++Hill->Carried_Woods;
        const int32_t before = Hill->Cur_Hill_Size;
        Hill->Deliver(100 + w, Hill->Cur_Hill_Size);
        if (!first_growth && Hill->Cur_Hill_Size != before) first_growth = n;
    }
    EXPECT_EQ(first_growth, 105);
    // Fits a growth of 3 at each seventh wood from the 105th: 105, 112 and so on to 196 make 14
    // steps, and 100 + 14 * 3 = 142.
    EXPECT_EQ(Hill->Cur_Hill_Size, 142);
}

TEST_F(Economy, ZeroDiameterPutsTheWoodAtTheCentre) {
    Hill_With(0, 0);
    const int32_t w = Add_Wood(10, 10, state_carried);
    Hill->Deliver(100 + w, 0);
    EXPECT_EQ(Hill->Hill_Woods.back().x, 400);
    EXPECT_EQ(Hill->Hill_Woods.back().y, 320);
}

TEST_F(Economy, EggRevivesTheFirstDeadWorker) {
    for (int i = 0; i < 9; ++i)
        Add_Worker(100, 100);
    Array_Ants[3]->Life = 0;
    Array_Ants[7]->Life = 0;
    // Add_Worker counted nine live workers, and setting Life by hand does not lower that, so the
    // two dead ones are taken off here. The revival then makes it 8 and leaves Ant_Count at 9.
    Hill->Live_Ants = 7;
    const int32_t e = Add_Egg(50, 50, state_carried);
    Hill->Deliver(10 + e, 100);
    EXPECT_EQ(Array_Ants[3]->Life, 100);
    EXPECT_EQ(Array_Ants[3]->Water, 100);
    EXPECT_EQ(Array_Ants[3]->Pos_x, 400);
    EXPECT_EQ(Array_Ants[3]->Pos_y, 320);
    EXPECT_EQ(Array_Ants[7]->Life, 0);
    EXPECT_EQ(Hill->Ant_Count, 9);
    EXPECT_EQ(Hill->Live_Ants, 8);
    EXPECT_EQ(Hill->Field_Eggs[e].State, state_gone);
}

TEST_F(Economy, EggAppendsAWorkerWhenNoneIsDead) {
    Add_Worker(100, 100);
    // Gives the only worker another mode, so that a new worker copied from it would fail the
    // mode_free check below.
    Array_Ants[0]->Mode = mode_held;
    const int32_t e = Add_Egg(50, 50, state_carried);
    Hill->Deliver(10 + e, 100);
    ASSERT_EQ(Hill->Ant_Count, 2);
    ASSERT_EQ(Array_Ants.size(), 2u);
    const TTolvek& born = *Array_Ants[1];
    EXPECT_EQ(born.Pos_x, 400);
    EXPECT_EQ(born.Pos_y, 320);
    EXPECT_EQ(born.Life, 100);
    EXPECT_EQ(born.Carried, 0);
    EXPECT_EQ(born.Mode, mode_free);
    EXPECT_EQ(Hill->Live_Ants, 2);
}

TEST_F(Economy, RespawnPutsBackTheLowestGoneSlotsOnly) {
    Add_Wood(30, 30, state_gone);
    Add_Wood(30, 30, state_carried);
    Add_Wood(30, 30, state_gone);
    Add_Wood(30, 30, state_lying);
    Hill->Carried_Woods = 1;
    Hill->Free_Woods = 1;
    // Asks for four with just two gone slots: the carried and lying woods stay as they are, and
    // Free_Woods goes from 1 to 3.
    Hill->Respawn_Woods(4);
    EXPECT_EQ(Hill->Free_Woods, 3);
    EXPECT_EQ(Hill->Woods[0].State, state_lying);
    EXPECT_EQ(Hill->Woods[1].State, state_carried);
    EXPECT_EQ(Hill->Woods[2].State, state_lying);
    for (int i : {0, 2})
        EXPECT_FALSE(Hill->In_Wood_Strips(Hill->Woods[i].x, Hill->Woods[i].y));
    Hill->Woods[0].State = state_gone;
    Hill->Woods[2].State = state_gone;
    Hill->Respawn_Woods(1);
    EXPECT_EQ(Hill->Woods[0].State, state_lying);
    EXPECT_EQ(Hill->Woods[2].State, state_gone);
}

TEST_F(Economy, RegrowComesAfterPeriodPlusOneTicks) {
    Add_Wood(30, 30, state_gone);
    Hill->Regrow_Tick = 0;
    Hill->Regrow_Period = 3;
    Hill->Regrow_Batch = 1;
    // Three calls with a period of 3 must change nothing; the fourth one regrows.
    for (int t = 0; t < 3; ++t)
        Hill->Regrow();
    EXPECT_EQ(Hill->Woods[0].State, state_gone);
    Hill->Regrow();
    EXPECT_EQ(Hill->Woods[0].State, state_lying);
    EXPECT_EQ(Hill->Regrow_Tick, 0);
    // The batch and period drawn after a regrowth have other ranges than those at the start, where
    // the batch ends at 5 and the period runs from 50 to 149.
    EXPECT_GE(Hill->Regrow_Batch, 1);
    EXPECT_LE(Hill->Regrow_Batch, 10);
    EXPECT_LE(Hill->Regrow_Period, 49);
    // A period of 0 regrows on the very next tick.
    Hill->Woods[0].State = state_gone;
    Hill->Regrow_Period = 0;
    Hill->Regrow();
    EXPECT_EQ(Hill->Woods[0].State, state_lying);
}

TEST_F(Economy, LayEggRefillsTheFirstGoneSlotElseAppends) {
    for (int i = 0; i < 6; ++i)
        Add_Egg(0, 0, state_lying);
    Hill->Field_Eggs[2].State = state_gone;
    Hill->Field_Eggs[5].State = state_gone;
    Hill->Lay_Egg(11, 12);
    EXPECT_EQ(Hill->Field_Eggs[2].x, 11);
    EXPECT_EQ(Hill->Field_Eggs[2].State, state_lying);
    EXPECT_EQ(Hill->Field_Eggs[5].State, state_gone);
    // Takes slot 5, the last gone one, so the next egg has to be appended as the seventh.
    Hill->Lay_Egg(13, 14);
    Hill->Lay_Egg(15, 16);
    EXPECT_EQ(Hill->Egg_Count, 7);
    EXPECT_EQ(Hill->Field_Eggs.back().x, 15);
}

// With at most 90 slots the egg loads run from 10 to 99 and stay below 100, where the wood loads
// begin.
TEST_F(Economy, NoEggSlotBeyondNinety) {
    for (int i = 0; i < 90; ++i)
        Add_Egg(0, 0, state_carried);
    Hill->Lay_Egg(1, 1);
    EXPECT_EQ(Hill->Egg_Count, 90);
    EXPECT_EQ(Hill->Field_Eggs.size(), 90u);
    // The limit is on slots and not on laying: a gone slot is filled again even when the list is
    // full.
    Hill->Field_Eggs[89].State = state_gone;
    Hill->Lay_Egg(1, 1);
    EXPECT_EQ(Hill->Field_Eggs[89].State, state_lying);
}
} // namespace
