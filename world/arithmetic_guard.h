#pragma once
#include <cfloat>

// The simulation and its pictures rely on IEEE arithmetic as written: a build that lets
// the compiler reassociate, assume finite values or drop signed zeros runs other runs,
// so it does not build. GCC names each such option in a macro; clang names only some,
// and the rest are caught after optimisation in arithmetic_guard.cpp.
#if defined(__FAST_MATH__)
#error "built with -ffast-math or -Ofast, which change runs: build without them"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "built with -ffinite-math-only, which changes runs: build without it"
#endif
#if defined(__ASSOCIATIVE_MATH__)
#error "built with -fassociative-math or -funsafe-math-optimizations: build without them"
#endif
#if defined(__RECIPROCAL_MATH__)
#error "built with -freciprocal-math, which changes runs: build without it"
#endif
#if defined(__NO_SIGNED_ZEROS__)
#error "built with -fno-signed-zeros, which changes runs: build without it"
#endif
// Pictures round double once per operation, not in the x87's extended precision.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0 && FLT_EVAL_METHOD != -1
#error "double is evaluated in extended precision: build with -msse2 -mfpmath=sse"
#endif

// Makes the check for the options clang has no macro for; takes part in no run.
void Check_Arithmetic_Options(double x);
