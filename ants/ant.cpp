#include "ants/ant.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "world/correct_trig.h"
#include "world/item_index.h"
#include "world/numeric.h"
#include "world/random.h"
#include "world/velbor.h"

void TAnt::Init_Base() {
    Frame_Count = 3;
    Direction = Stored(static_cast<real>(Rand(360)) * Pi / 180);
    Carrier = static_cast<uint8_t>(Rand(4));
    Mode = mode_free;
    int32_t cx, cy;
    // Tries columns 2 to 24 and rows 2 to 19 until a cell is empty, so the loop ends only if the
    // grid has an empty cell in that range.
    do {
        Reseed();
        cx = Rand(23) + 2;
        cy = Rand(18) + 2;
    } while (Hill->Grid[cx][cy] != cell_empty);
    Pos_x = cx * Cell_Size;
    Pos_y = cy * Cell_Size;
    Step_Count = 0;
    Frame = static_cast<uint8_t>(Rand(3));
    Walk_Length = static_cast<uint8_t>(Rand(20) + 10);
}

namespace {
// The probes from the ahead pair in double. With c, s the double roundings of
// the correctly rounded C = cos d, S = sin d, the side offsets use
// cos(d -+ pi/4) = (cos d +- sin d) / sqrt 2 and sin(d -+ pi/4) = (sin d -+ cos d) / sqrt 2:
//   x0 = px + 16 c, y0 = py + 16 s,
//   x1 = px + k (c + s), y1 = py - k (c - s), x2 = px + k (c - s), y2 = py + k (c + s),
// k = 4 sqrt 2 rounded, each operation rounded to double. For |px|, |py|, |d| < 1024 each
// differs from the extended value Exact_Probes rounds by less than 2^-42:
// - exact side value: d -+ Pi/4 rounded to the extended type is within 2^-66 (Pi's own
//   error over 4) + 2^-54 (half an ulp below 2048) of d -+ pi/4; its correctly rounded cosine
//   or sine is within 2^-65 more; 8 times that is exact; the sum with px, below 2048, is
//   rounded within 2^-54. In all it is within 2^-54 + 8 (2^-65 + 2^-66 + 2^-54) < 2^-50.6 of
//   px + k' (cos d +- sin d), k' = 4 sqrt 2.
// - cheap side value: |c - cos d| <= 2^-65 + 2^-54, so c +- s, below 2 and rounded within
//   2^-53, is within 2^-51.9 of cos d +- sin d; |k - k'| < 2^-51, so the product is within
//   2^-51.9 k + sqrt 2 2^-51 < 2^-48.8, plus 2^-50 for its rounding (below 16); the sum with
//   px is rounded within 2^-43 (half an ulp below 2048). In all within 2^-42.9.
// - forward: the extended sum px + 16 C is rounded within 2^-54; 16 c is exact and within
//   2^-50 of 16 C; px + 16 c is rounded within 2^-43.
// So a cheap value farther than Probe_Margin = 2^-40 from every half-integer (the boundaries
// of rounding to nearest) rounds as the exact one; the others take the exact path.
constexpr double Probe_Margin = 0x1p-40;
constexpr double Probe_Range = 1024;
constexpr double Side_Scale = 0x1.6a09e667f3bcdp+2; // 4 sqrt 2, within 2^-51.1

thread_local uint64_t Undecided = 0;

// v rounded to the nearest integer, ties to even, in out; returns |v - out|, which is
// exact. For |v| < 2^51: adding 1.5 * 2^52 rounds to an integer, and the gap to it is
// exact (Sterbenz).
double Round_Gap(double v, int32_t& out) {
    const double r = (v + 0x1.8p52) - 0x1.8p52;
    out = static_cast<int32_t>(r);
    return std::fabs(v - r);
}
} // namespace

const TAnt::TTrig& TAnt::Compute_Trig(bool sides) const {
    TTrig& t = Trig_Cache;
    const uint64_t key = std::bit_cast<uint64_t>(Direction);
    if (key != t.Key) {
        t.Key = key;
        t.Has_Ahead = t.Has_Sides = false;
    }
    const real d = Direction;
    if (!t.Has_Ahead) {
        Sin_Cos(d, t.Sin, t.Cos);
        const double c = Stored(t.Cos), s = Stored(t.Sin);
        t.Ahead_x = 16 * c;
        t.Ahead_y = 16 * s;
        t.Side_Sum = (c + s) * Side_Scale;
        t.Side_Diff = (c - s) * Side_Scale;
        t.Has_Ahead = true;
    }
    if (sides && !t.Has_Sides) {
        Sin_Cos(d - Pi / 4, t.Sin_L, t.Cos_L);
        Sin_Cos(d + Pi / 4, t.Sin_R, t.Cos_R);
        t.Has_Sides = true;
    }
    return t;
}

