#include "world/soft_extended.h"

#include <array>
#include <bit>
#include <utility>

// Compilers without a 128-bit integer (MSVC) take the 32-bit limb path; defining
// VELBOR_SOFT_EXTENDED_PORTABLE forces it so that it is tested where __int128 exists.
#if defined(__SIZEOF_INT128__) && !defined(VELBOR_SOFT_EXTENDED_PORTABLE)
#define VELBOR_SOFT_EXTENDED_INT128 1
__extension__ typedef unsigned __int128 TUint128;
#endif

namespace {
constexpr int Bias = 16383;
constexpr int Max_Biased = 0x7FFF;
constexpr uint16_t Sign_Bit = 0x8000;
constexpr uint64_t Int_Bit = uint64_t{1} << 63;
constexpr uint64_t Quiet_Bit = uint64_t{1} << 62;
constexpr uint64_t Int64_Indefinite = Int_Bit;

enum class TKind { Zero, Finite, Inf, Nan, Unsupported };

// A number taken apart. A finite one is Mant * 2^(Exp - 63) with bit 63 of Mant set, whatever
// its encoding (subnormals are normalized here, so Exp reaches below the normal range).
struct TParts {
    TKind Kind;
    bool Sign;
    int Exp;
    uint64_t Mant;
};

TParts Unpack(TSoft_Extended x) {
    const uint64_t m = x.Mantissa();
    const int biased = x.Sign_Exponent() & Max_Biased;
    const bool sign = (x.Sign_Exponent() & Sign_Bit) != 0;
    if (biased == 0) {
        if (m == 0) return {TKind::Zero, sign, 0, 0};
        // Subnormal, or pseudo-denormal with the integer bit set: both have the exponent of 1.
        const int shift = std::countl_zero(m);
        return {TKind::Finite, sign, 1 - Bias - shift, m << shift};
    }
    // Pseudo-infinities, pseudo-NaNs and unnormals lack the integer bit; the x87 refuses them.
    if ((m & Int_Bit) == 0) return {TKind::Unsupported, sign, 0, m};
    if (biased == Max_Biased) return {(m << 1) == 0 ? TKind::Inf : TKind::Nan, sign, 0, m};
    return {TKind::Finite, sign, biased - Bias, m};
}

constexpr TSoft_Extended Make(bool sign, int biased, uint64_t mant) {
    return TSoft_Extended::From_Bits(mant, static_cast<uint16_t>((sign ? Sign_Bit : 0) | biased));
}

constexpr TSoft_Extended Zero(bool sign) {
    return Make(sign, 0, 0);
}

constexpr TSoft_Extended Infinity(bool sign) {
    return Make(sign, Max_Biased, Int_Bit);
}

// The x87's real indefinite, the result of an invalid operation.
constexpr TSoft_Extended Default_Nan() {
    return Make(true, Max_Biased, Int_Bit | Quiet_Bit);
}

constexpr TSoft_Extended Quieted(TSoft_Extended x) {
    return TSoft_Extended::From_Bits(x.Mantissa() | Quiet_Bit, x.Sign_Exponent());
}

// The NaN the x87 returns when an operand is a NaN or unsupported: an unsupported operand gives
// the default NaN; a quiet NaN beats a signalling one; else the larger significand, the positive
// one on a tie; always quiet.
TSoft_Extended Nan_Result(TSoft_Extended a, const TParts& pa, TSoft_Extended b, const TParts& pb) {
    if (pa.Kind == TKind::Unsupported || pb.Kind == TKind::Unsupported) return Default_Nan();
    if (pa.Kind != TKind::Nan) return Quieted(b);
    if (pb.Kind != TKind::Nan) return Quieted(a);
    const bool a_signals = (a.Mantissa() & Quiet_Bit) == 0;
    const bool b_signals = (b.Mantissa() & Quiet_Bit) == 0;
    if (a_signals != b_signals) return Quieted(a_signals ? b : a);
    const uint64_t mag_a = a.Mantissa() & ~Int_Bit;
    const uint64_t mag_b = b.Mantissa() & ~Int_Bit;
    if (mag_a != mag_b) return Quieted(mag_a > mag_b ? a : b);
    return Quieted(a.Sign_Exponent() <= b.Sign_Exponent() ? a : b);
}

// Rounds (m + r / 2^64) * 2^(exp - 63), m with bit 63 set, to nearest even once, subnormal
// results included, and packs it.
TSoft_Extended Round_Pack(bool sign, int exp, uint64_t m, uint64_t r) {
    int biased = exp + Bias;
    if (biased >= Max_Biased) return Infinity(sign);
    if (biased <= 0) {
        // Shift into the subnormal position first, so that rounding happens once, there.
        const int shift = 1 - biased;
        if (shift > 64) return Zero(sign); // below half the smallest subnormal
        const uint64_t lost = shift == 64 ? r : r << (64 - shift);
        if (shift == 64) {
            r = m | (lost != 0 ? 1 : 0);
            m = 0;
        } else {
            r = (m << (64 - shift)) | (r >> shift) | (lost != 0 ? 1 : 0);
            m >>= shift;
        }
        biased = 0;
    }
    if (r > Int_Bit || (r == Int_Bit && (m & 1) != 0)) {
        ++m;
        if (m == 0) { // carried out of the significand; from the largest finite, to infinity
            m = Int_Bit;
            ++biased;
        }
    }
    // A subnormal rounded up to the smallest normal gains its integer bit and exponent 1.
    if (biased == 0 && (m & Int_Bit) != 0) biased = 1;
    return Make(sign, biased, m);
}

TSoft_Extended Pack_Exact(const TParts& p) {
    return Round_Pack(p.Sign, p.Exp, p.Mant, 0);
}

struct TWide {
    uint64_t Hi, Lo;
};

TWide Mul_64(uint64_t a, uint64_t b) {
#ifdef VELBOR_SOFT_EXTENDED_INT128
    const TUint128 p = static_cast<TUint128>(a) * b;
    return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
#endif
}

// (hi:lo) / d with the remainder, for d with bit 63 set and hi < d, so the quotient fits.
uint64_t Div_128(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& rem) {
#ifdef VELBOR_SOFT_EXTENDED_INT128
    const TUint128 n = (static_cast<TUint128>(hi) << 64) | lo;
    rem = static_cast<uint64_t>(n % d);
    return static_cast<uint64_t>(n / d);
#else
    // Two steps of schoolbook division in 32-bit digits (Knuth's algorithm D; d is normalized).
    constexpr uint64_t base = uint64_t{1} << 32;
    const uint64_t d1 = d >> 32, d0 = d & 0xFFFFFFFFu;
    const uint64_t n1 = lo >> 32, n0 = lo & 0xFFFFFFFFu;
    uint64_t q1 = hi / d1;
    uint64_t rhat = hi - q1 * d1;
    while (q1 >= base || q1 * d0 > ((rhat << 32) | n1)) {
        --q1;
        rhat += d1;
        if (rhat >= base) break;
    }
    const uint64_t mid = (hi << 32) + n1 - q1 * d; // fits: the partial remainder is below d
    uint64_t q0 = mid / d1;
    rhat = mid - q0 * d1;
    while (q0 >= base || q0 * d0 > ((rhat << 32) | n0)) {
        --q0;
        rhat += d1;
        if (rhat >= base) break;
    }
    rem = (mid << 32) + n0 - q0 * d;
    return (q1 << 32) | q0;
#endif
}

// The low word handed to Round_Pack for a truncated quotient or root: zero when exact, else it
// only needs to say below or above half a unit. Neither is ever exactly halfway: a quotient of
// 64-bit significands cannot have 65 significant bits, and a root ending in one half has a
// square that is no integer.
uint64_t Rounding_Word(bool inexact, bool above_half) {
    if (!inexact) return 0;
    return above_half ? Int_Bit | 1 : 1;
}

TSoft_Extended Add_Any(TSoft_Extended a, TSoft_Extended b, bool negate_b) {
    TParts pa = Unpack(a);
    TParts pb = Unpack(b);
    if (pa.Kind >= TKind::Nan || pb.Kind >= TKind::Nan) return Nan_Result(a, pa, b, pb);
    pb.Sign = pb.Sign != negate_b;
    if (pa.Kind == TKind::Inf) {
        if (pb.Kind == TKind::Inf && pa.Sign != pb.Sign) return Default_Nan();
        return Infinity(pa.Sign);
    }
    if (pb.Kind == TKind::Inf) return Infinity(pb.Sign);
    if (pa.Kind == TKind::Zero) {
        // An exact zero sum is -0 only when both are -0 (rounding to nearest).
        if (pb.Kind == TKind::Zero) return Zero(pa.Sign && pb.Sign);
        return Pack_Exact(pb);
    }
    if (pb.Kind == TKind::Zero) return Pack_Exact(pa);

    if (pa.Exp < pb.Exp || (pa.Exp == pb.Exp && pa.Mant < pb.Mant)) std::swap(pa, pb);
    // The smaller one aligned into 128 bits; bits shifted out stick to the lowest bit.
    const int d = pa.Exp - pb.Exp;
    uint64_t b_hi = 0, b_lo = 0;
    if (d == 0) {
        b_hi = pb.Mant;
    } else if (d < 64) {
        b_hi = pb.Mant >> d;
        b_lo = pb.Mant << (64 - d);
    } else if (d == 64) {
        b_lo = pb.Mant;
    } else if (d < 128) {
        b_lo = (pb.Mant >> (d - 64)) | ((pb.Mant << (128 - d)) != 0 ? 1 : 0);
    } else {
        b_lo = 1;
    }

    int exp = pa.Exp;
    uint64_t hi, lo;
    if (pa.Sign == pb.Sign) {
        lo = b_lo;
        hi = pa.Mant + b_hi;
        if (hi < pa.Mant) {
            lo = (lo >> 1) | (hi << 63) | (lo & 1);
            hi = (hi >> 1) | Int_Bit;
            ++exp;
        }
    } else {
        lo = 0 - b_lo;
        hi = pa.Mant - b_hi - (b_lo != 0 ? 1 : 0);
        if (hi == 0 && lo == 0) return Zero(false);
        if (hi == 0) {
            hi = lo;
            lo = 0;
            exp -= 64;
        }
        const int shift = std::countl_zero(hi);
        if (shift != 0) {
            hi = (hi << shift) | (lo >> (64 - shift));
            lo <<= shift;
            exp -= shift;
        }
    }
    return Round_Pack(pa.Sign, exp, hi, lo);
}

// Ceilings of sqrt((t + 1) * 2^56) for the top byte t of a 64-bit word at least 2^62, so a
// guess from the table never falls below the root.
constexpr std::array<uint64_t, 192> Root_Guesses = [] {
    std::array<uint64_t, 192> table{};
    for (uint64_t t = 64; t < 256; ++t) {
        // The smallest g with g * g >= (t + 1) * 2^56; for t = 255 that square is 2^64 itself.
        const uint64_t n = (t + 1) << 56;
        uint64_t low = 0, high = uint64_t{1} << 32;
        while (low < high) {
            const uint64_t mid = low + (high - low) / 2;
            const bool enough = t == 255 ? mid >= (uint64_t{1} << 32) : mid * mid >= n;
            if (enough)
                high = mid;
            else
                low = mid + 1;
        }
        table[t - 64] = low;
    }
    return table;
}();

// The integer square root of (hi:lo), hi at least 2^62, so the root has bit 63 set.
uint64_t Isqrt_128(uint64_t hi, uint64_t lo) {
    // Newton's step from above never drops below the root; two steps on the top word give
    // about 32 good bits, and the full-width steps finish it.
    uint64_t s = Root_Guesses[(hi >> 56) - 64];
    s = (s + hi / s) / 2;
    s = (s + hi / s) / 2;
    uint64_t x = s + 1 >= (uint64_t{1} << 32) ? ~uint64_t{0} : (s + 1) << 32;
    for (;;) {
        if (hi >= x) break; // the quotient would pass 2^64 > x: x is the root
        uint64_t rem;
        const uint64_t q = Div_128(hi, lo, x, rem);
        const uint64_t sum = x + q;
        const uint64_t next = (sum >> 1) | (sum < x ? Int_Bit : 0);
        if (next >= x) break;
        x = next;
    }
    return x;
}

// Orders magnitudes of zeros, finite numbers and infinities.
int Compare_Magnitude(const TParts& a, const TParts& b) {
    const int rank_a = static_cast<int>(a.Kind), rank_b = static_cast<int>(b.Kind);
    if (rank_a != rank_b) return rank_a < rank_b ? -1 : 1;
    if (a.Kind != TKind::Finite) return 0;
    if (a.Exp != b.Exp) return a.Exp < b.Exp ? -1 : 1;
    if (a.Mant != b.Mant) return a.Mant < b.Mant ? -1 : 1;
    return 0;
}

// -1, 0 or 1 for two numbers that are not NaN; the zeros are equal.
int Compare(const TParts& a, const TParts& b) {
    const int sign_a = a.Kind == TKind::Zero ? 0 : (a.Sign ? -1 : 1);
    const int sign_b = b.Kind == TKind::Zero ? 0 : (b.Sign ? -1 : 1);
    if (sign_a != sign_b) return sign_a < sign_b ? -1 : 1;
    if (sign_a == 0) return 0;
    const int magnitude = Compare_Magnitude(a, b);
    return sign_a > 0 ? magnitude : -magnitude;
}

bool Unordered(const TParts& a, const TParts& b) {
    return a.Kind >= TKind::Nan || b.Kind >= TKind::Nan;
}

// Rounds to a binary format with mant_bits significand bits (hidden bit included) and exp_bits
// exponent bits, as the x87 stores one, and returns its bits.
uint64_t To_Binary(TSoft_Extended x, int mant_bits, int exp_bits) {
    const TParts p = Unpack(x);
    const int frac_bits = mant_bits - 1;
    const uint64_t max_biased = (uint64_t{1} << exp_bits) - 1;
    const uint64_t sign = p.Sign ? uint64_t{1} << (frac_bits + exp_bits) : 0;
    const uint64_t infinity = max_biased << frac_bits;
    const uint64_t quiet = uint64_t{1} << (frac_bits - 1);
    switch (p.Kind) {
    case TKind::Zero:
        return sign;
    case TKind::Inf:
        return sign | infinity;
    case TKind::Unsupported:
        return (uint64_t{1} << (frac_bits + exp_bits)) | infinity | quiet;
    case TKind::Nan:
        // The payload's leading bits, quiet.
        return sign | infinity | quiet | ((p.Mant & ~Int_Bit) >> (64 - mant_bits));
    case TKind::Finite:
        break;
    }
    int biased = p.Exp + static_cast<int>(max_biased >> 1);
    if (biased >= static_cast<int>(max_biased)) return sign | infinity;
    int shift = 64 - mant_bits;
    if (biased <= 0) {
        shift += 1 - biased;
        biased = 1;
    }
    uint64_t kept, rest;
    if (shift > 64) {
        kept = 0;
        rest = 1; // far below half the smallest subnormal
    } else if (shift == 64) {
        kept = 0;
        rest = p.Mant;
    } else {
        kept = p.Mant >> shift;
        rest = p.Mant << (64 - shift);
    }
    if (rest > Int_Bit || (rest == Int_Bit && (kept & 1) != 0)) ++kept;
    // Adding the significand with its leading bit carries into the exponent: a subnormal
    // that rounds up to the smallest normal, and the largest finite that rounds to infinity.
    return sign + (static_cast<uint64_t>(biased - 1) << frac_bits) + kept;
}

// Exact conversion from a binary format (see To_Binary); a signalling NaN comes out quiet.
TSoft_Extended From_Binary(uint64_t bits, int mant_bits, int exp_bits) {
    const int frac_bits = mant_bits - 1;
    const int max_biased = (1 << exp_bits) - 1;
    const bool sign = ((bits >> (frac_bits + exp_bits)) & 1) != 0;
    const int biased = static_cast<int>((bits >> frac_bits) & static_cast<uint64_t>(max_biased));
    const uint64_t frac = bits & ((uint64_t{1} << frac_bits) - 1);
    if (biased == max_biased) {
        if (frac == 0) return Infinity(sign);
        return Make(sign, Max_Biased, Int_Bit | Quiet_Bit | (frac << (64 - mant_bits)));
    }
    const int bias = max_biased >> 1;
    if (biased == 0) {
        if (frac == 0) return Zero(sign);
        const int shift = std::countl_zero(frac);
        // frac * 2^(1 - bias - frac_bits) with frac moved up to bit 63.
        return Make(sign, Bias + 1 - bias - frac_bits + 63 - shift, frac << shift);
    }
    return Make(sign, biased - bias + Bias, Int_Bit | (frac << (64 - mant_bits)));
}

} // namespace

