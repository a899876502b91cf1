#pragma once
#include <cstdint>

#include "world/numeric.h"

// Sine, cosine and arctangent of the extended type, each correctly rounded:
// the exact value rounded to nearest, ties to even, to the 64-bit mantissa.
// The result is therefore the same on every processor and system. A fast
// path in extended arithmetic with a proven error bound answers almost every
// call; a rounding test sends the rest to an exact evaluation (MPFR).

// Sine of x, correctly rounded for every finite x; NaN for infinities and NaN.
real Sin(real x);

// Cosine of x, correctly rounded for every finite x; NaN for infinities and NaN.
real Cos(real x);

// Sine and cosine of x at once, sharing the argument reduction; each as Sin and Cos give it.
void Sin_Cos(real x, real& s, real& c);

// Arctangent of x, correctly rounded for every x; +-pi/2 rounded at the infinities.
real Atan(real x);

// Results given on this thread: all of them, and those of the exact path.
struct TTrig_Counts {
    uint64_t Results = 0;
    uint64_t Exact = 0;
};

// The counts of this thread, for the benchmarks.
TTrig_Counts Trig_Counts();

namespace trig_detail {
// The fast path alone: false when its rounding test cannot decide (or x is outside its range).
bool Fast_Sin(real x, real& result);

// The fast path alone: false when its rounding test cannot decide (or x is outside its range).
bool Fast_Cos(real x, real& result);

// The fast path alone: false when its rounding test cannot decide.
bool Fast_Atan(real x, real& result);

// The exact path alone: MPFR at 64 bits, round to nearest.
real Exact_Sin(real x);

// The exact path alone: MPFR at 64 bits, round to nearest.
real Exact_Cos(real x);

// The exact path alone: MPFR at 64 bits, round to nearest.
real Exact_Atan(real x);
} // namespace trig_detail