TAnt::TProbes TAnt::Probes() const {
    const double px = Pos_x, py = Pos_y;
    if (std::fabs(px) < Probe_Range && std::fabs(py) < Probe_Range &&
        std::fabs(Direction) < Probe_Range) {
        const TTrig& t = Trig(false);
        TProbes p;
        // One test for all six, farther than the margin from every half-integer: the exact
        // path is rare.
        const double gap =
            std::max({Round_Gap(px + t.Ahead_x, p.x[0]), Round_Gap(py + t.Ahead_y, p.y[0]),
                      Round_Gap(px + t.Side_Sum, p.x[1]), Round_Gap(py - t.Side_Diff, p.y[1]),
                      Round_Gap(px + t.Side_Diff, p.x[2]), Round_Gap(py + t.Side_Sum, p.y[2])});
        if (gap < 0.5 - Probe_Margin) return p;
    }
    ++Undecided;
    return Exact_Probes();
}

TAnt::TProbes TAnt::Exact_Probes() const {
    const real px = Pos_x, py = Pos_y;
    const TTrig& t = Trig(true);
    TProbes p;
    p.x[0] = Round_Int(px + 16 * t.Cos);
    p.y[0] = Round_Int(py + 16 * t.Sin);
    p.x[1] = Round_Int(px + 8 * t.Cos_L);
    p.y[1] = Round_Int(py + 8 * t.Sin_L);
    p.x[2] = Round_Int(px + 8 * t.Cos_R);
    p.y[2] = Round_Int(py + 8 * t.Sin_R);
    return p;
}

uint64_t TAnt::Undecided_Probes() {
    return Undecided;
}

namespace {
// True when any probe lies in [left, right] x [top, bottom], bounds included.
bool Any_Probe_In(const TAnt::TProbes& p, int32_t left, int32_t top, int32_t right,
                  int32_t bottom) {
    for (int k = 0; k < 3; ++k)
        if (left <= p.x[k] && p.x[k] <= right && top <= p.y[k] && p.y[k] <= bottom) return true;
    return false;
}

// True when any probe lies strictly inside (left, right) x (top, bottom).
bool Any_Probe_Inside(const TAnt::TProbes& p, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) {
    for (int k = 0; k < 3; ++k)
        if (left < p.x[k] && p.x[k] < right && top < p.y[k] && p.y[k] < bottom) return true;
    return false;
}

int32_t Item_Under_Probes(const TAnt::TProbes& p, const TItem_List& items, const TItem_Index& index,
                          int32_t count, int32_t code_base, int32_t result) {
    // Only items whose corner lies in the box around the probes can be under one.
    const int32_t left = std::min({p.x[0], p.x[1], p.x[2]}) - 14;
    const int32_t right = std::max({p.x[0], p.x[1], p.x[2]});
    const int32_t top = std::min({p.y[0], p.y[1], p.y[2]}) - 14;
    const int32_t bottom = std::max({p.y[0], p.y[1], p.y[2]});
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(items.size()));
    // The highest index under a probe wins, as in a scan of the whole list.
    int32_t found = -1;
    // The lambda relies on neither the order nor the exactness of Visit: indices below found are
    // dropped and the corner is checked again. With probe x values of 116, 106 and 106, corners
    // from 92 to 116 pass, as 92 + 14 just touches 106.
    index.Visit(left, top, right, bottom, [&](int32_t i) {
        if (i >= n || i < found) return;
        const TItem& it = items[static_cast<size_t>(i)];
        if (it.x < left || it.x > right || it.y < top || it.y > bottom) return;
        if (it.State == state_lying && Any_Probe_In(p, it.x, it.y, it.x + 14, it.y + 14)) found = i;
    });
    return found >= 0 ? code_base + found : result;
}
} // namespace

