// What an ant sees ahead and in which order the findings win.
#include "tests/world_fixture.h"
#include "world/numeric.h"

namespace {
// Checks which single finding Sense reports when several things lie under an ant's three probes.
// Looker empties the field and places an ant with known probe positions; the tests then put
// ground, items, hill, well or target there and compare the returned code. The well comes before
// items, items come before hill and grass, and stone yields to grass and hill. What the ant
// carries, its Carrier value and its Mode decide which findings count for it.
class Sensing : public World_Fixture {
  protected:
    // A worker at (200, 200) facing +x: probes at (216, 200), (206, 194), (206, 206).
    TTolvek& Looker(uint8_t carrier = 1) {
        Empty_Field();
        TTolvek& ant = Add_Worker(200, 200, 0);
        ant.Carrier = carrier;
        ant.Carried = 0;
        ant.Mode = mode_free;
        return ant;
    }
    // Integer division picks the cell, column first: (206, 184) is Grid[6][5].
    void Mark(int32_t x, int32_t y, uint8_t code) { Hill->Grid[x / 32][y / 32] = code; }
};

// Index 0 is the forward probe, 1 the left and 2 the right. Since y grows downwards, left has the
// smaller y when facing +x.
TEST_F(Sensing, ProbePlaces) {
    TTolvek& ant = Looker();
    const TAnt::TProbes p = ant.Probes();
    EXPECT_EQ(p.x[0], 216);
    EXPECT_EQ(p.y[0], 200);
    EXPECT_EQ(p.x[1], 206);
    EXPECT_EQ(p.y[1], 194);
    EXPECT_EQ(p.x[2], 206);
    EXPECT_EQ(p.y[2], 206);
}

TEST_F(Sensing, NothingAhead) {
    EXPECT_EQ(Looker().Sense(), sense_none);
}

// Stone is under probes 0 and 1 and grass just under probe 2, so the answer goes by kind and not
// by the first probe that finds something.
TEST_F(Sensing, GrassWinsOverStone) {
    TTolvek& ant = Looker();
    ant.Pos_y = 190; // left probe (206, 184) in row 5, right (206, 196) in row 6
    Mark(206, 184, cell_stone);
    Mark(206, 196, cell_grass);
    EXPECT_EQ(ant.Sense(), sense_grass);
}

// After the turn the side probes at x = 194 still fall in the marked cell [6][6], so stone remains
// the finding once the hill is out of reach.
TEST_F(Sensing, HillWinsOverStoneButOnlyForTheForwardProbe) {
    TTolvek& ant = Looker();
    Hill->Cur_Hill_x = 230;
    Hill->Cur_Hill_y = 200;
    Hill->Cur_Hill_Size = 40; // half 20: forward probe 14 px away is inside
    Mark(206, 194, cell_stone);
    EXPECT_EQ(ant.Sense(), sense_hill);
    ant.Direction = static_cast<double>(Pi); // forward probe now 44 px away
    EXPECT_EQ(ant.Sense(), sense_stone);
}

// The code for a wood is 100 plus its index. With Carried set to 101 the hands are full, items are
// ignored and the hill shows through.
TEST_F(Sensing, ItemsBeatTheHillForAnEmptyHandedCarrierOfTheirKind) {
    TTolvek& ant = Looker(1);
    Hill->Cur_Hill_x = 230;
    Hill->Cur_Hill_y = 200;
    Hill->Cur_Hill_Size = 40;
    const int32_t w = Add_Wood(200, 190); // right... left probe (206, 194) lies on it
    EXPECT_EQ(ant.Sense(), 100 + w);
    ant.Carried = 101;
    EXPECT_EQ(ant.Sense(), sense_hill);
}

TEST_F(Sensing, EggOnGrassIsTheEggForAnEggCarrierAndGrassForAWoodCarrier) {
    TTolvek& ant = Looker(0);
    Mark(216, 200, cell_grass);
    const int32_t e = Add_Egg(210, 195);
    EXPECT_EQ(ant.Sense(), 10 + e);
    ant.Carrier = 3;
    EXPECT_EQ(ant.Sense(), sense_grass);
}

// Here the higher index wins, the reverse of Find_Wood and mouse picking. State is read at each
// call, so changing it needs no new Index_Items.
TEST_F(Sensing, HigherIndexWinsAndOnlyLyingItemsCount) {
    TTolvek& ant = Looker(0);
    Add_Egg(210, 186);                   // under the left probe
    const int32_t b = Add_Egg(210, 200); // under the forward probe
    EXPECT_EQ(ant.Sense(), 10 + b);
    Hill->Field_Eggs[b].State = state_carried;
    EXPECT_EQ(ant.Sense(), 10);
    Hill->Field_Eggs[0].State = state_gone;
    EXPECT_EQ(ant.Sense(), sense_none);
}

TEST_F(Sensing, ItemBoxIsFifteenPixelsWide) {
    TTolvek& ant = Looker(1);
    Add_Wood(206 - 15, 190); // side probes at x + 15: off
    EXPECT_EQ(ant.Sense(), sense_none);
    Hill->Woods[0].x = 206 - 14; // at x + 14: on
    // Moving an item by hand requires this call, because the lookup by position is built from the
    // coordinates.
    Hill->Index_Items();
    EXPECT_EQ(ant.Sense(), 100);
}

TEST_F(Sensing, WellEdgesAreOutsideTheWell) {
    TTolvek& ant = Looker();
    Hill->Well_x = 216;
    Hill->Well_y = 184; // forward probe (216, 200) on the left edge
    Mark(216, 200, cell_stone);
    Mark(Hill->Well_x, Hill->Well_y, cell_stone);
    EXPECT_EQ(ant.Sense(), sense_stone);
    Hill->Well_x = 215; // now one pixel inside
    EXPECT_EQ(ant.Sense(), sense_well);
}

TEST_F(Sensing, WellBeatsItems) {
    TTolvek& ant = Looker(1);
    Add_Wood(210, 195);
    Hill->Well_x = 200;
    Hill->Well_y = 190;
    EXPECT_EQ(ant.Sense(), sense_well);
}

// The target box leaves out its own edge: a probe at (216, 200) misses a target at the same point
// but finds one at (215, 199).
TEST_F(Sensing, TargetBoxOnlyWhenWalkingToATarget) {
    TTolvek& ant = Looker();
    ant.Target_x = 216;
    ant.Target_y = 200;
    ant.Mode = mode_to_target;
    EXPECT_EQ(ant.Sense(), sense_none); // probe exactly on the target point
    ant.Target_x = 215;
    ant.Target_y = 199;
    EXPECT_EQ(ant.Sense(), sense_target);
    ant.Mode = mode_monitored;
    EXPECT_EQ(ant.Sense(), sense_none);
}

// Looker is called for the emptied field; the queen stands at the same spot, so her probes match
// its layout.
TEST_F(Sensing, QueenNeverSeesItems) {
    Looker();
    Queen = std::make_shared<TQueen_Ant>();
    Queen->Pos_x = 200;
    Queen->Pos_y = 200;
    Queen->Direction = 0;
    Add_Wood(210, 195);
    Add_Egg(210, 195);
    for (uint8_t carrier : {0, 1}) {
        Queen->Carrier = carrier;
        EXPECT_EQ(Queen->Sense(), sense_none);
    }
}

// C++ division cuts towards zero, so -5 / 32 is column 0. Past the other edges, 800 / 32 = 25 and
// 640 / 32 = 20 must give an empty cell.
TEST_F(Sensing, ProbesLeftOfTheFieldReadColumnZeroAndPastTheEdgeReadEmpty) {
    TTolvek& ant = Looker();
    Mark(0, 200, cell_stone);
    ant.Pos_x = 11;
    ant.Direction = static_cast<double>(Pi); // forward probe at x = -5
    EXPECT_EQ(ant.Sense(), sense_stone);
    EXPECT_EQ(Hill->Cell_At(800, 100), cell_empty);
    EXPECT_EQ(Hill->Cell_At(100, 640), cell_empty);
}
} // namespace
