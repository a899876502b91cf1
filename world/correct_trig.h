#pragma once
#include <cstdint>

#include "world/numeric.h"

// Sine, cosine and arctangent of the extended type, each correctly rounded:
// the exact value rounded to nearest, ties to even, to the 64-bit mantissa.
// The result is therefore the same on every processor and system. Three
// tiers, each with a proven error bound and a rounding test that passes on
// only what it decides: a path in pairs of doubles answers almost every call,
// a path in extended arithmetic most of the rest, MPFR the remainder.

// Sine of x, correctly rounded for every finite x; NaN for infinities and NaN.
real Sin(real x);

// Cosine of x, correctly rounded for every finite x; NaN for infinities and NaN.
real Cos(real x);

// Sine and cosine of x at once, sharing the argument reduction; each as Sin and Cos give it.
void Sin_Cos(real x, real& s, real& c);

// Arctangent of x, correctly rounded for every x; +-pi/2 rounded at the infinities.
real Atan(real x);

// Results given on this thread: all of them, those of the extended path and
// those of the exact path.
struct TTrig_Counts {
    uint64_t Results = 0;
    uint64_t Exact = 0;
    uint64_t Extended = 0;
};

// The counts of this thread, for the benchmarks.
TTrig_Counts Trig_Counts();

namespace trig_detail {
// Whether the pair path runs on this processor: not on x86-64 without fused multiply-add in the
// x87 build, where its functions give up on every argument and the extended path answers first.
bool Pair_Path_Runs();

// The pair path alone: false when its rounding test cannot decide (or x is outside its range).
bool Pair_Sin(real x, real& result);

// The pair path alone: false when its rounding test cannot decide (or x is outside its range).
bool Pair_Cos(real x, real& result);

// The pair path alone: false when its rounding test cannot decide (or x is outside its range).
bool Pair_Atan(real x, real& result);

enum class TTrig_Function { Sin, Cos, Atan };

// The pair path's sum before its rounding test: f(x) lies within bound of hi + lo. False where
// it makes no sum (tiny or huge x, or x outside its range).
bool Pair_Sum(TTrig_Function f, real x, double& hi, double& lo, double& bound);

// The extended path alone: false when its rounding test cannot decide (or x is outside its range).
bool Fast_Sin(real x, real& result);

// The extended path alone: false when its rounding test cannot decide (or x is outside its range).
bool Fast_Cos(real x, real& result);

// The extended path alone: false when its rounding test cannot decide.
bool Fast_Atan(real x, real& result);

// The exact path alone: MPFR at 64 bits, round to nearest.
real Exact_Sin(real x);

// The exact path alone: MPFR at 64 bits, round to nearest.
real Exact_Cos(real x);

// The exact path alone: MPFR at 64 bits, round to nearest.
real Exact_Atan(real x);
} // namespace trig_detail
