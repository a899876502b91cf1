#pragma once
#include <bit>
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

    // Adds b in place.
    TSoft_Extended& operator+=(TSoft_Extended b);
    // Subtracts b in place.
    TSoft_Extended& operator-=(TSoft_Extended b);
    // Multiplies by b in place.
    TSoft_Extended& operator*=(TSoft_Extended b);
    // Divides by b in place.
    TSoft_Extended& operator/=(TSoft_Extended b);

  private:
    uint64_t Mant = 0;
    uint16_t Sign_Exp = 0;
};

// The general operations, every case; the inline forms below take only normal operands and
// results here and hand everything else on.
namespace soft_extended_detail {
TSoft_Extended Add(TSoft_Extended a, TSoft_Extended b, bool negate_b);
TSoft_Extended Multiply(TSoft_Extended a, TSoft_Extended b);
TSoft_Extended From_Double(double v);
double To_Double(TSoft_Extended x);
long long Llrint(TSoft_Extended x);
// -1, 0, 1, or 2 when unordered.
int Compare(TSoft_Extended a, TSoft_Extended b);

inline constexpr int Bias = 16383;
inline constexpr uint64_t Int_Bit = uint64_t{1} << 63;

// A normal number: exponent neither 0 nor all ones, integer bit set.
constexpr bool Is_Normal(TSoft_Extended x) {
    return static_cast<unsigned>((x.Sign_Exponent() & 0x7FFFu) - 1u) < 0x7FFEu &&
           (x.Mantissa() & Int_Bit) != 0;
}

constexpr TSoft_Extended Make(bool sign, int biased, uint64_t mant) {
    return TSoft_Extended::From_Bits(
        mant, static_cast<uint16_t>((sign ? 0x8000u : 0u) | static_cast<unsigned>(biased)));
}

// The product's high and low words.
inline void Mul_64(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
#if defined(__SIZEOF_INT128__) && !defined(VELBOR_SOFT_EXTENDED_PORTABLE)
    __extension__ typedef unsigned __int128 TUint128;
    const TUint128 p = static_cast<TUint128>(a) * b;
    hi = static_cast<uint64_t>(p >> 64);
    lo = static_cast<uint64_t>(p);
#else
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    lo = (mid << 32) | (p00 & 0xFFFFFFFFu);
#endif
}

// Rounds (m + r / 2^64) to nearest even and packs it with a biased exponent already known to
// be normal; a carry out of the largest finite gives the infinity's encoding, as it should.
inline TSoft_Extended Round_Pack_Normal(bool sign, int biased, uint64_t m, uint64_t r) {
    if (r > Int_Bit || (r == Int_Bit && (m & 1) != 0)) {
        ++m;
        if (m == 0) {
            m = Int_Bit;
            ++biased;
        }
    }
    return Make(sign, biased, m);
}

inline TSoft_Extended Add_Inline(TSoft_Extended a, TSoft_Extended b, bool negate_b) {
    if (!Is_Normal(a) || !Is_Normal(b)) [[unlikely]]
        return Add(a, b, negate_b);
    int ea = a.Sign_Exponent() & 0x7FFF, eb = b.Sign_Exponent() & 0x7FFF;
    uint64_t ma = a.Mantissa(), mb = b.Mantissa();
    bool sa = (a.Sign_Exponent() & 0x8000u) != 0;
    bool sb = ((b.Sign_Exponent() & 0x8000u) != 0) != negate_b;
    if (ea < eb || (ea == eb && ma < mb)) {
        const int te = ea;
        ea = eb;
        eb = te;
        const uint64_t tm = ma;
        ma = mb;
        mb = tm;
        const bool ts = sa;
        sa = sb;
        sb = ts;
    }
    const int d = ea - eb;
    if (d >= 64) [[unlikely]]
        return Add(a, b, negate_b);
    const uint64_t b_hi = mb >> d;
    const uint64_t b_lo = d == 0 ? 0 : mb << (64 - d);
    int exp = ea;
    uint64_t hi, lo;
    if (sa == sb) {
        lo = b_lo;
        hi = ma + b_hi;
        if (hi < ma) {
            lo = (lo >> 1) | (hi << 63) | (lo & 1);
            hi = (hi >> 1) | Int_Bit;
            ++exp;
        }
    } else {
        lo = 0 - b_lo;
        hi = ma - b_hi - (b_lo != 0 ? 1 : 0);
        if (hi == 0) [[unlikely]]
            return Add(a, b, negate_b);
        const int shift = std::countl_zero(hi);
        if (shift != 0) {
            hi = (hi << shift) | (lo >> (64 - shift));
            lo <<= shift;
            exp -= shift;
        }
    }
    if (static_cast<unsigned>(exp - 1) >= 0x7FFEu) [[unlikely]]
        return Add(a, b, negate_b);
    return Round_Pack_Normal(sa, exp, hi, lo);
}
} // namespace soft_extended_detail

