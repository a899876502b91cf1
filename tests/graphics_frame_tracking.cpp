// Drawing only what changed: every frame of a seeded run is, to the pixel, the frame of drawing
// the whole field anew, and the tiles handed to the window at each flip hold every pixel that
// changed since the previous flip.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ants/tolvek.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "host_qt/surface_image.h"
#include "tests/gui_app.h"
#include "world/colony.h"
#include "world/numeric.h"
#include "world/random.h"
#include "world/run_owner.h"
#include "world/ui_hooks.h"
#include "world/velbor.h"

namespace {
// What happens in the middle of a tick, from the window's message pump, as a user's commands do.
enum TAct {
    act_scanning_off,
    act_scanning_on,
    act_stop,     // toggles Stop on the worker at (x, y)
    act_control,  // takes the worker at (x, y) under control
    act_go_to,    // sends the controlled worker to (x, y)
    act_monitor,  // watches the worker at (x, y); a place with no worker clears the selection
    act_start,    // a new Start
    act_resize,   // the drawing area becomes x by y pixels
    act_to_edges, // puts woods, eggs and workers on the field's edges and corners
};

struct TEvent {
    int Tick;
    TAct Act;
    // A place, or a size; x < 0 picks the place of the first living worker.
    int x = -1, y = -1;
};

struct TScenario {
    const char* Name;
    int Ants, Woods, Hill_Woods, Eggs, Size;
    int Ticks;
    std::vector<TEvent> Events;
    int Width = 800, Height = 640;
};

// 64-bit hash of a frame's pixels, two at a time.
uint64_t Frame_Hash(const QImage& image) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (uint64_t(image.width()) << 32 | uint64_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        int x = 0;
        for (; x + 2 <= image.width(); x += 2) {
            uint64_t two;
            std::memcpy(&two, line + 4 * x, 8);
            h = (h ^ two) * 0x100000001B3ull;
            h ^= h >> 29;
        }
        if (x < image.width()) h = (h ^ reinterpret_cast<const uint32_t*>(line)[x]) * 31;
    }
    return h;
}

// What a run saw besides its frames, so that a case shows it did what it claims to.
struct TSeen {
    int Flips = 0;
    int Layouts = 0;      // new layouts of the hill (Starts and growths)
    int Regrown = 0;      // woods that came back on the field
    int Monitored = 0;    // ticks with a watched worker
    int Scanning_Off = 0; // ticks drawn with Wood Scanning unchecked
    int Beyond_Field = 0; // ticks drawn on a buffer larger than the field
    int Whole = 0;        // flips that handed on the whole buffer
};

const TDXImageList& Sprites() {
    static const TDXImageList* list = [] {
        Ensure_Gui_App();
        auto* l = new TDXImageList;
        if (!l->Load_Catalogue()) std::abort();
        return l;
    }();
    return *list;
}

