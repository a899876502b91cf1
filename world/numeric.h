#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "world/arithmetic_guard.h"

#ifdef VELBOR_SOFTWARE_EXTENDED
#include "world/soft_extended.h"
#endif

// Arithmetic rules shared by the whole simulation: expressions are evaluated
// in the x87 double-extended format (64-bit mantissa) and stored into double
// fields; rounding is to the nearest, ties to even. Where long double is not
// that format, a software implementation of it stands in, so every system
// runs the same runs.
#ifdef VELBOR_SOFTWARE_EXTENDED
using real = TSoft_Extended;
#else
using real = long double;
static_assert(sizeof(long double) >= 10 && LDBL_MANT_DIG == 64,
              "long double is not x87 extended here: configure with VELBOR_SOFTWARE_EXTENDED");

// Square root, correctly rounded (the hardware's).
inline long double Sqrt(long double v) {
    return std::sqrt(v);
}

// Rounds to the nearest integer, ties to even, as llrint: FISTP rounds by the control word,
// which every operation here already takes to be round to nearest; NaN and values out of
// range give INT64_MIN, the integer indefinite, as llrint does on the x87. Unlike adding
// 1.5 * 2^63 and reading the mantissa back, it needs no 80-bit store.
inline long long Llrint(long double v) {
#if defined(__GNUC__)
    long long r;
    __asm__("fistpll %0" : "=m"(r) : "t"(v) : "st");
    return r;
#else
    if (!(std::fabs(v) < 0x1p62L)) return std::llrint(v);
    const long double s = v + 0x1.8p63L;
    uint64_t mantissa;
    std::memcpy(&mantissa, &s, 8);
    return static_cast<long long>(mantissa - 0xC000000000000000ull);
#endif
}

// Absolute value.
inline long double Fabs(long double v) {
    return std::fabs(v);
}
#endif

// The memory layout of an extended value: mantissa with its explicit integer
// bit, then sign and 15-bit biased exponent.
struct TReal_Bits {
    uint64_t Mantissa = 0;
    uint16_t Sign_Exponent = 0;
};

// The layout of v.
inline TReal_Bits Bits_Of(real v) {
#ifdef VELBOR_SOFTWARE_EXTENDED
    return {v.Mantissa(), v.Sign_Exponent()};
#else
    TReal_Bits b;
    std::memcpy(&b.Mantissa, &v, 8);
    std::memcpy(&b.Sign_Exponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return b;
#endif
}

// The value whose layout is b.
inline real Real_Of(TReal_Bits b) {
#ifdef VELBOR_SOFTWARE_EXTENDED
    return TSoft_Extended::From_Bits(b.Mantissa, b.Sign_Exponent);
#else
    long double v = 0;
    std::memcpy(&v, &b.Mantissa, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &b.Sign_Exponent, 2);
    return v;
#endif
}

// Pi rounded to the format: 0xC90FDAA22168C235 * 2^-62.
#ifdef VELBOR_SOFTWARE_EXTENDED
inline constexpr real Pi = TSoft_Extended::From_Bits(0xC90FDAA22168C235ull, 0x4000);
#else
inline constexpr real Pi = 3.14159265358979323846264338327950288L;
#endif

// v rounded to a double, as it is stored into a double field.
inline double Stored(real v) {
    return static_cast<double>(v);
}

// Rounds to nearest, ties to even, and wraps into 32 bits as an Integer field would.
inline int32_t Round_Int(real v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Llrint(v))));
}

// Signed 32-bit product that wraps in two's complement, without undefined behaviour.
inline int32_t Wrap_Mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline int32_t Wrap_Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The square root of s rounded to the format, then to the nearest integer, wrapped as
// Round_Int wraps.
inline int32_t Round_Root(int64_t s) {
#ifdef VELBOR_SOFTWARE_EXTENDED
    // Below 2^50 the double root decides it: sqrt(s) lies at least 1/4 / (2 sqrt(s) + 1/2) >
    // 2^-28.01 from every half-integer (the squares of those are no integers), further than
    // half a unit of either format's root (2^-29, 2^-40), so both round to the same integer,
    // and adding 1/2 to the double root and truncating is exact.
    if (s >= 0 && s < (int64_t{1} << 50))
        return static_cast<int32_t>(std::sqrt(static_cast<double>(s)) + 0.5);
#endif
    return Round_Int(Sqrt(static_cast<real>(s)));
}

// Rounded Euclidean length of an integer vector.
inline int32_t Round_Dist(int64_t dx, int64_t dy) {
    return Round_Root(dx * dx + dy * dy);
}