// Sum, rounded once.
inline TSoft_Extended operator+(TSoft_Extended a, TSoft_Extended b) {
    return soft_extended_detail::Add_Inline(a, b, false);
}
// Difference, rounded once.
inline TSoft_Extended operator-(TSoft_Extended a, TSoft_Extended b) {
    return soft_extended_detail::Add_Inline(a, b, true);
}
// Product, rounded once.
inline TSoft_Extended operator*(TSoft_Extended a, TSoft_Extended b) {
    using namespace soft_extended_detail;
    if (!Is_Normal(a) || !Is_Normal(b)) [[unlikely]]
        return Multiply(a, b);
    uint64_t hi, lo;
    Mul_64(a.Mantissa(), b.Mantissa(), hi, lo);
    int exp = (a.Sign_Exponent() & 0x7FFF) + (b.Sign_Exponent() & 0x7FFF) - Bias + 1;
    if ((hi & Int_Bit) == 0) {
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        --exp;
    }
    if (static_cast<unsigned>(exp - 1) >= 0x7FFEu) [[unlikely]]
        return Multiply(a, b);
    return Round_Pack_Normal(((a.Sign_Exponent() ^ b.Sign_Exponent()) & 0x8000u) != 0, exp, hi, lo);
}
// Quotient, rounded once.
TSoft_Extended operator/(TSoft_Extended a, TSoft_Extended b);
// The sign flipped, NaN included, as FCHS does.
constexpr TSoft_Extended operator-(TSoft_Extended a) {
    return TSoft_Extended::From_Bits(a.Mantissa(),
                                     static_cast<uint16_t>(a.Sign_Exponent() ^ 0x8000u));
}

inline TSoft_Extended& TSoft_Extended::operator+=(TSoft_Extended b) {
    return *this = *this + b;
}
inline TSoft_Extended& TSoft_Extended::operator-=(TSoft_Extended b) {
    return *this = *this - b;
}
inline TSoft_Extended& TSoft_Extended::operator*=(TSoft_Extended b) {
    return *this = *this * b;
}
inline TSoft_Extended& TSoft_Extended::operator/=(TSoft_Extended b) {
    return *this = *this / b;
}

inline TSoft_Extended::TSoft_Extended(double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const unsigned biased = static_cast<unsigned>(bits >> 52) & 0x7FFu;
    const bool sign = (bits >> 63) != 0;
    if (biased - 1u < 0x7FEu) [[likely]]
        *this = soft_extended_detail::Make(sign, static_cast<int>(biased) - 1023 + 16383,
                                           soft_extended_detail::Int_Bit | (bits << 11));
    else
        *this = soft_extended_detail::From_Double(v);
}

inline TSoft_Extended::TSoft_Extended(long long v) {
    const uint64_t bits = static_cast<uint64_t>(v);
    const uint64_t magnitude = v < 0 ? 0 - bits : bits;
    if (magnitude == 0) return; // positive zero
    const int shift = std::countl_zero(magnitude);
    *this = soft_extended_detail::Make(v < 0, 16383 + 63 - shift, magnitude << shift);
}
inline TSoft_Extended::TSoft_Extended(int v) : TSoft_Extended(static_cast<long long>(v)) {}
inline TSoft_Extended::TSoft_Extended(long v) : TSoft_Extended(static_cast<long long>(v)) {}
inline TSoft_Extended::TSoft_Extended(unsigned long long v) {
    if (v == 0) return;
    const int shift = std::countl_zero(v);
    *this = soft_extended_detail::Make(false, 16383 + 63 - shift, v << shift);
}
inline TSoft_Extended::TSoft_Extended(unsigned v)
    : TSoft_Extended(static_cast<unsigned long long>(v)) {}
inline TSoft_Extended::TSoft_Extended(unsigned long v)
    : TSoft_Extended(static_cast<unsigned long long>(v)) {}

