#pragma once
#include <bit>
#include <cstdint>

#include "world/numeric.h"

// Control modes set by the user. The codes keep the values they have always
// had, which traces print; no command ever gave code 4 a meaning, so it is unused.
inline constexpr uint8_t mode_free = 0;      // lives on its own
inline constexpr uint8_t mode_stopped = 1;   // frozen: drawn, not updated
inline constexpr uint8_t mode_held = 2;      // selected for control, frozen until sent
inline constexpr uint8_t mode_to_target = 3; // walks to (Target_x, Target_y)
inline constexpr uint8_t mode_monitored = 5; // lives on its own while watched

// A worker's role: an egg carrier; any other value carries woods (only zero
// versus non-zero is ever tested).
inline constexpr uint8_t carrier_egg = 0;

// What an ant carries (Carried), and the item codes Sense reports: 10 + egg
// index and 100 + wood index; the queen's -1 keeps her from looking for items.
inline constexpr int32_t carried_nothing = 0;
inline constexpr int32_t egg_code_base = 10;
inline constexpr int32_t wood_code_base = 100;
inline constexpr int32_t carried_by_queen = -1;

// What an ant sees ahead; item codes are 10 + egg index and 100 + wood index.
inline constexpr int32_t sense_none = 0;   // nothing of note
inline constexpr int32_t sense_hill = 1;   // the forward probe is inside the hill disc
inline constexpr int32_t sense_grass = 2;  // a probe is on a grass cell
inline constexpr int32_t sense_stone = 3;  // a probe is on a stone cell (a stone or the well's)
inline constexpr int32_t sense_well = 4;   // a probe is inside the well
inline constexpr int32_t sense_target = 5; // a probe is inside the target box

// The field's walking bounds: an ant that reaches one turns back from it.
inline constexpr int32_t Walk_Min = 6;
inline constexpr int32_t Walk_Max_x = 784;
inline constexpr int32_t Walk_Max_y = 624;

// Fields and movement shared by the workers and the queen.
class TAnt {
  public:
    // Position in field pixels.
    double Pos_x = 0;
    double Pos_y = 0;
    // Steps the ant walks before it re-steers.
    uint8_t Walk_Length = 0;
    // Steps since the last re-steer; wraps from 255 to 0.
    uint8_t Step_Count = 0;
    // Heading in radians, 0 along +x and growing towards +y; never normalised.
    double Direction = 0;
    // Animation frame, 0 to Frame_Count - 1.
    uint8_t Frame = 0;
    // Number of animation frames; always 3.
    uint8_t Frame_Count = 0;
    // What the ant carries: carried_nothing, an item code, or carried_by_queen.
    int32_t Carried = 0;
    // The worker's role: carrier_egg, or any other value for a wood carrier.
    uint8_t Carrier = 0;
    // Control mode, one of the mode_ codes.
    uint8_t Mode = 0;
    // The point the ant was sent to.
    int32_t Target_x = 0;
    int32_t Target_y = 0;

    // What the ant sees ahead: a sense_ code or an item code.
    int32_t Sense() const;
    // One step of 4 pixels along the heading, turning back at the walking bounds.
    void Move();
    // Turns towards the hill's centre.
    void Head_Home();
    // Turns towards the well's top-left corner.
    void Head_To_Well();
    // Sends the ant to (x, y): sets the target, turns towards it, mode_to_target.
    void Go_To(int32_t x, int32_t y);

    // Three probe points ahead of the ant: forward, left, right.
    struct TProbes {
        int32_t x[3];
        int32_t y[3];
    };
    // The probe points of the present position and heading.
    TProbes Probes() const;
    // The same points by their definition: each sine and cosine of its own
    // heading in the extended type, the sum rounded to it, then to an integer.
    // Probes gives these bits, mostly from a cheaper evaluation.
    TProbes Exact_Probes() const;
    // How many Probes calls on this thread the cheap evaluation could not decide.
    static uint64_t Undecided_Probes();

    // Whole degrees of a heading, for drawing.
    static int32_t Heading_Degrees(double direction);
    // 256ths of a turn for whole degrees; the worker bumps right angles by one
    // degree before, the queen does not.
    static int32_t Degrees_To_Angle(int32_t degrees);

  protected:
    // Sines and cosines of the heading, kept while the heading stays the same:
    // they are the dearest step of a tick, and most ants walk straight for
    // many ticks.
    struct TTrig {
        uint64_t Key = 0; // bits of the heading they were computed for
        bool Has_Ahead = false;
        bool Has_Sides = false;
        real Cos = 0, Sin = 0;     // of d
        real Cos_L = 0, Sin_L = 0; // of d - pi/4
        real Cos_R = 0, Sin_R = 0; // of d + pi/4
        // The probes' offsets in double, from the ahead pair: 16 cos, 16 sin,
        // 4 sqrt(2) (cos + sin) and 4 sqrt(2) (cos - sin).
        double Ahead_x = 0, Ahead_y = 0, Side_Sum = 0, Side_Diff = 0;
    };
    // Inline, since most calls find them kept.
    const TTrig& Trig(bool sides) const {
        const TTrig& t = Trig_Cache;
        if (std::bit_cast<uint64_t>(Direction) == t.Key && t.Has_Ahead && (!sides || t.Has_Sides))
            return t;
        return Compute_Trig(sides);
    }
    const TTrig& Compute_Trig(bool sides) const;
    mutable TTrig Trig_Cache;
    // The heading Head_Towards last set and the offset (dx, dy) it was set
    // for: its arctangent is dear and re-steering often asks for it twice.
    // (0, 0) sets no heading, so it marks an empty memo.
    struct TToward_Memo {
        int32_t dx = 0, dy = 0;
        double Direction = 0;
    };
    TToward_Memo Toward_Memo;

    // Base construction: heading, role, a free start cell, frame, walk length.
    void Init_Base();
    // Heading rule towards an integer point.
    void Head_Towards(int32_t px, int32_t py);
    // A new random heading of 1..359 whole degrees.
    void Random_Heading();
};