TSoft_Extended soft_extended_detail::From_Double(double v) {
    return From_Binary(std::bit_cast<uint64_t>(v), 53, 11);
}

double soft_extended_detail::To_Double(TSoft_Extended x) {
    return std::bit_cast<double>(To_Binary(x, 53, 11));
}

TSoft_Extended::operator float() const {
    return std::bit_cast<float>(static_cast<uint32_t>(To_Binary(*this, 24, 8)));
}

TSoft_Extended::operator long long() const {
    const TParts p = Unpack(*this);
    if (p.Kind == TKind::Zero) return 0;
    // NaN, infinity and |x| >= 2^63 all give the indefinite, which is also -2^63 itself.
    if (p.Kind != TKind::Finite || p.Exp >= 63) return static_cast<long long>(Int64_Indefinite);
    if (p.Exp < 0) return 0;
    const uint64_t magnitude = p.Mant >> (63 - p.Exp);
    return static_cast<long long>(p.Sign ? 0 - magnitude : magnitude);
}

TSoft_Extended soft_extended_detail::Add(TSoft_Extended a, TSoft_Extended b, bool negate_b) {
    return Add_Any(a, b, negate_b);
}

TSoft_Extended soft_extended_detail::Multiply(TSoft_Extended a, TSoft_Extended b) {
    const TParts pa = Unpack(a);
    const TParts pb = Unpack(b);
    if (pa.Kind >= TKind::Nan || pb.Kind >= TKind::Nan) return Nan_Result(a, pa, b, pb);
    const bool sign = pa.Sign != pb.Sign;
    if (pa.Kind == TKind::Inf || pb.Kind == TKind::Inf) {
        if (pa.Kind == TKind::Zero || pb.Kind == TKind::Zero) return Default_Nan();
        return Infinity(sign);
    }
    if (pa.Kind == TKind::Zero || pb.Kind == TKind::Zero) return Zero(sign);
    TWide p = ::Mul_64(pa.Mant, pb.Mant);
    int exp = pa.Exp + pb.Exp + 1;
    if ((p.Hi & Int_Bit) == 0) {
        p.Hi = (p.Hi << 1) | (p.Lo >> 63);
        p.Lo <<= 1;
        --exp;
    }
    return Round_Pack(sign, exp, p.Hi, p.Lo);
}

