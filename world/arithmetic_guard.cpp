#include "world/arithmetic_guard.h"

#if defined(__clang__) && defined(__OPTIMIZE__)
// Clang has no macro for -fno-signed-zeros, -freciprocal-math, -fassociative-math or
// -funsafe-math-optimizations. Under IEEE rules none of the tests below is a constant,
// so the call is dropped; under those options the optimiser folds one to true, keeps the
// call, and the error attribute stops the build.
[[gnu::error("built with -fno-signed-zeros, -freciprocal-math, -fassociative-math or "
             "-funsafe-math-optimizations, which change runs: build without them")]] void
Unsafe_Math_Options();

// Takes part in no run; it is compiled with the core so that the check is made.
void Check_Arithmetic_Options(double x) {
    if (__builtin_constant_p(__builtin_signbit(x + 0.0) == __builtin_signbit(x)) ||
        __builtin_constant_p((x + 1.0) - 1.0 == x) ||
        __builtin_constant_p(__builtin_bit_cast(unsigned long long, x / 10.0) ==
                             __builtin_bit_cast(unsigned long long, x * 0.1)))
        Unsafe_Math_Options();
}
#endif