// Runs a scenario from a fixed seed and calls on_frame at every flip with the flip's number,
// the buffer and the frame before it; on_frame answers false to stop the run. Every item is drawn
// anew each tick when every_item is set; noted lists the kinds of drawing the buffer notes.
TSeen Run_Scenario(const TScenario& s, bool every_item, unsigned noted,
                   const std::function<bool(int, TDirectDrawSurface&)>& on_frame) {
    TAnt_Hill world;
    world.Num_Ants = s.Ants;
    world.Num_Woods = s.Woods;
    world.Num_Hill_Woods = s.Hill_Woods;
    world.Num_Eggs = s.Eggs;
    world.Hill_Size = s.Size;
    world.Hill_Pos_x = 400;
    world.Hill_Pos_y = 320;
    world.Draw_Every_Item = every_item;
    TDXDraw draw;
    draw.Set_Bounds(s.Width, s.Height);
    draw.Surface.Noted_Kinds = noted;

    bool scanning = true;
    int tick = 0, pumps = 0;
    auto place = [&](const TEvent& e, int& x, int& y) {
        x = e.x;
        y = e.y;
        if (x >= 0) return;
        for (const auto& ant : Array_Ants)
            if (ant && ant->Life > 0) {
                x = Round_Int(ant->Pos_x);
                y = Round_Int(ant->Pos_y);
                return;
            }
    };
    auto act = [&](const TEvent& e) {
        int x = 0, y = 0;
        switch (e.Act) {
        case act_scanning_off:
            scanning = false;
            break;
        case act_scanning_on:
            scanning = true;
            break;
        case act_stop:
            place(e, x, y), Hill->Toggle_Stop(x, y);
            break;
        case act_control:
            place(e, x, y), Hill->Select_Control(x, y);
            break;
        case act_monitor:
            place(e, x, y), Hill->Select_Monitor(x, y);
            break;
        case act_go_to:
            if (Hill->Selected_Ant >= 0 && Array_Ants[size_t(Hill->Selected_Ant)])
                Array_Ants[size_t(Hill->Selected_Ant)]->Go_To(e.x, e.y);
            break;
        case act_start:
            Start_Colony();
            break;
        case act_resize:
            draw.Set_Bounds(e.x, e.y);
            break;
        case act_to_edges: {
            const TPlace woods[] = {{-6, 100}, {793, 200}, {300, 633}, {795, 636}, {0, 0}};
            for (size_t i = 0; i < std::size(woods) && i < Hill->Woods.size(); ++i) {
                Hill->Woods[i].x = woods[i].x;
                Hill->Woods[i].y = woods[i].y;
            }
            const TPlace eggs[] = {{-12, 620}, {790, 2}};
            for (size_t i = 0; i < std::size(eggs) && i < Hill->Field_Eggs.size(); ++i) {
                Hill->Field_Eggs[i].x = eggs[i].x;
                Hill->Field_Eggs[i].y = eggs[i].y;
            }
            Hill->Index_Items();
            const TPlace ants[] = {{1, 1}, {799, 639}, {799, 320}, {400, 1}, {2, 500}};
            for (size_t i = 0; i < std::size(ants) && i < Array_Ants.size(); ++i) {
                Array_Ants[i]->Pos_x = ants[i].x;
                Array_Ants[i]->Pos_y = ants[i].y;
            }
            break;
        }
        }
    };

    TUi_Hooks hooks;
    hooks.Wood_Scanning = [&] { return scanning; };
    hooks.Pump_Messages = [&] {
        if (++pumps != 1) return;
        for (const TEvent& e : s.Events)
            if (e.Tick == tick) act(e);
    };
    auto counter = std::make_shared<uint64_t>(11);
    TReseed_Clock clock = [counter] { return static_cast<uint32_t>(*counter += 1000003u); };
    TRun_Owner owner(TRun_Owner::TParts{&world, &draw, const_cast<TDXImageList*>(&Sprites()), hooks,
                                        std::move(clock)});
    Rand_Seed = 0;
    Start_Colony();

    TSeen seen;
    bool go_on = true;
    draw.On_Flip = [&] {
        ++seen.Flips;
        seen.Monitored += Hill->Selected_Ant >= 0;
        seen.Scanning_Off += !scanning;
        seen.Beyond_Field += draw.Surface.Width() > Field_Width;
        seen.Whole += draw.Surface.Changed().All_Marked();
        go_on = on_frame(seen.Flips, draw.Surface);
    };
    std::vector<uint8_t> wood_states;
    uint64_t layout = Hill->Hill_Layout;
    for (tick = 1; tick <= s.Ticks && go_on; ++tick) {
        wood_states.clear();
        for (const TItem& w : Hill->Woods)
            wood_states.push_back(w.State);
        pumps = 0;
        Tick_Colony();
        seen.Layouts += Hill->Hill_Layout != layout;
        layout = Hill->Hill_Layout;
        for (size_t i = 0; i < wood_states.size() && i < Hill->Woods.size(); ++i)
            seen.Regrown += wood_states[i] == state_gone && Hill->Woods[i].State == state_lying;
    }
    return seen;
}

// What comparing a run's frames with drawing everything found first; empty when nothing.
struct TComparison {
    // A frame that differs from the frame of drawing everything.
    std::string Frames;
    // A pixel that changed outside the tiles handed to the window.
    std::string Region;
};

// The first pixel of a frame that changed since the previous one outside the changed tiles.
std::string Outside_Changed(const QImage& previous, const QImage& now,
                            const TDirty_Tiles& changed) {
    if (changed.All_Marked()) return "";
    if (previous.size() != now.size()) return "a new size, but not all of it changed";
    const size_t bytes = size_t(now.width()) * 4;
    for (int y = 0; y < now.height(); ++y) {
        if (std::memcmp(previous.constScanLine(y), now.constScanLine(y), bytes) == 0) continue;
        const auto* a = reinterpret_cast<const uint32_t*>(previous.constScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(now.constScanLine(y));
        for (int x = 0; x < now.width(); ++x)
            if (a[x] != b[x] &&
                !changed.Marked(x / TDirty_Tiles::Tile_Size, y / TDirty_Tiles::Tile_Size))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) +
                       " changed outside the region handed to the window";
    }
    return "";
}

