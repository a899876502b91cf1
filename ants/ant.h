#pragma once
#include <cstdint>

// Control modes set by the user.
inline constexpr uint8_t mode_free = 0;
inline constexpr uint8_t mode_stopped = 1;
inline constexpr uint8_t mode_held = 2;
inline constexpr uint8_t mode_to_target = 3;
inline constexpr uint8_t mode_monitored = 5;

// What an ant sees ahead; item codes are 10 + egg index and 100 + wood index.
inline constexpr int32_t sense_none = 0;
inline constexpr int32_t sense_hill = 1;
inline constexpr int32_t sense_grass = 2;
inline constexpr int32_t sense_stone = 3;
inline constexpr int32_t sense_well = 4;
inline constexpr int32_t sense_target = 5;

// Fields and movement shared by the workers and the queen.
class TAnt {
  public:
    double Pos_x = 0;
    double Pos_y = 0;
    uint8_t Walk_Length = 0;
    uint8_t Step_Count = 0;
    double Direction = 0;
    uint8_t Frame = 0;
    uint8_t Frame_Count = 0;
    int32_t Carried = 0;
    uint8_t Carrier = 0;
    uint8_t Mode = 0;
    int32_t Target_x = 0;
    int32_t Target_y = 0;

    int32_t Sense() const;
    void Move();
    void Head_Home();
    void Head_To_Well();
    void Go_To(int32_t x, int32_t y);

    // Three probe points ahead of the ant: forward, left, right.
    struct TProbes {
        int32_t x[3];
        int32_t y[3];
    };
    TProbes Probes() const;

    // Whole degrees and 256ths of a turn for drawing; the worker bumps the
    // right angles by one degree, the queen does not.
    static int32_t Heading_Degrees(double direction);
    static int32_t Degrees_To_Angle(int32_t deg);

  protected:
    // Sines and cosines of the heading, kept while the heading stays the same:
    // long double argument reduction is the dearest step of a tick, and most
    // ants walk straight for many ticks.
    struct TTrig {
        uint64_t Key = 0; // bits of the heading they were computed for
        bool Has_Ahead = false;
        bool Has_Sides = false;
        long double Cos = 0, Sin = 0;     // of d
        long double Cos_L = 0, Sin_L = 0; // of d - pi/4
        long double Cos_R = 0, Sin_R = 0; // of d + pi/4
    };
    const TTrig& Trig(bool sides) const;
    mutable TTrig Trig_Cache;

    // Base construction: heading, role, a free start cell, frame, walk length.
    void Init_Base();
    // Heading rule towards an integer point.
    void Head_Towards(int32_t px, int32_t py);
    // A new random heading of 1..359 whole degrees.
    void Random_Heading();
};
