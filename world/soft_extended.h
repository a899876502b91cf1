#pragma once
#include <cstdint>

// The x87 double-extended format in software: a 64-bit significand with an explicit integer
// bit and a 15-bit exponent, every operation rounded once to nearest (ties to even) with the
// x87's gradual underflow, overflow and NaN results, so that a system whose long double is
// another type computes the same bits as the x87 at 64-bit precision.
class TSoft_Extended {
  public:
    // Positive zero.
    constexpr TSoft_Extended() = default;
    // The exact value of v; a signalling NaN comes out quiet, as the x87 loads it.
    TSoft_Extended(double v);
    // The exact value of v (every 64-bit integer fits the significand).
    TSoft_Extended(int v);
    // The exact value of v.
    TSoft_Extended(long v);
    // The exact value of v.
    TSoft_Extended(long long v);
    // The exact value of v.
    TSoft_Extended(unsigned v);
    // The exact value of v.
    TSoft_Extended(unsigned long v);
    // The exact value of v.
    TSoft_Extended(unsigned long long v);

    // The number with this memory image: significand (integer bit 63 explicit) and the word
    // holding the sign (bit 15) and the biased exponent.
    static constexpr TSoft_Extended From_Bits(uint64_t mantissa, uint16_t sign_exponent) {
        TSoft_Extended x;
        x.Mant = mantissa;
        x.Sign_Exp = sign_exponent;
        return x;
    }
    // The significand of the memory image, integer bit included.
    constexpr uint64_t Mantissa() const { return Mant; }
    // The sign and biased exponent word of the memory image.
    constexpr uint16_t Sign_Exponent() const { return Sign_Exp; }

    // Rounded to nearest even as the x87 stores a double: subnormals, overflow to infinity,
    // a NaN keeps its sign and leading payload bits and comes out quiet.
    explicit operator double() const;
    // Rounded to nearest even as the x87 stores a float.
    explicit operator float() const;
    // Truncated toward zero; NaN, infinities and values out of range give INT64_MIN, the x87's
    // integer indefinite.
    explicit operator long long() const;

    // Sum, rounded once.
    friend TSoft_Extended operator+(TSoft_Extended a, TSoft_Extended b);
    // Difference, rounded once.
    friend TSoft_Extended operator-(TSoft_Extended a, TSoft_Extended b);
    // Product, rounded once.
    friend TSoft_Extended operator*(TSoft_Extended a, TSoft_Extended b);
    // Quotient, rounded once.
    friend TSoft_Extended operator/(TSoft_Extended a, TSoft_Extended b);
    // The sign flipped, NaN included, as FCHS does.
    friend constexpr TSoft_Extended operator-(TSoft_Extended a) {
        return From_Bits(a.Mant, static_cast<uint16_t>(a.Sign_Exp ^ 0x8000u));
    }

    // Adds b in place.
    TSoft_Extended& operator+=(TSoft_Extended b) { return *this = *this + b; }
    // Subtracts b in place.
    TSoft_Extended& operator-=(TSoft_Extended b) { return *this = *this - b; }
    // Multiplies by b in place.
    TSoft_Extended& operator*=(TSoft_Extended b) { return *this = *this * b; }
    // Divides by b in place.
    TSoft_Extended& operator/=(TSoft_Extended b) { return *this = *this / b; }

    // Equal values: -0 equals +0, a NaN equals nothing.
    friend bool operator==(TSoft_Extended a, TSoft_Extended b);
    // Not equal; true when either is a NaN.
    friend bool operator!=(TSoft_Extended a, TSoft_Extended b) { return !(a == b); }
    // Less; false when either is a NaN.
    friend bool operator<(TSoft_Extended a, TSoft_Extended b);
    // Less or equal; false when either is a NaN.
    friend bool operator<=(TSoft_Extended a, TSoft_Extended b);
    // Greater; false when either is a NaN.
    friend bool operator>(TSoft_Extended a, TSoft_Extended b) { return b < a; }
    // Greater or equal; false when either is a NaN.
    friend bool operator>=(TSoft_Extended a, TSoft_Extended b) { return b <= a; }

  private:
    uint64_t Mant = 0;
    uint16_t Sign_Exp = 0;
};

// The square root, rounded once; -0 gives -0 and any other negative number the default NaN.
TSoft_Extended Sqrt(TSoft_Extended x);
// Rounded to the nearest integer, ties to even, as llrint; NaN, infinities and results out of
// range give INT64_MIN, the x87's integer indefinite.
long long Llrint(TSoft_Extended x);
// The magnitude, the sign bit cleared, NaN included.
constexpr TSoft_Extended Fabs(TSoft_Extended x) {
    return TSoft_Extended::From_Bits(x.Mantissa(),
                                     static_cast<uint16_t>(x.Sign_Exponent() & 0x7FFFu));
}
// Whether x is a NaN, or a bit pattern the x87 refuses as an operand (pseudo-NaN,
// pseudo-infinity, unnormal), which every operation treats as one.
bool Is_Nan(TSoft_Extended x);