// Compares each frame with the one drawn anew, and what changed with the region handed on.
TComparison Compare_Frames(const TScenario& s, unsigned noted, TSeen* seen_out = nullptr) {
    std::vector<uint64_t> reference;
    Run_Scenario(s, true, ~0u, [&](int, TDirectDrawSurface& surface) {
        reference.push_back(Frame_Hash(Surface_Image(surface)));
        return true;
    });
    TComparison found;
    QImage previous, wrong;
    int wrong_flip = 0;
    const TSeen seen = Run_Scenario(s, false, noted, [&](int flip, TDirectDrawSurface& surface) {
        const QImage now = Surface_Image(surface);
        if (size_t(flip) > reference.size() || Frame_Hash(now) != reference[size_t(flip) - 1]) {
            wrong = now.copy();
            wrong_flip = flip;
            return false;
        }
        if (found.Region.empty()) {
            const std::string outside = Outside_Changed(previous, now, surface.Changed());
            if (!outside.empty()) found.Region = "flip " + std::to_string(flip) + ": " + outside;
        }
        previous = now.copy();
        return true;
    });
    if (seen_out) *seen_out = seen;
    if (wrong_flip == 0) {
        if (size_t(seen.Flips) != reference.size())
            found.Frames = std::to_string(seen.Flips) + " flips, " +
                           std::to_string(reference.size()) + " drawing everything";
        return found;
    }
    // Where the frames part: the reference frame of that flip, drawn again.
    QImage expected;
    Run_Scenario(s, true, ~0u, [&](int flip, TDirectDrawSurface& surface) {
        if (flip < wrong_flip) return true;
        expected = Surface_Image(surface).copy();
        return false;
    });
    found.Frames = "flip " + std::to_string(wrong_flip) + ": ";
    if (expected.size() != wrong.size()) {
        found.Frames += "sizes differ";
        return found;
    }
    int count = 0, fx = -1, fy = -1;
    for (int y = 0; y < wrong.height(); ++y)
        for (int x = 0; x < wrong.width(); ++x)
            if (wrong.pixel(x, y) != expected.pixel(x, y) && count++ == 0) fx = x, fy = y;
    found.Frames += std::to_string(count) +
                    " pixels differ from drawing everything, the first at " + std::to_string(fx) +
                    "," + std::to_string(fy);
    return found;
}

const TScenario& Scenario(const std::string& name);

// Every case names what it must have seen, so that it cannot pass without doing it.
struct TFrame_Case {
    const char* Scenario;
    std::function<void(const TSeen&)> Saw;
    bool Partial = true;
};

class Frame_Tracking : public ::testing::TestWithParam<TFrame_Case> {
  protected:
    void SetUp() override { Ensure_Gui_App(); }
};

TEST_P(Frame_Tracking, EveryFrameIsTheFrameOfDrawingEverything) {
    TSeen seen;
    const TComparison found = Compare_Frames(Scenario(GetParam().Scenario), ~0u, &seen);
    EXPECT_EQ(found.Frames, "");
    EXPECT_EQ(found.Region, "");
    GetParam().Saw(seen);
    // Most frames hand on only what changed, unless most of the field changes at every tick.
    if (GetParam().Partial) {
        EXPECT_LT(seen.Whole * 10, seen.Flips);
    }
}

const std::vector<TScenario>& Scenarios() {
    static const std::vector<TScenario> all = {
        {"default", 30, 70, 50, 5, 100, 3000, {}},
        {"crowded", 99, 70, 50, 9, 99, 3000, {}},
        {"workers_1000",
         1000,
         1000,
         50,
         5,
         100,
         400,
         {{150, act_scanning_off}, {250, act_scanning_on}}},
        {"scanning_toggled",
         30,
         70,
         50,
         5,
         100,
         1500,
         {{200, act_scanning_off},
          {260, act_scanning_on},
          {261, act_scanning_off},
          {600, act_scanning_on}}},
        {"stop_control_monitor",
         40,
         70,
         50,
         9,
         100,
         2000,
         {{100, act_stop},
          {160, act_stop},
          {200, act_control},
          {230, act_go_to, 120, 90},
          {400, act_go_to, 700, 560},
          {600, act_monitor},
          {900, act_monitor, -500, -500},
          {950, act_monitor},
          {1000, act_control},
          {1100, act_monitor, -500, -500},
          {1200, act_stop},
          {1500, act_stop}}},
        // Close to the hill's first growth, which rebuilds the layer; woods regrow all along.
        {"hill_grows", 60, 200, 99, 9, 100, 3000, {}},
        {"edges_and_start",
         30,
         70,
         50,
         5,
         100,
         2000,
         {{50, act_to_edges},
          {51, act_monitor, 1, 1},
          {120, act_monitor, 799, 639},
          {300, act_to_edges},
          {301, act_control, 799, 320},
          {700, act_start},
          {701, act_to_edges},
          {702, act_monitor, 400, 1},
          {1300, act_start}}},
        // A drawing area larger than the field shows the fill colour beyond it; it is resized
        // in the middle of ticks, also smaller than the field.
        {"area_beyond_field",
         30,
         70,
         50,
         5,
         100,
         2000,
         {{40, act_to_edges},
          {41, act_monitor, 799, 639},
          {400, act_resize, 1000, 700},
          {401, act_to_edges},
          {402, act_monitor, 799, 320},
          {900, act_resize, 640, 480},
          {1200, act_resize, 900, 760}},
         900,
         760},
    };
    return all;
}

