/*
 * Runs the worker ants: how one ages, drinks, looks for an item, carries it to the hill and is
 * drawn. Live drives a tick: it updates the counters, pumps messages, asks Sense what lies ahead,
 * lets one branch react, then steps where that branch allows it and draws. With nothing ahead,
 * Resteer picks a heading from load, Water and role, while Pick_Up and the hill branch begin and
 * end a carry through Carried. Hill holds the shared items, their indexes and the count of living
 * ants, and Run_Number tells a tick that its run was replaced.
 */
#include "ants/tolvek.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/direct_draw_surface.h"
#include "graphics/draw_context.h"
#include "graphics/dx_image_list.h"
#include "graphics/sprite_catalogue.h"
#include "graphics/surface_canvas.h"
#include "world/item_index.h"
#include "world/numeric.h"
#include "world/random.h"
#include "world/ui_hooks.h"

Type_Array_Ants Array_Ants;
std::shared_ptr<TQueen_Ant> Queen;
uint64_t Run_Number = 0;

namespace {
// True when the rounded length of (dx, dy) is below reach. Half-integers are
// never square roots of integers, so this needs no square root.
bool Within_Reach(int64_t dx, int64_t dy, int64_t reach) {
    // A length rounds below reach when its square is under (reach - 0.5)^2, which for integers
    // means at most reach^2 - reach. With reach 100 the limit is 9900: (99, 9) gives 9882 and
    // passes, (99, 10) gives 9901 and fails, as its length 99.504 rounds to 100. Without the test
    // on reach, (0, 0) would pass at reach 0.
    return reach > 0 && dx * dx + dy * dy <= reach * reach - reach;
}

bool Acts(uint8_t mode) {
    return mode == mode_free || mode == mode_to_target || mode == mode_monitored;
}
} // namespace

TTolvek::TTolvek() {
    Init_Base();
    Carried = 0;
    Water = static_cast<uint8_t>(Rand(50) + 50);
    Scan_Range = 5;
    Life = static_cast<uint8_t>(Rand(60) + 40);
}

void TTolvek::Reborn() {
    // Balances the decrement Live makes when Life reaches 0, so this must run once per death.
    ++Hill->Live_Ants;
    Frame_Count = 3;
    Direction = Stored(static_cast<real>(Rand(360)) * Pi / 180);
    Carrier = static_cast<uint8_t>(Rand(5));
    Mode = mode_free;
    Pos_x = Hill->Cur_Hill_x;
    Pos_y = Hill->Cur_Hill_y;
    Step_Count = 0;
    Frame = static_cast<uint8_t>(Rand(3));
    Carried = 0;
    Water = 100;
    Scan_Range = 5;
    Walk_Length = static_cast<uint8_t>(Rand(20) + 10);
    // At 90 or more Find_Item and Pick_Up do nothing, so a reborn worker only wanders until ageing
    // brings it to 89.
    Life = 100;
}

void TTolvek::Find_Item(const TItem_List& items, const TItem_Index& index, int32_t count) {
    if (Life >= 90) return;
    const int32_t rx = Round_Int(Pos_x), ry = Round_Int(Pos_y);
    const int32_t reach = Scan_Range * 20;
    int32_t best = 800, chosen = -1;
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(items.size()));
    // Items within reach have their corner less than reach away on each axis.
    index.Visit(rx - reach, ry - reach, rx + reach, ry + reach, [&](int32_t i) {
        if (i >= n) return;
        const TItem& it = items[static_cast<size_t>(i)];
        if (it.State != state_lying || !Within_Reach(rx - it.x, ry - it.y, reach)) return;
        const int32_t dist = Round_Dist(rx - it.x, ry - it.y);
        if (dist >= 800 || dist >= Scan_Range * 20) return;
        // The nearest wins, and of equally near ones the first in the list.
        if (chosen < 0 || dist < best || (dist == best && i < chosen)) {
            best = dist;
            chosen = i;
        }
    });
    // With nothing in reach the old heading and Walk_Length stand, so the worker keeps wandering.
    if (chosen < 0) return;
    Head_Towards(items[chosen].x, items[chosen].y);
    // Distances here stay below 100, so the walk is 0 to 3 steps and the worker soon aims again;
    // 80 pixels give 2.
    Walk_Length = static_cast<uint8_t>(best / 32);
}

void TTolvek::Find_Wood() {
    Find_Item(Hill->Woods, Hill->Wood_Index(), Hill->Wood_Count);
}

void TTolvek::Find_Egg() {
    Find_Item(Hill->Field_Eggs, Hill->Egg_Index(), Hill->Egg_Count);
}