// Later tests overwrite earlier ones, so their order is the priority, rising from stone through
// grass, hill, item and well to the target.
int32_t TAnt::Sense() const {
    const TProbes p = Probes();
    int32_t result = sense_none;
    const TAnt_Hill& w = *Hill;
    // Grass wins over stone.
    bool stone = false, grass = false;
    for (int k = 0; k < 3; ++k) {
        const uint8_t cell = w.Cell_At(p.x[k], p.y[k]);
        stone |= cell == cell_stone;
        grass |= cell == cell_grass;
    }
    if (grass)
        result = sense_grass;
    else if (stone)
        result = sense_stone;

    const int32_t half = w.Cur_Hill_Size / 2;
    const int32_t dx = p.x[0] - w.Cur_Hill_x, dy = p.y[0] - w.Cur_Hill_y;
    // Only the forward probe counts here. With a hill size of 100, half is 50, and a probe 30 and
    // 40 pixels off is at distance 50, so it is outside.
    if (std::abs(dx) < half && std::abs(dy) < half && Round_Dist(dx, dy) < half)
        result = sense_hill;

    // A worker looks only for items of its own role, so Pick_Up is never handed the other kind by
    // way of Sense.
    if (Carried == carried_nothing) {
        if (Carrier == carrier_egg)
            result = Item_Under_Probes(p, w.Field_Eggs, w.Egg_Index(), w.Egg_Count, egg_code_base,
                                       result);
        else
            result =
                Item_Under_Probes(p, w.Woods, w.Wood_Index(), w.Wood_Count, wood_code_base, result);
    }

    if (Any_Probe_Inside(p, w.Well_x, w.Well_y, w.Well_x + 32, w.Well_y + 32)) result = sense_well;
    if (Mode == mode_to_target &&
        Any_Probe_Inside(p, Target_x, Target_y, Target_x + 24, Target_y + 24))
        result = sense_target;
    return result;
}

void TAnt::Move() {
    // Pi - Direction flips the cosine and keeps the sine, so a bounce in x leaves the y step below
    // unchanged but for rounding. From 782 with heading 0 the step reaches 786, past 784; the
    // heading becomes Pi and Pos_x returns to 782.
    Pos_x = Stored(Pos_x + 4 * Trig(false).Cos);
    if (Pos_x >= Walk_Max_x) {
        Direction = Stored(Pi - Direction);
        Pos_x = Stored(static_cast<real>(Pos_x) - 4);
    }
    if (Pos_x <= Walk_Min) {
        Direction = Stored(Pi - Direction);
        Pos_x = Stored(static_cast<real>(Pos_x) + 4);
    }
    Pos_y = Stored(Pos_y + 4 * Trig(false).Sin);
    if (Pos_y >= Walk_Max_y) {
        Direction = -Direction;
        Pos_y = Stored(static_cast<real>(Pos_y) - 4);
    }
    if (Pos_y <= Walk_Min) {
        Direction = -Direction;
        Pos_y = Stored(static_cast<real>(Pos_y) + 4);
    }
}

void TAnt::Head_Towards(int32_t px, int32_t py) {
    const int32_t dx = Round_Int(Pos_x) - px, dy = Round_Int(Pos_y) - py;
    if (dx == 0 && dy == 0) return; // the heading stays
    // The heading is a function of (dx, dy) alone.
    if (dx == Toward_Memo.dx && dy == Toward_Memo.dy) {
        Direction = Toward_Memo.Direction;
        return;
    }
    if (dx > 0)
        Direction = Stored(Atan(static_cast<real>(dy) / dx) + Pi);
    else if (dx < 0)
        Direction = Stored(Atan(static_cast<real>(dy) / dx));
    else if (dy > 0)
        Direction = Stored(-Pi / 2); // the point lies straight above
    else
        Direction = Stored(Pi / 2);
    Toward_Memo = {dx, dy, Direction};
}

void TAnt::Head_Home() {
    Head_Towards(Hill->Cur_Hill_x, Hill->Cur_Hill_y);
}

void TAnt::Head_To_Well() {
    Head_Towards(Hill->Well_x, Hill->Well_y);
}

void TAnt::Go_To(int32_t x, int32_t y) {
    Target_x = x;
    Target_y = y;
    Head_Towards(x, y);
    Mode = mode_to_target;
}

void TAnt::Random_Heading() {
    int32_t d;
    do
        d = Rand(360);
    while (d == 0);
    Direction = Stored(static_cast<real>(d) * Pi / 180);
}

int32_t TAnt::Heading_Degrees(double direction) {
    return Round_Int(static_cast<real>(direction) / Pi * 180);
}

int32_t TAnt::Degrees_To_Angle(int32_t degrees) {
    return Round_Int(static_cast<real>(Wrap_Mul(degrees, 255)) / 360);
}
