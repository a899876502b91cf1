// One worker's update: ageing, thirst, death and what it does with what it sees.
#include "tests/world_fixture.h"
#include "world/numeric.h"

namespace {
// Runs a worker's Live and checks the whole update. Messages are pumped first, then the step count
// drives age and thirst, then the ant senses and picks up, delivers, drinks, turns or walks on.
// Ant gives a calm starting state, and each test changes the one or two fields that lead into the
// branch it wants. Results are read from the worker and from the Hill's item states and counters,
// which must change together. Death does not cut the update short, so several tests follow what a
// dying worker still does.
class Worker : public World_Fixture {
  protected:
    void SetUp() override {
        World_Fixture::SetUp();
        Empty_Field();
    }
    // A worker in open ground at (200, 200) facing +x, sensing nothing.
    TTolvek& Ant(uint8_t life = 60, uint8_t water = 80) {
        TTolvek& a = Add_Worker(200, 200, 0);
        a.Life = life;
        a.Water = water;
        a.Carrier = 1;
        // The next step is 2, which costs neither water nor life, and the walk of 200 is far from
        // finished, so a plain Live just steps ahead.
        a.Step_Count = 1;
        a.Walk_Length = 200;
        return a;
    }
};

TEST_F(Worker, StoppedAndHeldWorkersStandStill) {
    for (uint8_t mode : {mode_stopped, mode_held}) {
        TTolvek& a = Ant();
        a.Mode = mode;
        a.Frame = 1;
        const TTolvek before = a;
        // Twenty ticks would carry a moving worker from step 1 past step 16, where both water and
        // life are lost.
        for (int t = 0; t < 20; ++t)
            a.Live();
        EXPECT_EQ(a.Step_Count, before.Step_Count);
        EXPECT_EQ(a.Life, before.Life);
        EXPECT_EQ(a.Water, before.Water);
        EXPECT_EQ(a.Pos_x, before.Pos_x);
        EXPECT_EQ(a.Direction, before.Direction);
        EXPECT_EQ(a.Frame, 1);
    }
}

// Step_Count holds 8 bits, so 255 + 1 gives 0. Zero is a multiple of both loss intervals, so one
// water and one life go in the same update.
TEST_F(Worker, StepCountWrapsToZeroAndAgesAndDries) {
    TTolvek& a = Ant(60, 80);
    a.Step_Count = 255;
    a.Walk_Length = 0; // zero steps reached: re-steer sets a new walk
    a.Live();
    EXPECT_EQ(a.Life, 59);
    EXPECT_EQ(a.Water, 79);
}

struct Thirst_Case {
    const char* name;
    int32_t carried;
    // The loss depends on the count after the increment, so 7 here means that step 8 is tested.
    uint8_t step_before;
    int water_lost;
    int life_lost;
};

class Thirst : public Worker, public ::testing::WithParamInterface<Thirst_Case> {};

// Water drops every 8 steps with empty hands and every 4 with a load; life drops every 16. Step 4
// therefore costs water just when carrying, and step 16 costs one of each.
TEST_P(Thirst, LossesFollowTheStepCount) {
    const Thirst_Case c = GetParam();
    TTolvek& a = Ant(60, 80);
    // The load code 100 refers to wood index 0, so that wood must exist as carried and be counted.
    if (c.carried) {
        Add_Wood(0, 0, state_carried);
        ++Hill->Carried_Woods;
    }
    a.Carried = c.carried;
    a.Step_Count = c.step_before;
    a.Live();
    EXPECT_EQ(80 - a.Water, c.water_lost);
    EXPECT_EQ(60 - a.Life, c.life_lost);
}

INSTANTIATE_TEST_SUITE_P(Steps, Thirst,
                         ::testing::Values(Thirst_Case{"empty_step3", 0, 3, 0, 0},
                                           Thirst_Case{"empty_step7", 0, 7, 1, 0},
                                           Thirst_Case{"carrying_step3", 100, 3, 1, 0},
                                           Thirst_Case{"carrying_step5", 100, 5, 0, 0},
                                           Thirst_Case{"empty_step15", 0, 15, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ageing takes Life to 59 and thirst then sets it to 0. Live_Ants must fall by one, even though
// both losses come in the same step.
TEST_F(Worker, DeathByThirstCountsOnceAndTheUpdateGoesOn) {
    TTolvek& a = Ant(60, 1);
    a.Step_Count = 15; // next step 16: age and thirst together
    const int live = Hill->Live_Ants;
    const double x = a.Pos_x;
    a.Live();
    EXPECT_EQ(a.Life, 0);
    EXPECT_EQ(a.Water, 0);
    EXPECT_EQ(Hill->Live_Ants, live - 1);
    EXPECT_NE(a.Pos_x, x); // it still stepped
}

// Life reaches 0 before sensing, but the pickup rules look at age and water alone: 0 is below 90
// and 79 is above 50.
TEST_F(Worker, DyingOfAgeCanStillPickUp) {
    TTolvek& a = Ant(1, 80);
    a.Step_Count = 15;
    const int32_t w = Add_Wood(210, 195);
    a.Live();
    EXPECT_EQ(a.Life, 0);
    EXPECT_EQ(a.Carried, 100 + w);
    EXPECT_EQ(Hill->Woods[w].State, state_carried);
}

struct Pickup_Case {
    uint8_t life, water;
    bool picks;
};

class Pickup : public Worker, public ::testing::WithParamInterface<Pickup_Case> {};

// Life must be below 90 and Water above 50. A pickup moves one wood from Free_Woods to
// Carried_Woods, so their sum stays 1.
TEST_P(Pickup, NeedsAgeAndWaterThresholds) {
    const Pickup_Case c = GetParam();
    TTolvek& a = Ant(c.life, c.water);
    const int32_t w = Add_Wood(210, 195);
    a.Live();
    EXPECT_EQ(a.Carried != 0, c.picks);
    EXPECT_EQ(Hill->Woods[w].State, c.picks ? state_carried : state_lying);
    EXPECT_EQ(Hill->Carried_Woods, c.picks ? 1 : 0);
    EXPECT_EQ(Hill->Free_Woods, c.picks ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, Pickup,
                         ::testing::Values(Pickup_Case{89, 80, true}, Pickup_Case{90, 80, false},
                                           Pickup_Case{60, 51, true}, Pickup_Case{60, 50, false}));

TEST_F(Worker, PickingUpAnEggChangesNoWoodCounts) {
    TTolvek& a = Ant();
    a.Carrier = 0;
    const int32_t e = Add_Egg(210, 195);
    a.Live();
    EXPECT_EQ(a.Carried, 10 + e);
    EXPECT_EQ(Hill->Field_Eggs[e].State, state_carried);
    EXPECT_EQ(Hill->Carried_Woods, 0);
}

TEST_F(Worker, DeliveryClearsTheLoadAndTurnsAQuarter) {
    Hill->Cur_Hill_x = 230;
    Hill->Cur_Hill_y = 200;
    Hill->Cur_Hill_Size = 40;
    TTolvek& a = Ant();
    const int32_t w = Add_Wood(0, 0, state_carried);
    // The counters are set as an earlier pickup would have left them, so the delivery can be seen
    // to move the wood from Carried_Woods to Hill_Wood_Count.
    Hill->Free_Woods = 0;
    Hill->Carried_Woods = 1;
    a.Carried = 100 + w;
    a.Direction = 0;
    a.Live();
    EXPECT_EQ(a.Carried, 0);
    EXPECT_EQ(a.Direction, static_cast<double>(Pi / 2));
    EXPECT_EQ(Hill->Woods[w].State, state_gone);
    EXPECT_EQ(Hill->Carried_Woods, 0);
    EXPECT_EQ(Hill->Hill_Wood_Count, 1);
}

// Thirst kills the worker before it senses the hill, and it still delivers the egg. The new life
// goes to the dead worker itself, so Ant_Count stays 1 and Life starts at 100.
TEST_F(Worker, DyingWhileDeliveringAnEggRebornsItself) {
    Hill->Cur_Hill_x = 230;
    Hill->Cur_Hill_y = 200;
    Hill->Cur_Hill_Size = 40;
    TTolvek& a = Ant(60, 1);
    const int32_t e = Add_Egg(0, 0, state_carried);
    a.Carried = 10 + e;
    a.Step_Count = 3; // carrying: next step 4 dries it out
    a.Live();
    EXPECT_EQ(a.Life, 100);
    EXPECT_EQ(a.Carried, 0);
    EXPECT_EQ(Hill->Ant_Count, 1);
}

TEST_F(Worker, StoneTurnsAwayWithANewWalk) {
    TTolvek& a = Ant();
    Hill->Grid[216 / 32][200 / 32] = cell_stone;
    a.Live();
    // Measured from the reversed heading, the turn is a whole number of degrees from 1 to 359. The
    // limits are half a degree wider to allow for rounding.
    const long double d = (a.Direction - Pi) * 180 / Pi;
    EXPECT_NEAR(static_cast<double>(d), std::round(static_cast<double>(d)), 1e-6);
    EXPECT_GE(d, 0.5L);
    EXPECT_LE(d, 359.5L);
    EXPECT_GE(a.Walk_Length, 20);
    EXPECT_LE(a.Walk_Length, 39);
    EXPECT_EQ(a.Step_Count, 0);
}

// Each drink adds 5 and keeps the ant in place: 97 becomes 102. At 102 it has had enough, so the
// next update starts a walk of 50 and steps.
TEST_F(Worker, DrinksWithoutSteppingThenLeaves) {
    TTolvek& a = Ant(60, 97);
    Hill->Well_x = 200;
    Hill->Well_y = 190;
    a.Live();
    EXPECT_EQ(a.Water, 102);
    EXPECT_EQ(a.Pos_x, 200);
    a.Live();
    EXPECT_EQ(a.Walk_Length, 50);
    EXPECT_EQ(a.Step_Count, 0);
    EXPECT_NE(a.Pos_x, 200);
}

TEST_F(Worker, ReachingTheTargetHoldsWithoutStepping) {
    TTolvek& a = Ant();
    a.Go_To(300, 195);
    // Go_To has turned the ant, so the heading is put back to 0 to place the forward probe at
    // (216, 200).
    a.Direction = 0;
    a.Target_x = 215; // one pixel before the forward probe
    a.Target_y = 199;
    a.Live();
    EXPECT_EQ(a.Mode, mode_held);
    EXPECT_EQ(a.Pos_x, 200);
}

TEST_F(Worker, TargetBoundWorkerReAimsEveryTick) {
    TTolvek& a = Ant();
    a.Go_To(200, 400);
    // Go_To already aimed straight down. Clearing the heading shows that Live computes it again.
    a.Direction = 0;
    a.Live();
    EXPECT_EQ(a.Direction, static_cast<double>(Pi / 2));
    EXPECT_EQ(a.Mode, mode_to_target);
}

TEST_F(Worker, ChaseSetsAShortWalkTowardsTheItem) {
    TTolvek& a = Ant();
    a.Step_Count = 4; // the next step is a multiple of the scan range
    Add_Wood(200, 260);
    a.Live();
    EXPECT_LE(a.Walk_Length, 3);
    EXPECT_GT(a.Pos_y, 200);
}

// Water at 50 counts as thirsty, the same limit at which a pickup is refused. The well's corner is
// straight below, hence Pi / 2.
TEST_F(Worker, ThirstyWorkerHeadsForTheWell) {
    TTolvek& a = Ant(60, 50);
    a.Step_Count = 4;
    Hill->Well_x = 200;
    Hill->Well_y = 500;
    a.Live();
    EXPECT_EQ(a.Direction, static_cast<double>(Pi / 2));
}

TEST_F(Worker, PumpRunsBeforeSensingAndANewRunEndsTheUpdate) {
    TTolvek& a = Ant();
    const int32_t w = Add_Wood(210, 195);
    int pumped = 0;
    // The wood would be picked up if sensing came first. The hook refers to the locals pumped and
    // w, so it must not outlive the test; the one that replaces it captures nothing.
    Ui_Hooks.Pump_Messages = [&] {
        ++pumped;
        Hill->Woods[w].State = state_gone; // changed by a command between ants
    };
    a.Live();
    EXPECT_EQ(pumped, 1);
    EXPECT_EQ(a.Carried, 0);
    const double x = a.Pos_x;
    // A changed Run_Number means that the world was started anew during the pump, so Live has to
    // return without stepping this worker.
    Ui_Hooks.Pump_Messages = [] { ++Run_Number; };
    a.Live();
    EXPECT_EQ(a.Pos_x, x);
}
} // namespace