void TTolvek::Resteer() {
    Reseed();
    if (Mode == mode_to_target) {
        Go_To(Target_x, Target_y);
        return;
    }
    // The zero test guards the modulo. A scan step lets a worker notice items before its walk has
    // run out.
    const bool scan_step = Scan_Range != 0 && Step_Count % Scan_Range == 0;
    if (!scan_step && Step_Count < Walk_Length) return;
    if (Carried != 0)
        Head_Home();
    else if (Water <= 50)
        Head_To_Well();
    else if (Carrier == carrier_egg)
        Find_Egg();
    else
        Find_Wood();
    // Find_Item may just have shortened Walk_Length, so this can hold even on a mere scan step.
    // The random walk set below is the fallback; the repeated search replaces it when an item is
    // in reach.
    if (Step_Count >= Walk_Length) {
        if (Carried != 0) {
            Head_Home();
        } else {
            Walk_Length = static_cast<uint8_t>(Rand(20) + 20);
            Step_Count = 0;
            if (Water > 50) {
                if (Carrier == carrier_egg)
                    Find_Egg();
                else
                    Find_Wood();
            } else {
                Head_To_Well();
            }
        }
    }
}

void TTolvek::Pick_Up(int32_t code) {
    // The same limits steer Resteer and Find_Item: a worker with Water at 50 or less is bound for
    // the well and passes items by.
    if (Carried != 0 || Water <= 50 || Life >= 90) return;
    TAnt_Hill& w = *Hill;
    // Code 103 is wood 3 and code 12 is egg 2. The two ranges stay apart only while egg indexes
    // are below 90.
    if (code >= wood_code_base) {
        const int32_t i = code - wood_code_base;
        if (i >= w.Wood_Count) return;
        // The whole code is kept, not just a flag, because Deliver is handed it and Look reads the
        // kind of load from it.
        Carried = code;
        w.Take_Wood(i);
    } else {
        const int32_t i = code - egg_code_base;
        if (i < 0 || i >= w.Egg_Count) return;
        Carried = code;
        w.Take_Egg(i);
    }
    Head_Home();
}

void TTolvek::Live(const TDraw_Context* draw) {
    if (Acts(Mode)) {
        const uint64_t run = Run_Number;
        ++Step_Count;
        // Step_Count wraps at 256, a multiple of 16, 8 and 4, so the wrap does not disturb these
        // intervals. A load doubles the rate of thirst.
        if (Step_Count % 16 == 0 && Life > 0) --Life;
        if (Step_Count % (Carried != 0 ? 4 : 8) == 0) --Water;
        if (Water == 0) Life = 0;
        // Runs on each acting tick that finds Life at 0, so Live must be called only for living
        // workers or the count drops again. The dying tick itself still goes on to sense, step and
        // draw.
        if (Life == 0) --Hill->Live_Ants;

        Pump_Messages();
        // A Start handled in the pump replaced this run: nothing here is ours any more.
        if (run != Run_Number) return;

        const int32_t r = Sense();
        bool step = true;
        if (r == sense_none) {
            Resteer();
        } else if (r == sense_hill) {
            if (Carried != 0) {
                Hill->Deliver(Carried, Hill->Cur_Hill_Size);
                Carried = 0;
                // A quarter turn from the way it came in; no new heading is sought while the hill
                // is what it senses.
                Direction = Stored(Direction + Pi / 2);
            }
        } else if (r == sense_stone) {
            Random_Heading();
            Walk_Length = static_cast<uint8_t>(Rand(20) + 20);
            Step_Count = 0;
            Direction = Stored(Direction + Pi);
        } else if (r == sense_well) {
            if (Water < 100) {
                // Drinks 5 a tick while standing still. The last gulp may overshoot to 104 at
                // most, which fits the byte.
                Water = static_cast<uint8_t>(Water + 5);
                step = false;
            } else {
                Random_Heading();
                Walk_Length = 50;
                Step_Count = 0;
            }
        } else if (r == sense_target) {
            // Arrival freezes the worker: mode_held fails Acts, so later ticks only draw it until
            // its mode changes.
            Mode = mode_held;
            step = false;
        } else if (r >= 10) {
            Pick_Up(r);
        }
        if (step) Move();
    }
    Draw(draw);
}

// ---------------------------------------------------------------- drawing