TSoft_Extended operator/(TSoft_Extended a, TSoft_Extended b) {
    const TParts pa = Unpack(a);
    const TParts pb = Unpack(b);
    if (pa.Kind >= TKind::Nan || pb.Kind >= TKind::Nan) return Nan_Result(a, pa, b, pb);
    const bool sign = pa.Sign != pb.Sign;
    if (pa.Kind == TKind::Inf) return pb.Kind == TKind::Inf ? Default_Nan() : Infinity(sign);
    if (pb.Kind == TKind::Inf) return Zero(sign);
    if (pa.Kind == TKind::Zero) return pb.Kind == TKind::Zero ? Default_Nan() : Zero(sign);
    if (pb.Kind == TKind::Zero) return Infinity(sign);
    // A 64-bit quotient with bit 63 set: ma * 2^64 / mb when ma < mb, else ma * 2^63 / mb.
    uint64_t rem, q;
    int exp;
    if (pa.Mant < pb.Mant) {
        q = Div_128(pa.Mant, 0, pb.Mant, rem);
        exp = pa.Exp - pb.Exp - 1;
    } else {
        q = Div_128(pa.Mant >> 1, pa.Mant << 63, pb.Mant, rem);
        exp = pa.Exp - pb.Exp;
    }
    // rem against half the divisor, without overflow
    return Round_Pack(sign, exp, q, Rounding_Word(rem != 0, rem > pb.Mant - rem));
}

