// The queen's wandering and egg laying, and picking workers with the mouse.
#include "tests/world_fixture.h"
#include "world/numeric.h"

namespace {
// Checks the queen's update and the mouse picking of workers. The queen tests put her at one fixed
// spot, set the ground or the hill around her, run Live and read her timer, heading and the Hill's
// eggs. The picking tests call the Hill's selection methods with pixel positions and then compare
// Selected_Ant with the Mode of the workers. Those two must agree: selecting another worker or
// empty ground has to free the one selected before.
class Queen_Update : public World_Fixture {
  protected:
    TQueen_Ant& Make_Queen() {
        Empty_Field();
        Queen = std::make_shared<TQueen_Ant>();
        // The fractions make rounding visible: both coordinates round to 200, while cutting them
        // off would give y = 199.
        Queen->Pos_x = 200.4;
        Queen->Pos_y = 199.6;
        Queen->Direction = 0;
        return *Queen;
    }
};

TEST_F(Queen_Update, LaysAtHerRoundedPositionWhenTheTimerReachesZero) {
    TQueen_Ant& q = Make_Queen();
    // Grid is indexed by column first, in cells of 32 pixels, so this is cell [6][6], the one
    // ahead of her. The timer then drops from 1 to 0, which lays the egg and draws a new wait of
    // 40 to 69 ticks.
    Hill->Grid[216 / 32][200 / 32] = cell_grass;
    q.Egg_Timer = 1;
    q.Live();
    ASSERT_EQ(Hill->Egg_Count, 1);
    EXPECT_EQ(Hill->Field_Eggs[0].x, 200);
    EXPECT_EQ(Hill->Field_Eggs[0].y, 200);
    EXPECT_GE(q.Egg_Timer, 40);
    EXPECT_LE(q.Egg_Timer, 69);
}

// At the hill she turns a quarter each tick without stepping, while the timer still counts: 1
// becomes -4 after five ticks. The heading is not brought back into one turn, hence 5 * Pi / 2.
TEST_F(Queen_Update, TimerRunningOutAtTheHillLaysNothingAgain) {
    TQueen_Ant& q = Make_Queen();
    Hill->Cur_Hill_x = 230;
    Hill->Cur_Hill_y = 200;
    Hill->Cur_Hill_Size = 400; // she stays inside whatever way she turns
    q.Egg_Timer = 1;
    for (int t = 0; t < 5; ++t)
        q.Live();
    EXPECT_EQ(Hill->Egg_Count, 0);
    EXPECT_EQ(q.Egg_Timer, -4);
    EXPECT_EQ(q.Pos_x, 200.4);
    EXPECT_NEAR(q.Direction, static_cast<double>(5 * Pi / 2), 1e-12);
}

TEST_F(Queen_Update, FrameAdvancesEvenWhenTurningInPlace) {
    TQueen_Ant& q = Make_Queen();
    Hill->Cur_Hill_x = 230;
    Hill->Cur_Hill_y = 200;
    Hill->Cur_Hill_Size = 400;
    q.Frame = 2;
    q.Live();
    EXPECT_EQ(q.Frame, 0);
}

// Unlike at the hill, a turn away from stone is followed by a step in the same update, and the new
// walk starts at step 0.
TEST_F(Queen_Update, StoneTurnsHerAndSheStepsInTheSameTick) {
    TQueen_Ant& q = Make_Queen();
    Hill->Grid[216 / 32][200 / 32] = cell_stone;
    q.Egg_Timer = 50;
    q.Live();
    EXPECT_EQ(q.Step_Count, 0);
    EXPECT_GE(q.Walk_Length, 10);
    EXPECT_LE(q.Walk_Length, 29);
    EXPECT_NE(q.Pos_x, 200.4);
}

// Signed overflow is undefined in C++, so the countdown must wrap from INT32_MIN to INT32_MAX by
// other means than a plain decrement.
TEST_F(Queen_Update, TimerWrapsAtTheBottomOfThirtyTwoBits) {
    TQueen_Ant& q = Make_Queen();
    q.Egg_Timer = INT32_MIN;
    q.Live();
    EXPECT_EQ(q.Egg_Timer, INT32_MAX);
}

TEST_F(Queen_Update, NeverChangesTheWorkerCounts) {
    TQueen_Ant& q = Make_Queen();
    Add_Wood(210, 195);
    Add_Egg(210, 195);
    // Taken after the items are added, because Add_Wood itself raises Free_Woods.
    const int32_t live = Hill->Live_Ants, carried = Hill->Carried_Woods, free = Hill->Free_Woods;
    for (int t = 0; t < 200; ++t) {
        q.Live();
        // Item findings are coded from 10 for eggs and from 100 for woods, so a value up to
        // sense_well means that she saw no item.
        ASSERT_LE(q.Sense(), sense_well);
    }
    EXPECT_EQ(Hill->Live_Ants, live);
    EXPECT_EQ(Hill->Carried_Woods, carried);
    EXPECT_EQ(Hill->Free_Woods, free);
}

// ---------------------------------------------------------------- picking

struct Hit_Case {
    const char* name;
    int dx, dy;
    bool hit;
};

class Picking : public World_Fixture, public ::testing::WithParamInterface<Hit_Case> {
  protected:
    void SetUp() override {
        World_Fixture::SetUp();
        Empty_Field();
    }
};

// The reach is tested on each axis separately, so the area is a square: the corner case (29, -29)
// is about 41 pixels away and still hits.
TEST_P(Picking, BoxReachesTwentyNinePixels) {
    const Hit_Case c = GetParam();
    Add_Worker(300.4, 299.5); // rounds to (300, 300)
    Hill->Select_Control(300 + c.dx, 300 + c.dy);
    EXPECT_EQ(Hill->Selected_Ant, c.hit ? 0 : -1);
    EXPECT_EQ(Array_Ants[0]->Mode, c.hit ? mode_held : mode_free);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, Picking,
    ::testing::Values(Hit_Case{"right29", 29, 0, true}, Hit_Case{"right30", 30, 0, false},
                      Hit_Case{"left29", -29, 0, true}, Hit_Case{"left30", -30, 0, false},
                      Hit_Case{"down29", 0, 29, true}, Hit_Case{"down30", 0, 30, false},
                      Hit_Case{"up29", 0, -29, true}, Hit_Case{"up30", 0, -30, false},
                      Hit_Case{"corner", 29, -29, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The workers stand 100 pixels apart, well beyond the 29-pixel reach, so a click at X(i) can hit
// just worker i until a test moves one.
class Selection : public World_Fixture {
  protected:
    void SetUp() override {
        World_Fixture::SetUp();
        Empty_Field();
        for (int i = 0; i < 6; ++i)
            Add_Worker(100 + 100 * i, 300);
    }
    TTolvek& Worker(int i) { return *Array_Ants[i]; }
    static int X(int i) { return 100 + 100 * i; }
};

// The click at 305 is 5 pixels from both workers, at 300 and 310, so the index decides, and a Life
// of 0 does not rule worker 2 out.
TEST_F(Selection, LowerIndexWinsAndDeadWorkersCount) {
    Worker(3).Pos_x = X(2) + 10;
    Worker(2).Life = 0;
    Hill->Select_Monitor(X(2) + 5, 300);
    EXPECT_EQ(Hill->Selected_Ant, 2);
    EXPECT_EQ(Worker(2).Mode, mode_monitored);
    EXPECT_EQ(Worker(3).Mode, mode_free);
}

TEST_F(Selection, EmptyGroundReleasesTheSelection) {
    Hill->Select_Control(X(4), 300);
    EXPECT_EQ(Worker(4).Mode, mode_held);
    Hill->Select_Control(50, 600);
    EXPECT_EQ(Worker(4).Mode, mode_free);
    EXPECT_EQ(Hill->Selected_Ant, -1);
}

TEST_F(Selection, MonitoringAnotherReleasesTheHeldOne) {
    Hill->Select_Control(X(4), 300);
    Hill->Select_Monitor(X(2), 300);
    EXPECT_EQ(Worker(4).Mode, mode_free);
    EXPECT_EQ(Worker(2).Mode, mode_monitored);
    EXPECT_EQ(Hill->Selected_Ant, 2);
}

// The old selection has to be released before the new mode is set. In the other order the same
// worker would end up free while Selected_Ant still named it.
TEST_F(Selection, ClickingTheSelectedOneAgainKeepsIt) {
    Hill->Select_Control(X(1), 300);
    Hill->Select_Control(X(1), 300);
    EXPECT_EQ(Worker(1).Mode, mode_held);
    EXPECT_EQ(Hill->Selected_Ant, 1);
}

// The second click sets mode_free, not the mode from before the stop, and neither click changes
// the selection. A click on empty ground changes nothing here, whereas Select_Control would
// release the selection.
TEST_F(Selection, ToggleStopStopsAnyModeAndFreesOnTheSecondClick) {
    for (uint8_t mode : {mode_held, mode_monitored, mode_to_target}) {
        Worker(1).Mode = mode;
        Hill->Selected_Ant = 1;
        Hill->Toggle_Stop(X(1), 300);
        EXPECT_EQ(Worker(1).Mode, mode_stopped);
        Hill->Toggle_Stop(X(1), 300);
        EXPECT_EQ(Worker(1).Mode, mode_free);
        EXPECT_EQ(Hill->Selected_Ant, 1);
    }
    Hill->Toggle_Stop(50, 600); // nothing there
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Worker(i).Mode, mode_free);
}

// Release must also undo a stop, or worker 1 would stay stopped after losing the selection.
TEST_F(Selection, ReleasingFreesAStoppedSelection) {
    Hill->Select_Control(X(1), 300);
    Hill->Toggle_Stop(X(1), 300);
    Hill->Select_Monitor(X(5), 300);
    EXPECT_EQ(Worker(1).Mode, mode_free);
}
} // namespace
