/*
 * Runs the queen: each Live call counts the egg timer down, pumps the messages, may lay an egg
 * through Hill, then turns or steps according to Sense and draws. Steering and sight come from
 * TAnt. Run_Number must be copied before the pump, since a new run started there has to end the
 * call.
 */
#include "ants/queen_ant.h"

#include "ants/tolvek.h"
#include "graphics/direct_draw_surface.h"
#include "graphics/draw_context.h"
#include "graphics/dx_image_list.h"
#include "graphics/sprite_catalogue.h"
#include "world/numeric.h"
#include "world/random.h"
#include "world/ui_hooks.h"

TQueen_Ant::TQueen_Ant() {
    Init_Base();
    Carried = carried_by_queen;
    Walk_Length = static_cast<uint8_t>(Rand(20) + 10);
    // Live counts down before it tests, so a timer of 5 reaches 0 in the fifth call.
    Egg_Timer = Rand(20) + 5;
}

void TQueen_Ant::Live(const TDraw_Context* draw) {
    const uint64_t run = Run_Number;
    ++Step_Count;
    Egg_Timer = Wrap_Add(Egg_Timer, -1);
    Pump_Messages();
    if (run != Run_Number) return;

    int32_t r = Sense();
    if (r != sense_hill && Egg_Timer == 0) {
        Hill->Lay_Egg(Round_Int(Pos_x), Round_Int(Pos_y));
        Egg_Timer = Rand(30) + 40;
    }
    r = Sense();
    // Over the hill she turns a quarter without stepping, tick after tick, until the forward probe
    // leaves the disc.
    if (r == sense_hill) {
        Direction = Stored(Direction + Pi / 2);
    } else if (r == sense_stone || r == sense_well) {
        Random_Heading();
        Walk_Length = static_cast<uint8_t>(Rand(20) + 10);
        Step_Count = 0;
        Direction = Stored(Direction + Pi);
        Move();
    } else {
        Move();
    }
    Draw(draw);
}

void TQueen_Ant::Draw(const TDraw_Context* draw) {
    const int32_t x = Round_Int(Pos_x), y = Round_Int(Pos_y);
    const int32_t angle = Degrees_To_Angle(Heading_Degrees(Direction));
    if (Frame_Count != 0) Frame = static_cast<uint8_t>((Frame + 1) % Frame_Count);
    if (!draw) return;
    draw->Sprites.Items[sprite_kralovna].Draw_Rotate(draw->Surface, x, y, 33, 32, Frame, 0.5, 0.5,
                                                     angle);
}
