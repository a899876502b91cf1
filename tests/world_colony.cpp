// Start and the tick, including commands that arrive through the message
// pump in the middle of a tick, and settings that survive any Start.
#include <fstream>
#include <sstream>
#include <tuple>

#include "host_qt/settings_file.h"
#include "tests/temp_folder.h"
#include "tests/world_fixture.h"
#include "world/colony.h"
#include "world/invariants.h"

namespace {
// Ticks a freshly started colony and checks the globals it lives in. A lambda in
// Ui_Hooks.Pump_Messages counts the steps of a tick or, at a chosen call, starts, abandons or
// ticks the colony from inside it. Tick_Colony must return false when the run it was stepping has
// been replaced or abandoned, and true otherwise. The last test uses World_Fixture directly, since
// it loads its own settings before the start.
class Colony : public World_Fixture {
  protected:
    void SetUp() override {
        World_Fixture::SetUp();
        Default_Settings();
        Start_Colony();
    }
};

TEST_F(Colony, EveryLivingWorkerAndTheQueenStepOncePerTick) {
    Array_Ants[4]->Life = 0;
    --Hill->Live_Ants;
    std::vector<double> before;
    for (const auto& a : Array_Ants)
        before.push_back(a->Pos_x + a->Pos_y);
    // Each step either moves the queen or turns her on the spot.
    const auto queen_pose = [] { return std::tuple(Queen->Pos_x, Queen->Pos_y, Queen->Direction); };
    const auto queen_before = queen_pose();
    int pumped = 0;
    Ui_Hooks.Pump_Messages = [&] { ++pumped; };
    ASSERT_TRUE(Tick_Colony());
    EXPECT_EQ(pumped, Hill->Ant_Count - 1 + 1); // every living worker and the queen
    EXPECT_EQ(Array_Ants[4]->Pos_x + Array_Ants[4]->Pos_y, before[4]);
    EXPECT_NE(queen_pose(), queen_before);
}

TEST_F(Colony, StartInsideTheTickEndsItAndReleasesTheOldRun) {
    std::weak_ptr<TTolvek> old_first = Array_Ants[0];
    std::weak_ptr<TQueen_Ant> old_queen = Queen;
    int calls = 0;
    Hill->Num_Ants = 3; // the new run is smaller: nothing may reach past its arrays
    Hill->Num_Woods = 10;
    Ui_Hooks.Pump_Messages = [&] {
        // The second pump comes while workers are still waiting for their step; calls staying at 2
        // shows that the old pass went no further.
        if (++calls == 2) Start_Colony();
    };
    EXPECT_FALSE(Tick_Colony());
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(old_first.expired());
    EXPECT_TRUE(old_queen.expired());
    EXPECT_EQ(Array_Ants.size(), 3u);
    EXPECT_EQ(Check_World_Invariants(), "");
    Ui_Hooks = {};
    for (int t = 0; t < 200; ++t)
        ASSERT_TRUE(Tick_Colony());
    EXPECT_EQ(Check_World_Invariants(), "");
}

TEST_F(Colony, StartFromTheQueensPumpEndsTheTickToo) {
    const size_t workers = Array_Ants.size();
    int calls = 0;
    Ui_Hooks.Pump_Messages = [&] {
        // The workers pump before the queen, so with 10 workers call 11 is hers. No worker is left
        // to skip then, yet the tick must still report false.
        if (++calls == int(workers) + 1) Start_Colony();
    };
    EXPECT_FALSE(Tick_Colony());
    EXPECT_EQ(Check_World_Invariants(), "");
}

TEST_F(Colony, ExitInsideTheTickEndsIt) {
    int calls = 0;
    Ui_Hooks.Pump_Messages = [&] {
        if (++calls == 5) Abandon_Run();
    };
    EXPECT_FALSE(Tick_Colony());
    EXPECT_EQ(calls, 5);
}

TEST_F(Colony, NestedTicksFromAModalLoopLetTheOuterTickGoOn) {
    int depth = 0, nested = 0;
    Ui_Hooks.Pump_Messages = [&] {
        // Nested ticks call this hook too: depth keeps the first of them from recursing while
        // nested is still 0, and nested keeps later pumps of the outer tick from starting three
        // more.
        if (depth == 0 && nested == 0) {
            ++depth;
            for (int i = 0; i < 3; ++i)
                nested += Tick_Colony();
            --depth;
        }
    };
    EXPECT_TRUE(Tick_Colony());
    EXPECT_EQ(nested, 3);
    EXPECT_EQ(Check_World_Invariants(), "");
}

TEST_F(Colony, HatchedWorkersJoinFromTheNextTick) {
    // A delivery inside the pass may append a worker; the pass keeps its count.
    for (int t = 0; t < 3000; ++t) {
        const int32_t n = Hill->Ant_Count;
        int updated = 0;
        Ui_Hooks.Pump_Messages = [&] { ++updated; };
        ASSERT_TRUE(Tick_Colony());
        // With 10 workers before the tick at most 11 pumps may come, the queen's included;
        // stepping a worker hatched in this same tick could make it 12.
        ASSERT_LE(updated, n + 1);
    }
    EXPECT_EQ(Check_World_Invariants(), "");
}

TEST_F(World_Fixture, ExtremeSettingsRoundTripThroughAStart) {
    const Temp_Folder folder;
    const std::string path = folder.Path() + "extreme.ini";
    const std::string text =
        "[Options]\nnum_tolvek=-7\nnum_vetvicek=3000000\nnum_vet_v_velbor=0x7FFFFFFF\n"
        "num_eggs=500\nroz_velbor=-1\npositon_ant_hill_x=50\npositon_ant_hill_y=9999\n";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the load opens the file.
    std::ofstream(path) << text;
    Hill->Settings_File = path;
    Load_Settings_File(*Hill);
    EXPECT_EQ(Hill->Num_Hill_Woods, 2147483647);
    EXPECT_EQ(Hill->Hill_Pos_x, 50);
    Start_Colony();
    for (int t = 0; t < 20; ++t)
        ASSERT_TRUE(Tick_Colony());
    EXPECT_EQ(Check_World_Invariants(), "");
    // Saved after the start and 20 ticks, so a setting limited for the run and written back to
    // Hill would show in the text below.
    ASSERT_TRUE(Save_Settings_File(*Hill));
    std::stringstream saved;
    saved << std::ifstream(path).rdbuf();
    EXPECT_EQ(saved.str(),
              "[Options]\nnum_tolvek=-7\nnum_vetvicek=3000000\nnum_vet_v_velbor=2147483647\n"
              "num_eggs=500\nroz_velbor=-1\npositon_ant_hill_x=50\npositon_ant_hill_y=9999\n");
}
} // namespace