int soft_extended_detail::Compare(TSoft_Extended a, TSoft_Extended b) {
    const TParts pa = Unpack(a);
    const TParts pb = Unpack(b);
    if (Unordered(pa, pb)) return 2;
    return ::Compare(pa, pb);
}

TSoft_Extended Sqrt(TSoft_Extended x) {
    const TParts p = Unpack(x);
    switch (p.Kind) {
    case TKind::Unsupported:
        return Default_Nan();
    case TKind::Nan:
        return Quieted(x);
    case TKind::Zero:
        return x;
    case TKind::Inf:
        return p.Sign ? Default_Nan() : x;
    case TKind::Finite:
        break;
    }
    if (p.Sign) return Default_Nan();
    // Root of n = m * 2^k with k (63 or 64) making the exponent left over even; n is in
    // [2^126, 2^128), so the root has exactly 64 bits.
    const bool odd = (p.Exp & 1) != 0;
    const int k = odd ? 64 : 63;
    const uint64_t hi = odd ? p.Mant : p.Mant >> 1;
    const uint64_t lo = odd ? 0 : p.Mant << 63;
    const uint64_t root = Isqrt_128(hi, lo);
    const TWide square = Mul_64(root, root);
    const uint64_t rem_lo = lo - square.Lo;
    const uint64_t rem_hi = hi - square.Hi - (lo < square.Lo ? 1 : 0);
    // The exact root is never a halfway case; it is above root + 1/2 when rem > root.
    const bool above_half = rem_hi != 0 || rem_lo > root;
    const int exp = 63 + (p.Exp - 63 - k) / 2;
    return Round_Pack(false, exp, root, Rounding_Word(rem_hi != 0 || rem_lo != 0, above_half));
}

long long soft_extended_detail::Llrint(TSoft_Extended x) {
    const TParts p = Unpack(x);
    if (p.Kind == TKind::Zero) return 0;
    if (p.Kind != TKind::Finite || p.Exp >= 63) return static_cast<long long>(Int64_Indefinite);
    if (p.Exp < -1) return 0; // below one half
    const int shift = 63 - p.Exp;
    const uint64_t kept = shift == 64 ? 0 : p.Mant >> shift;
    const uint64_t rest = shift == 64 ? p.Mant : p.Mant << (64 - shift);
    uint64_t magnitude = kept;
    if (rest > Int_Bit || (rest == Int_Bit && (kept & 1) != 0)) ++magnitude;
    if (magnitude >= Int_Bit) return static_cast<long long>(Int64_Indefinite);
    return static_cast<long long>(p.Sign ? 0 - magnitude : magnitude);
}

bool Is_Nan(TSoft_Extended x) {
    const TKind kind = Unpack(x).Kind;
    return kind == TKind::Nan || kind == TKind::Unsupported;
}