const TScenario& Scenario(const std::string& name) {
    for (const TScenario& s : Scenarios())
        if (name == s.Name) return s;
    std::abort();
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, Frame_Tracking,
    ::testing::Values(
        TFrame_Case{"default", [](const TSeen& s) { EXPECT_GT(s.Flips, 2900); }},
        TFrame_Case{"crowded", [](const TSeen& s) { EXPECT_GT(s.Flips, 2900); }},
        TFrame_Case{"workers_1000", [](const TSeen& s) { EXPECT_GT(s.Scanning_Off, 50); }, false},
        TFrame_Case{"scanning_toggled", [](const TSeen& s) { EXPECT_GT(s.Scanning_Off, 300); }},
        TFrame_Case{"stop_control_monitor", [](const TSeen& s) { EXPECT_GT(s.Monitored, 300); }},
        TFrame_Case{"hill_grows",
                    [](const TSeen& s) {
                        EXPECT_GE(s.Layouts, 1) << "no growth";
                        EXPECT_GT(s.Regrown, 0);
                    }},
        TFrame_Case{"edges_and_start",
                    [](const TSeen& s) {
                        EXPECT_GE(s.Layouts, 2);
                        EXPECT_GT(s.Monitored, 100);
                    }},
        TFrame_Case{"area_beyond_field", [](const TSeen& s) { EXPECT_GT(s.Beyond_Field, 1000); }}),
    [](const auto& info) { return std::string(info.param.Scenario); });

// A tracker that forgets a kind of drawing leaves it behind on later frames, and the comparison
// sees it: the cases above cannot pass for want of looking.
struct TBroken_Case {
    const char* Name;
    unsigned Forgotten;
    const char* Scenario;
    // Whether the changed pixels are also seen outside the region handed to the window before
    // a frame goes wrong.
    bool Region_Too;
};

class Broken_Tracker : public ::testing::TestWithParam<TBroken_Case> {
  protected:
    void SetUp() override { Ensure_Gui_App(); }
};

TEST_P(Broken_Tracker, MakesTheFramesDiffer) {
    const TComparison found = Compare_Frames(Scenario(GetParam().Scenario), ~GetParam().Forgotten);
    EXPECT_NE(found.Frames, "");
    if (GetParam().Region_Too) {
        EXPECT_NE(found.Region, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Broken_Tracker,
    ::testing::Values(TBroken_Case{"scanning_lines", draw_line, "scanning_toggled", false},
                      TBroken_Case{"monitor_texts", draw_text, "stop_control_monitor", true},
                      TBroken_Case{"item_changes", draw_item, "default", false},
                      TBroken_Case{"sprites", draw_sprite, "default", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The frames themselves, fixed to the bit: a change to the drawing that is not meant to change
// the picture keeps these hashes, and one that is shows here, for the new hashes to be reviewed.
// Runs without monitor texts, whose glyphs come from the system's fonts.
struct TGolden_Case {
    const char* Scenario;
    uint64_t Hash; // of every frame's hash in turn
};

class Golden_Frames : public ::testing::TestWithParam<TGolden_Case> {
  protected:
    void SetUp() override { Ensure_Gui_App(); }
};

TEST_P(Golden_Frames, EveryFrameIsAsItWas) {
    uint64_t h = 0;
    Run_Scenario(Scenario(GetParam().Scenario), false, ~0u, [&](int, TDirectDrawSurface& s) {
        h = (h ^ Frame_Hash(Surface_Image(s))) * 0x100000001B3ull;
        return true;
    });
    EXPECT_EQ(h, GetParam().Hash) << "0x" << std::hex << h;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Golden_Frames,
                         ::testing::Values(TGolden_Case{"default", 0x36bb5cfcc82ba832ull},
                                           TGolden_Case{"crowded", 0x6c92f25e9fec6b05ull},
                                           TGolden_Case{"workers_1000", 0x8ffecfddc4e846f8ull},
                                           TGolden_Case{"scanning_toggled", 0xc61159612c9083c8ull},
                                           TGolden_Case{"hill_grows", 0x7355fa5caa1d12d0ull}),
                         [](const auto& info) { return std::string(info.param.Scenario); });
} // namespace