void TTolvek::Draw_Scanning(const TDraw_Context& draw, int32_t x, int32_t y) {
    // Shows what lies in range, not what the worker is heading for: neither Life nor Water is
    // checked here.
    TDirectDrawSurfaceCanvas& canvas = *draw.Surface.Canvas();
    const TAnt_Hill& w = *Hill;
    const bool woods = Carrier != carrier_egg;
    const TItem_List& items = woods ? w.Woods : w.Field_Eggs;
    const int32_t n = std::min<int32_t>(woods ? w.Wood_Count : w.Egg_Count, int32_t(items.size()));
    const int32_t reach = Scan_Range * 20;
    // The items within reach, drawn in list order so that the lines come as they always did.
    // Kept between calls: every scanning worker fills it again, every tick.
    thread_local std::vector<int32_t> near;
    near.clear();
    (woods ? w.Wood_Index() : w.Egg_Index())
        .Visit(x - reach, y - reach, x + reach, y + reach, [&](int32_t i) {
            if (i >= n) return;
            const TItem& it = items[static_cast<size_t>(i)];
            if (it.State == state_lying && Within_Reach(x - it.x, y - it.y, reach))
                near.push_back(i);
        });
    // The order in which the index visits items is not relied on, so the indexes are sorted before
    // drawing.
    std::sort(near.begin(), near.end());
    for (const int32_t i : near) {
        const TItem it = items[static_cast<size_t>(i)];
        // Woods get a square on their own corner, eggs one set in by 5 pixels.
        const int32_t inset = woods ? 0 : 5, side = woods ? 14 : 16;
        canvas.Pen_Color = woods ? clGreen : clWhite;
        canvas.Pen_Width = 1;
        canvas.Move_To(x, y);
        // An egg at (200, 100) gets a square from (205, 105) to (221, 121).
        const int32_t left = it.x + inset, top = it.y + inset;
        canvas.Line_To(left, top);
        canvas.Line_To(left + side, top);
        canvas.Line_To(left + side, top + side);
        canvas.Line_To(left, top + side);
        canvas.Line_To(left, top);
        canvas.Release();
    }
}

void TTolvek::Draw_Overlay(const TDraw_Context& draw, int32_t x, int32_t y) {
    TDirectDrawSurfaceCanvas& canvas = *draw.Surface.Canvas();
    canvas.Move_To(x, y);
    canvas.Pen_Color = clSilver;
    canvas.Ellipse(x - 15, y - 15, x + 17, y + 17);
    canvas.Brush_Color = clSilver;
    canvas.Pen_Color = clBlue;
    canvas.Pen_Width = 2;
    canvas.Move_To(x - 30, y - 24);
    // Three quarters of a pixel per unit, so a reserve of 100 draws a bar 75 pixels long; the life
    // bar uses the same scale.
    canvas.Line_To(x - 30 + Round_Int(Water * real(0.75)), y - 24);
    canvas.Pen_Color = clRed;
    canvas.Move_To(x - 30, y - 19);
    canvas.Line_To(x - 30 + Round_Int(Life * real(0.75)), y - 19);
    canvas.Text_Out(x - 30, y - 40, Carrier == carrier_egg ? " Egg Carrier " : " Wood Carrier ");
    canvas.Release();
}

void TTolvek::Draw(const TDraw_Context* draw) {
    // With nothing to draw on, only the frame moves on.
    if (!draw) {
        // The frame advances by the same rule as in the drawn path, so a run without drawing keeps
        // the same state. The zero test guards the modulo.
        if (Acts(Mode) && Frame_Count != 0) Frame = static_cast<uint8_t>((Frame + 1) % Frame_Count);
        return;
    }
    const int32_t x = Round_Int(Pos_x), y = Round_Int(Pos_y);
    if (Carried == 0 && Wood_Scanning_Checked()) Draw_Scanning(*draw, x, y);

    const int32_t angle = Drawing_Angle(Direction);

    if (Acts(Mode) && Frame_Count != 0) Frame = static_cast<uint8_t>((Frame + 1) % Frame_Count);

    if (Mode == mode_held || Mode == mode_to_target || Mode == mode_monitored)
        Draw_Overlay(*draw, x, y);

    const TLook look = Look();
    draw->Sprites.Items[look.Sprite].Draw_Rotate(draw->Surface, x, y, look.Size, look.Size, Frame,
                                                 0.5, 0.5, angle);
}

int32_t TTolvek::Drawing_Angle(double direction) {
    int32_t deg = Heading_Degrees(direction);
    // A heading of 270 becomes 271 and is drawn at 192 instead of 191. Headings are not
    // normalised, so -90 or 450 matches none of these values and passes unchanged.
    if (deg == 0 || deg == 90 || deg == 180 || deg == 270 || deg == 360) ++deg;
    return Degrees_To_Angle(deg);
}

TTolvek::TLook TTolvek::Look() const {
    // Age is tested before load, so a worker this young looks little whatever it carries.
    if (Life >= 91) return {sprite_ant_little, 16};
    if (Carried == 0) return {sprite_ant, 24};
    if (Carried >= egg_code_base && Carried < wood_code_base) return {sprite_ant_egg, 24};
    return {sprite_ant_full, 24};
}
