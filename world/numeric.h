#pragma once
#include <cmath>
#include <cstdint>

// Arithmetic rules shared by the whole simulation: expressions are evaluated
// in 80-bit long double and stored into double fields; rounding is to the
// nearest integer with ties to even (the default rounding mode).
using real = long double;

inline constexpr real Pi = 3.14159265358979323846264338327950288L;

// Rounds to nearest, ties to even, and wraps into 32 bits as an Integer field would.
inline int32_t Round_Int(real v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(std::llrint(v))));
}

// Signed 32-bit product that wraps in two's complement, without undefined behaviour.
inline int32_t Wrap_Mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline int32_t Wrap_Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Rounded Euclidean length of an integer vector.
inline int32_t Round_Dist(int64_t dx, int64_t dy) {
    return Round_Int(std::sqrt(static_cast<real>(dx * dx + dy * dy)));
}
