// Stepping, bouncing and the steering operations.
#include <vector>

#include "tests/world_fixture.h"
#include "world/correct_trig.h"
#include "world/numeric.h"

namespace {
// One call of Move: where the ant starts and faces, and what it must hold afterwards.
struct Move_Case {
    const char* name;
    double x, y, direction;
    double want_x, want_y, want_direction;
};

class Movement : public World_Fixture, public ::testing::WithParamInterface<Move_Case> {};

// A step is 4 pixels. One that would reach an edge is not taken: the ant stays where it is and
// only its heading is mirrored, to pi minus the heading at the sides and to its negative at top
// and bottom. The limits themselves count as reached: from x = 780 a step would end on 784, so the
// ant turns, and from x = 10 it would end on 6.
TEST_P(Movement, StepsAndBounces) {
    const Move_Case c = GetParam();
    TTolvek& ant = Add_Worker(c.x, c.y, c.direction);
    ant.Move();
    EXPECT_NEAR(ant.Pos_x, c.want_x, 1e-9) << c.name;
    EXPECT_NEAR(ant.Pos_y, c.want_y, 1e-9) << c.name;
    EXPECT_NEAR(ant.Direction, c.want_direction, 1e-12) << c.name;
}

const double pi = static_cast<double>(Pi);

INSTANTIATE_TEST_SUITE_P(
    Bounces, Movement,
    ::testing::Values(Move_Case{"right edge", 782, 300, 0, 782, 300, pi},
                      Move_Case{"left edge", 8, 300, pi, 8, 300, 0},
                      Move_Case{"exactly 784", 780, 300, 0, 780, 300, pi},
                      Move_Case{"exactly 6", 10, 300, pi, 10, 300, 0},
                      Move_Case{"bottom edge", 300, 620, pi / 2, 300, 620, -pi / 2},
                      Move_Case{"exactly 624", 300, 620, pi / 2, 300, 620, -pi / 2},
                      Move_Case{"top edge exactly 6", 300, 10, -pi / 2, 300, 10, pi / 2},
                      Move_Case{"free step", 300, 300, 0, 304, 300, 0}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so "exactly
        // 784" becomes "exactly_784". The cast matters because isalnum is undefined for negative
        // char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The first Move only turns the ant, still at 782; the second takes the 4 pixels back to 778. An
// ant that turned again instead would be stuck at the edge.
TEST_F(World_Fixture, AfterTheRightBounceTheNextStepGoesBack) {
    Empty_Field();
    TTolvek& ant = Add_Worker(782, 300, 0);
    ant.Move();
    ant.Move();
    EXPECT_NEAR(ant.Pos_x, 778, 1e-9);
}

// The expected heading is kept in long double and narrowed once in the test, since the comparison
// is exact.
struct Heading_Case {
    int32_t px, py;
    long double want;
};

class Heading_Rule : public World_Fixture, public ::testing::WithParamInterface<Heading_Case> {};

TEST_P(Heading_Rule, TurnsTowardsThePoint) {
    const Heading_Case c = GetParam();
    // No case expects 7.0, so a heading that Go_To left alone would fail.
    TTolvek& ant = Add_Worker(100, 100, 7.0);
    ant.Go_To(c.px, c.py);
    EXPECT_EQ(ant.Direction, static_cast<double>(c.want));
    // Go_To only aims: it sets heading, mode and target, and the position must not change.
    EXPECT_EQ(ant.Pos_x, 100);
    EXPECT_EQ(ant.Pos_y, 100);
    EXPECT_EQ(ant.Mode, mode_to_target);
    EXPECT_EQ(ant.Target_x, c.px);
    EXPECT_EQ(ant.Target_y, c.py);
}

// The y axis points down, so a point below is at Pi / 2. Points to the left get Pi added to the
// arctangent and are not brought back into a range: (0, 0) gives 5/4 Pi, not -3/4 Pi.
INSTANTIATE_TEST_SUITE_P(FromHundredHundred, Heading_Rule,
                         ::testing::Values(Heading_Case{200, 100, 0.0L}, Heading_Case{0, 100, Pi},
                                           Heading_Case{200, 200, atanl(1.0L)},
                                           Heading_Case{0, 0, atanl(1.0L) + Pi},
                                           Heading_Case{200, 0, atanl(-1.0L)},
                                           Heading_Case{100, 0, -Pi / 2},
                                           Heading_Case{100, 200, Pi / 2}));

// Both coordinates round to 100, so the offset is zero and no direction can be derived from it.
TEST_F(World_Fixture, HeadingRuleLeavesTheHeadingWhenThePointIsUnderTheAnt) {
    TTolvek& ant = Add_Worker(100.4, 99.6, 1.25);
    ant.Go_To(100, 100);
    EXPECT_EQ(ant.Direction, 1.25);
}

// Turns in a row, each from where the ant stands with the heading it has, against the rule
// worked out afresh: a heading remembered from an earlier turn must never leak into another.
struct Turn {
    double x, y, heading; // where the ant stands and faces before the turn
    int32_t px, py;       // the point it turns towards
};

struct Turn_Sequence {
    const char* name;
    std::vector<Turn> turns;
};

class Heading_Rule_In_A_Row : public World_Fixture,
                              public ::testing::WithParamInterface<Turn_Sequence> {};

TEST_P(Heading_Rule_In_A_Row, EachTurnIsTheRuleForItsOwnOffset) {
    // One ant serves the whole sequence, so whatever it remembers from one turn is there for the
    // next.
    TTolvek& ant = Add_Worker(0, 0, 0);
    int turn = 0;
    for (const Turn& t : GetParam().turns) {
        ant.Pos_x = t.x;
        ant.Pos_y = t.y;
        ant.Direction = t.heading;
        // The offset is ant minus point, on the rounded position, so a positive dx means the point
        // lies to the left. From (100, 100) to (300, 250) it is -200, -150 and the heading is the
        // arctangent of 0.75.
        const int32_t dx = Round_Int(t.x) - t.px, dy = Round_Int(t.y) - t.py;
        double want = t.heading;
        // The cast keeps the quotient from being an integer division. With dx zero there is no
        // quotient, and the sign of dy decides between up and down.
        if (dx > 0)
            want = Stored(Atan(static_cast<real>(dy) / dx) + Pi);
        else if (dx < 0)
            want = Stored(Atan(static_cast<real>(dy) / dx));
        else if (dy != 0)
            want = Stored(dy > 0 ? -Pi / 2 : Pi / 2);
        ant.Go_To(t.px, t.py);
        EXPECT_EQ(ant.Direction, want) << "turn " << turn;
        ++turn;
    }
}

// Each sequence changes one thing that a remembered heading could wrongly ignore. Negated offsets
// (-30, -10 and 30, 10) share the quotient 1/3 yet differ by Pi in heading. In the last sequence
// the first two positions round to (100, 100), while 100.6 rounds to 101 and makes dx -199, so its
// heading must differ.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Heading_Rule_In_A_Row,
    ::testing::Values(
        Turn_Sequence{"same_point_twice_turned_away_between",
                      {{100, 100, 0, 300, 250}, {100, 100, 5.0, 300, 250}}},
        Turn_Sequence{"same_point_after_a_step",
                      {{100, 100, 0, 300, 250}, {104, 100, 0, 300, 250}}},
        Turn_Sequence{"same_dx_other_dy", {{100, 100, 0, 300, 250}, {100, 100, 0, 300, 251}}},
        Turn_Sequence{"same_dy_other_dx", {{100, 100, 0, 300, 250}, {100, 100, 0, 301, 250}}},
        Turn_Sequence{"offsets_swapped", {{100, 100, 0, 130, 110}, {100, 100, 0, 110, 130}}},
        Turn_Sequence{"offsets_negated", {{100, 100, 0, 130, 110}, {100, 100, 0, 70, 90}}},
        // The same offset from elsewhere is the same heading.
        Turn_Sequence{"same_offset_elsewhere",
                      {{100, 100, 0, 130, 110}, {400, 300, 2.0, 430, 310}}},
        // Under the ant the heading stays, whatever was remembered or before anything was.
        Turn_Sequence{"point_under_the_ant_first", {{100, 100, 1.25, 100, 100}}},
        Turn_Sequence{
            "point_under_the_ant_after_a_turn",
            {{100, 100, 0, 300, 250}, {300, 250, 1.5, 300, 250}, {100, 100, 0.5, 300, 250}}},
        Turn_Sequence{"straight_up_and_down",
                      {{100, 100, 0, 100, 300},
                       {100, 100, 1.0, 100, 300},
                       {100, 100, 1.0, 100, 0},
                       {100, 100, 1.0, 100, 300}}},
        // Rounded positions that give the same offset.
        Turn_Sequence{"fractions_of_a_pixel",
                      {{100.4, 99.6, 0, 300, 250},
                       {99.6, 100.4, 3.0, 300, 250},
                       {100.6, 100, 3.0, 300, 250}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(World_Fixture, HomeAndWellAimAtHillCentreAndWellCorner) {
    Empty_Field();
    Hill->Well_x = 320;
    Hill->Well_y = 100;
    TTolvek& ant = Add_Worker(500, 320, 0);
    // The exact heading Pi needs the hill's centre on the ant's own row, y = 320.
    ant.Head_Home();
    EXPECT_EQ(ant.Direction, static_cast<double>(Pi));
    ant.Pos_x = 320;
    ant.Pos_y = 300;
    // Straight up comes out only if the target's x is Well_x itself; aiming at the well's middle
    // would tilt the heading.
    ant.Head_To_Well();
    EXPECT_EQ(ant.Direction, static_cast<double>(-Pi / 2));
}

// Find_Wood: reach, ties, state and age.
class Item_Search : public World_Fixture {
  protected:
    // Heading 2.0 and walk length 77 are marks that show whether a search changed the ant. Life 50
    // is low enough for it to look at all.
    TTolvek& Searcher() {
        Empty_Field();
        TTolvek& ant = Add_Worker(300, 300, 2.0);
        ant.Life = 50;
        ant.Walk_Length = 77;
        return ant;
    }
};

TEST_F(Item_Search, NinetyNinePixelsIsInReachAndHundredIsNot) {
    TTolvek& ant = Searcher();
    Add_Wood(400, 300); // 100 px
    // Both woods lie to the right, so it is the unchanged marks here that show the first was out
    // of reach.
    ant.Find_Wood();
    EXPECT_EQ(ant.Direction, 2.0);
    EXPECT_EQ(ant.Walk_Length, 77);
    Add_Wood(399, 300); // 99 px
    ant.Find_Wood();
    EXPECT_EQ(ant.Direction, 0.0);
    EXPECT_EQ(ant.Walk_Length, 3);
}

// The wood on the right is added first and has the lower index, so a tie resolved the other way
// would give Pi.
TEST_F(Item_Search, EqualDistancesKeepTheLowerIndex) {
    TTolvek& ant = Searcher();
    Add_Wood(340, 300); // 40 px to the right
    Add_Wood(260, 300); // 40 px to the left
    ant.Find_Wood();
    EXPECT_EQ(ant.Direction, 0.0);
    EXPECT_EQ(ant.Walk_Length, 1);
}

// The carried and gone woods are nearer but on the right, so heading Pi can come only from the
// lying one.
TEST_F(Item_Search, OnlyLyingItemsAreChosen) {
    TTolvek& ant = Searcher();
    Add_Wood(310, 300, state_carried);
    Add_Wood(320, 300, state_gone);
    Add_Wood(250, 300);
    ant.Find_Wood();
    EXPECT_EQ(ant.Direction, static_cast<double>(Pi));
}

TEST_F(Item_Search, YoungWorkersDoNotLook) {
    TTolvek& ant = Searcher();
    Add_Egg(350, 300);
    // Life is higher in younger ants: at 90 the search does nothing, at 89 the same egg is found.
    ant.Life = 90;
    ant.Find_Egg();
    EXPECT_EQ(ant.Direction, 2.0);
    ant.Life = 89;
    ant.Find_Egg();
    EXPECT_EQ(ant.Direction, 0.0);
}
} // namespace