inline TSoft_Extended::operator double() const {
    using namespace soft_extended_detail;
    // A normal double's exponent: its bits are the significand's top 53 rounded once.
    const int biased = (Sign_Exp & 0x7FFF) - Bias + 1023;
    if (!Is_Normal(*this) || static_cast<unsigned>(biased - 1) >= 2046u) [[unlikely]]
        return To_Double(*this);
    uint64_t kept = Mant >> 11;
    const uint64_t rest = Mant << 53;
    if (rest > Int_Bit || (rest == Int_Bit && (kept & 1) != 0)) ++kept;
    const uint64_t sign = static_cast<uint64_t>(Sign_Exp & 0x8000u) << 48;
    // The integer bit carries into the exponent, to infinity from the largest finite.
    return std::bit_cast<double>(sign + (static_cast<uint64_t>(biased - 1) << 52) + kept);
}

// Equal values: -0 equals +0, a NaN equals nothing.
inline bool operator==(TSoft_Extended a, TSoft_Extended b) {
    if (soft_extended_detail::Is_Normal(a) && soft_extended_detail::Is_Normal(b)) [[likely]]
        return a.Mantissa() == b.Mantissa() && a.Sign_Exponent() == b.Sign_Exponent();
    return soft_extended_detail::Compare(a, b) == 0;
}
// Not equal; true when either is a NaN.
inline bool operator!=(TSoft_Extended a, TSoft_Extended b) {
    return !(a == b);
}
namespace soft_extended_detail {
// -1, 0 or 1 for two normal numbers.
inline int Compare_Normal(TSoft_Extended a, TSoft_Extended b) {
    const bool sa = (a.Sign_Exponent() & 0x8000u) != 0, sb = (b.Sign_Exponent() & 0x8000u) != 0;
    if (sa != sb) return sa ? -1 : 1;
    const int ea = a.Sign_Exponent() & 0x7FFF, eb = b.Sign_Exponent() & 0x7FFF;
    int magnitude = 0;
    if (ea != eb)
        magnitude = ea < eb ? -1 : 1;
    else if (a.Mantissa() != b.Mantissa())
        magnitude = a.Mantissa() < b.Mantissa() ? -1 : 1;
    return sa ? -magnitude : magnitude;
}
inline int Compare_Inline(TSoft_Extended a, TSoft_Extended b) {
    if (Is_Normal(a) && Is_Normal(b)) [[likely]]
        return Compare_Normal(a, b);
    return Compare(a, b);
}
} // namespace soft_extended_detail
// Less; false when either is a NaN.
inline bool operator<(TSoft_Extended a, TSoft_Extended b) {
    return soft_extended_detail::Compare_Inline(a, b) < 0;
}
// Less or equal; false when either is a NaN.
inline bool operator<=(TSoft_Extended a, TSoft_Extended b) {
    return soft_extended_detail::Compare_Inline(a, b) <= 0;
}
// Greater; false when either is a NaN.
inline bool operator>(TSoft_Extended a, TSoft_Extended b) {
    return b < a;
}
// Greater or equal; false when either is a NaN.
inline bool operator>=(TSoft_Extended a, TSoft_Extended b) {
    return b <= a;
}

// The square root, rounded once; -0 gives -0 and any other negative number the default NaN.
TSoft_Extended Sqrt(TSoft_Extended x);
// Rounded to the nearest integer, ties to even, as llrint; NaN, infinities and results out of
// range give INT64_MIN, the x87's integer indefinite.
inline long long Llrint(TSoft_Extended x) {
    using namespace soft_extended_detail;
    const int exp = (x.Sign_Exponent() & 0x7FFF) - Bias;
    // Normal and in [2^-1, 2^62); a carry to 2^63 gives INT64_MIN, the indefinite, as it should.
    if (!Is_Normal(x) || static_cast<unsigned>(exp + 1) >= 63u) [[unlikely]]
        return soft_extended_detail::Llrint(x);
    const int shift = 63 - exp;
    const uint64_t kept = shift == 64 ? 0 : x.Mantissa() >> shift;
    const uint64_t rest = shift == 64 ? x.Mantissa() : x.Mantissa() << (64 - shift);
    uint64_t magnitude = kept;
    if (rest > Int_Bit || (rest == Int_Bit && (kept & 1) != 0)) ++magnitude;
    return static_cast<long long>((x.Sign_Exponent() & 0x8000u) != 0 ? 0 - magnitude : magnitude);
}
// The magnitude, the sign bit cleared, NaN included.
constexpr TSoft_Extended Fabs(TSoft_Extended x) {
    return TSoft_Extended::From_Bits(x.Mantissa(),
                                     static_cast<uint16_t>(x.Sign_Exponent() & 0x7FFFu));
}
// Whether x is a NaN, or a bit pattern the x87 refuses as an operand (pseudo-NaN,
// pseudo-infinity, unnormal), which every operation treats as one.
bool Is_Nan(TSoft_Extended x);
