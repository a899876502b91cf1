#include "world/correct_trig.h"

#include <bit>
#include <cmath>
#include <cstdint>
#define MPFR_USE_INTMAX_T
#include <mpfr.h>

// Three tiers answer each call. The first, the pair path, works on sums
// hi + lo of two doubles (about 106 bits), its products made exact by
// std::fma: native arithmetic on every system, the software extended type's
// included. What it cannot decide goes to the extended path, and what that
// cannot decide to MPFR. Each tier returns a result only when its own
// rounding test proves it the correctly rounded one, so which tier answers
// never changes a bit.

// The extended path works on unevaluated sums hi + lo of two extended values
// (about 128 bits) built from exact transformations (Knuth's two-sum,
// Dekker's product). Its result carries a bound E on its distance from the
// exact value; the test in Decide returns the rounded result only when every
// value within E of it rounds the same way. Every bound below is stated for
// the worst case and then taken generously (a factor of 4 or more), so the
// rounding of the bound's own arithmetic never matters.

// The small exact steps are inlined wherever they are used: calls would
// move every extended value through memory.
#if defined(_MSC_VER)
#define VELBOR_INLINE __forceinline
#define VELBOR_NOINLINE __declspec(noinline)
#else
#define VELBOR_INLINE inline __attribute__((always_inline))
#define VELBOR_NOINLINE __attribute__((noinline))
#endif

// x86-64 processors before 2013 lack fused multiply-add, so a build for all
// of them calls the C library's fma: the pair path is compiled with the
// instruction there, and runs where the processor has it (fma is exact
// either way). Without it the C library computes fma in software: the pair
// path takes 860 ns a sine and cosine then, against 120 ns for the x87
// extended path, which answers first there; the software extended type's
// path takes 1700 ns, so its build keeps a copy of the pair path without the
// instruction. Elsewhere std::fma is the instruction (ARM64, x86-64-v3
// builds) or the C library's.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__FMA__)
#define VELBOR_FMA_DISPATCH 1
#endif

namespace {
thread_local TTrig_Counts Counts;

constexpr int Table_Steps = 512;    // table points j / 512
constexpr int Sin_Table_Size = 405; // covers |r| <= pi/4 + a little
constexpr int Atan_Table_Size = 513;

struct TDD {
    real hi = 0, lo = 0;
};

VELBOR_INLINE TDD Two_Sum(real a, real b) {
    const real s = a + b;
    const real bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Needs |a| >= |b| or a == 0.
VELBOR_INLINE TDD Fast_Two_Sum(real a, real b) {
    const real s = a + b;
    return {s, b - (s - a)};
}

// Splits a into two halves of 32 bits each, so that their products are exact.
VELBOR_INLINE void Split(real a, real& h, real& l) {
    const real c = a * 4294967297.0; // 2^32 + 1
    h = c - (c - a);
    l = a - h;
}

// A value with its two halves, for products with it.
struct TSplit {
    real v = 0, h = 0, l = 0;
};

VELBOR_INLINE TSplit Split(real a) {
    TSplit s{a, 0, 0};
    Split(a, s.h, s.l);
    return s;
}

VELBOR_INLINE TDD Two_Prod(const TSplit& a, const TSplit& b) {
    const real p = a.v * b.v;
    return {p, ((a.h * b.h - p) + a.h * b.l + a.l * b.h) + a.l * b.l};
}

VELBOR_INLINE TDD Two_Prod(real a, real b) {
    return Two_Prod(Split(a), Split(b));
}

// a times b, b with at most 32 significant bits (a small integer, a table point).
VELBOR_INLINE TDD Two_Prod_Short(const TSplit& a, real b) {
    const real p = a.v * b;
    return {p, (a.h * b - p) + a.l * b};
}

// a + b for |a.hi| >= |b.hi|; error below 2^-124 of |a|.
VELBOR_INLINE TDD Add_Fast(TDD a, TDD b) {
    const TDD s = Fast_Two_Sum(a.hi, b.hi);
    return Fast_Two_Sum(s.hi, s.lo + (a.lo + b.lo));
}

// Relative error below 2^-124; a.hi and b.hi given with their halves.
VELBOR_INLINE TDD Mul(const TSplit& a_hi, real a_lo, const TSplit& b_hi, real b_lo) {
    const TDD p = Two_Prod(a_hi, b_hi);
    return Fast_Two_Sum(p.hi, p.lo + (a_hi.v * b_lo + a_lo * b_hi.v));
}

VELBOR_INLINE TDD Neg(TDD a) {
    return {-a.hi, -a.lo};
}

// MPFR values of the extended format and back.
void To_Mpfr(mpfr_t out, real v) {
    const TReal_Bits b = Bits_Of(v);
    const int biased = b.Sign_Exponent & 0x7FFF;
    if (biased == 0x7FFF) {
        if (b.Mantissa << 1)
            mpfr_set_nan(out);
        else
            mpfr_set_inf(out, (b.Sign_Exponent & 0x8000) ? -1 : 1);
        return;
    }
    mpfr_set_uj_2exp(out, b.Mantissa, (biased == 0 ? 1 : biased) - 16383 - 63, MPFR_RNDN);
    if (b.Sign_Exponent & 0x8000) mpfr_neg(out, out, MPFR_RNDN);
}

// v rounded to nearest even to the format. Every value met here is normal:
// the tables' entries and the exact path's results (tiny arguments never reach it).
real From_Mpfr(const mpfr_t v) {
    if (mpfr_nan_p(v)) return Real_Of({0xC000000000000000ull, 0xFFFF});
    const uint16_t sign = mpfr_signbit(v) ? 0x8000 : 0;
    if (mpfr_zero_p(v)) return Real_Of({0, sign});
    mpfr_t r;
    if (mpfr_get_exp(v) < 1 - 16382) {
        // Below the normal range: one rounding to the subnormal spacing 2^-16445.
        mpfr_init2(r, mpfr_get_prec(v));
        mpfr_abs(r, v, MPFR_RNDN);
        mpfr_mul_2si(r, r, 16445, MPFR_RNDN);
        const uint64_t mantissa = static_cast<uint64_t>(mpfr_get_uj(r, MPFR_RNDN));
        mpfr_clear(r);
        return Real_Of({mantissa, static_cast<uint16_t>(sign | (mantissa >> 63))});
    }
    mpfr_init2(r, 64);
    mpfr_abs(r, v, MPFR_RNDN);        // rounds to 64 bits
    const long exp = mpfr_get_exp(r); // r = 0.1xxx * 2^exp
    mpfr_mul_2si(r, r, 64 - exp, MPFR_RNDN);
    const uint64_t mantissa = static_cast<uint64_t>(mpfr_get_uj(r, MPFR_RNDN));
    mpfr_clear(r);
    const long biased = exp - 1 + 16383;
    if (biased >= 0x7FFF)
        return Real_Of({0x8000000000000000ull, static_cast<uint16_t>(sign | 0x7FFF)});
    return Real_Of({mantissa, static_cast<uint16_t>(sign | biased)});
}

// hi + lo to about 128 bits of the value v.
TDD Pair_Of(const mpfr_t v) {
    mpfr_t rest;
    mpfr_init2(rest, mpfr_get_prec(v));
    const real hi = From_Mpfr(v);
    mpfr_t h;
    mpfr_init2(h, 64);
    To_Mpfr(h, hi);
    mpfr_sub(rest, v, h, MPFR_RNDN);
    const real lo = From_Mpfr(rest);
    mpfr_clears(rest, h, static_cast<mpfr_ptr>(nullptr));
    return {hi, lo};
}

// A double pair hi + lo, for the pair path.
struct TPair {
    double Hi = 0, Lo = 0;
};

// The sine and cosine of a table point, side by side: one cache line holds both.
struct TPair_Sin_Cos {
    TPair Sin, Cos;
};

// The pair path's constants.
struct TPair_Tables {
    double Half_Pi_1, Half_Pi_2, Half_Pi_3; // pi/2 in three doubles, to about 160 bits
    double Two_Over_Pi;
    TPair Half_Pi;
    TPair_Sin_Cos Sin_Cos[Sin_Table_Size]; // of j / 512
    TPair Atan[Atan_Table_Size];           // of j / 512
    TPair Minus_Sixth, Minus_Third;
    double C4, C6, S5, S7, A5, A7, A9;
};

// v to about 106 bits as a double pair: |v - hi - lo| <= 2^-106 |hi|.
TPair Double_Pair_Of(const mpfr_t v) {
    mpfr_t rest;
    mpfr_init2(rest, mpfr_get_prec(v));
    const double hi = mpfr_get_d(v, MPFR_RNDN);
    mpfr_sub_d(rest, v, hi, MPFR_RNDN); // exact: the precision holds both
    const double lo = mpfr_get_d(rest, MPFR_RNDN);
    mpfr_clear(rest);
    return {hi, lo};
}

struct TTables {
    TPair_Tables Pairs;
    real Half_Pi_1, Half_Pi_2, Half_Pi_3; // pi/2 in three pieces, to about 192 bits
    TSplit Half_Pi_1_Split, Half_Pi_2_Split;
    real Two_Over_Pi;
    TDD Half_Pi;
    real Half_Pi_Rounded;
    TDD Sin[Sin_Table_Size], Cos[Sin_Table_Size];                // of j / 512
    TSplit Sin_Split[Sin_Table_Size], Cos_Split[Sin_Table_Size]; // their high parts
    TDD Atan[Atan_Table_Size];                                   // of j / 512
    real S3, S5, S7, S9, C2, C4, C6, C8, A3, A5, A7, A9, A11, A13;

    // Out of line: the callers inline Tables() and keep only its guard.
    VELBOR_NOINLINE TTables() {
        const mpfr_prec_t prec = 256;
        mpfr_t pi, v, w;
        mpfr_inits2(prec, pi, v, w, static_cast<mpfr_ptr>(nullptr));
        mpfr_const_pi(pi, MPFR_RNDN);
        mpfr_div_2ui(v, pi, 1, MPFR_RNDN);
        Half_Pi = Pair_Of(v);
        Half_Pi_Rounded = Half_Pi.hi;
        // Three pieces: each the rounded rest of what the earlier ones leave.
        real* pieces[3] = {&Half_Pi_1, &Half_Pi_2, &Half_Pi_3};
        for (real* p : pieces) {
            *p = From_Mpfr(v);
            To_Mpfr(w, *p);
            mpfr_sub(v, v, w, MPFR_RNDN);
        }
        Half_Pi_1_Split = Split(Half_Pi_1);
        mpfr_div_2ui(v, pi, 1, MPFR_RNDN);
        Pairs.Half_Pi = Double_Pair_Of(v);
        double* double_pieces[3] = {&Pairs.Half_Pi_1, &Pairs.Half_Pi_2, &Pairs.Half_Pi_3};
        for (double* p : double_pieces) {
            *p = mpfr_get_d(v, MPFR_RNDN);
            mpfr_sub_d(v, v, *p, MPFR_RNDN);
        }
        Half_Pi_2_Split = Split(Half_Pi_2);
        mpfr_ui_div(v, 2, pi, MPFR_RNDN);
        Two_Over_Pi = From_Mpfr(v);
        Pairs.Two_Over_Pi = mpfr_get_d(v, MPFR_RNDN);
        for (int j = 0; j < Sin_Table_Size; ++j) {
            mpfr_set_si_2exp(v, j, -9, MPFR_RNDN);
            mpfr_sin_cos(v, w, v, MPFR_RNDN);
            Sin[j] = Pair_Of(v);
            Cos[j] = Pair_Of(w);
            Pairs.Sin_Cos[j] = {Double_Pair_Of(v), Double_Pair_Of(w)};
            Sin_Split[j] = Split(Sin[j].hi);
            Cos_Split[j] = Split(Cos[j].hi);
        }
        for (int j = 0; j < Atan_Table_Size; ++j) {
            mpfr_set_si_2exp(v, j, -9, MPFR_RNDN);
            mpfr_atan(v, v, MPFR_RNDN);
            Atan[j] = Pair_Of(v);
            Pairs.Atan[j] = Double_Pair_Of(v);
        }
        mpfr_set_si(v, -1, MPFR_RNDN);
        mpfr_div_ui(w, v, 6, MPFR_RNDN);
        Pairs.Minus_Sixth = Double_Pair_Of(w);
        mpfr_div_ui(w, v, 3, MPFR_RNDN);
        Pairs.Minus_Third = Double_Pair_Of(w);
        mpfr_clears(pi, v, w, static_cast<mpfr_ptr>(nullptr));
        const real one = 1;
        S3 = -one / 6, S5 = one / 120, S7 = -one / 5040, S9 = one / 362880;
        C2 = -one / 2, C4 = one / 24, C6 = -one / 720, C8 = one / 40320;
        A3 = -one / 3, A5 = one / 5, A7 = -one / 7, A9 = one / 9, A11 = -one / 11, A13 = one / 13;
        Pairs.C4 = 1.0 / 24, Pairs.C6 = -1.0 / 720, Pairs.S5 = 1.0 / 120, Pairs.S7 = -1.0 / 5040;
        Pairs.A5 = 1.0 / 5, Pairs.A7 = -1.0 / 7, Pairs.A9 = 1.0 / 9;
    }
};

VELBOR_INLINE const TTables& Tables() {
    static const TTables tables;
    return tables;
}

// Built when the program starts, before any thread or worker process: a
// process forked from a threaded one must not be the first to allocate them.
[[maybe_unused]] const TTables& Tables_At_Start = Tables();

// The rounded value of the exact result, known to lie within e of hi + lo
// (|lo| at most half an ulp of hi), or false when values within that
// distance round differently. Rounding is monotone, so bounds below and
// above the exact value that round alike settle it; the bound is widened so
// that the rounding of lo -+ e cannot move them inwards.
VELBOR_INLINE bool Decide(TDD v, real e, real& result) {
    const real w = (e + Fabs(v.lo) * 0x1p-60) * (1 + 0x1p-58);
    const real below = v.hi + (v.lo - w);
    const real above = v.hi + (v.lo + w);
    if (!(below == above)) return false;
    result = below;
    return true;
}

// |x| below this: sin x and atan x round to x, cos x to 1 (x^2/2 is below a
// quarter of the spacing under 1).
const real Tiny = 0x1p-33;
// The fast reduction's range: k below 2^12 keeps its error far below 2^-150.
const real Reduction_Limit = 0x1p12;

// x = k pi/2 + r. Returns r as hi + lo with k's quadrant, and in e a bound on
// the distance of hi + lo from the exact r.
VELBOR_INLINE TDD Reduce(real x, int& quadrant, real& e) {
    const TTables& t = Tables();
    const long long k = Llrint(x * t.Two_Over_Pi);
    const real kr = static_cast<real>(k);
    // |k| < 2^12: k times a half of 32 bits is exact.
    const TDD p1 = Two_Prod_Short(t.Half_Pi_1_Split, kr); // exact
    const TDD s0 = Two_Sum(x, -p1.hi);                    // exact
    const TDD q = Two_Prod_Short(t.Half_Pi_2_Split, kr);  // exact
    const real u = kr * t.Half_Pi_3;
    const TDD a = Two_Sum(s0.hi, -p1.lo); // exact
    const TDD b = Two_Sum(a.hi, -q.hi);   // exact
    // The small terms, each below 2^-63 of the terms above it; their sum
    // errs by less than 2^-62 of their magnitudes. The pieces of pi/2 miss it
    // by 2^-190, k times that, plus the rounding of u. Kept relative to the
    // terms: headings next to multiples of pi/2 are common.
    const real small = a.lo + b.lo + s0.lo - q.lo - u;
    const real small_mag = Fabs(a.lo) + Fabs(b.lo) + Fabs(s0.lo) + Fabs(q.lo) + Fabs(u);
    e = small_mag * 0x1p-60 + (Fabs(kr) + 1) * 0x1p-186;
    quadrant = static_cast<int>(k & 3);
    return Two_Sum(b.hi, small);
}

// sin r and cos r for r = hi + lo within e_r of the exact reduced argument,
// |r| <= pi/4 + 2^-60; each as hi + lo with its own error bound.
VELBOR_INLINE void Kernel(TDD r, real e_r, bool want_sin, bool want_cos, TDD& s, real& es, TDD& c,
                          real& ec) {
    const TTables& t = Tables();
    const bool negative = r.hi < 0;
    if (negative) r = Neg(r);
    const long long j = Llrint(r.hi * Table_Steps);
    const real a = static_cast<real>(j) * 0x1p-9;
    // r.hi - a is exact: both lie within 2^-10 of each other and a >= 2^-9 or a = 0.
    const TDD d = Two_Sum(r.hi - a, r.lo);
    const real t1 = d.hi;
    const real z = t1 * t1;
    // sin d - d and cos d - 1, |d| <= 2^-10 + 2^-60: series cut where the next
    // term is below 2^-120 of the first; relative error below 2^-60.
    const real sp = t1 * z * (t.S3 + z * (t.S5 + z * (t.S7 + z * t.S9)));
    const real cm = z * (t.C2 + z * (t.C4 + z * (t.C6 + z * t.C8)));
    const TDD& S = t.Sin[j];
    const TDD& C = t.Cos[j];
    const TSplit d_split = Split(d.hi);
    const real shared = e_r + Fabs(t1) * 0x1p-108;
    if (want_sin) {
        // sin(a + d) = S + C d + (S (cos d - 1) + C (sin d - d))
        const real p = S.hi * cm, q = C.hi * sp;
        // For j >= 1, S > 2 |d| >= |C d|.
        const TDD cd = Mul(d_split, d.lo, t.Cos_Split[j], C.lo);
        const TDD main = j == 0 ? cd : Add_Fast(S, cd);
        const TDD sum = Two_Sum(main.hi, p + q);
        s = Fast_Two_Sum(sum.hi, sum.lo + main.lo);
        es = (Fabs(p) + Fabs(q)) * 0x1p-57 + (Fabs(S.hi) + Fabs(C.hi * t1)) * 0x1p-119 +
             Fabs(s.hi) * 0x1p-120 + shared;
        if (negative) s = Neg(s);
    }
    if (want_cos) {
        // cos(a + d) = C - S d + (C (cos d - 1) - S (sin d - d))
        const real p = C.hi * cm, q = S.hi * sp;
        const TDD main = Add_Fast(C, Neg(Mul(d_split, d.lo, t.Sin_Split[j], S.lo))); // C > 0.7
        const TDD sum = Two_Sum(main.hi, p - q);
        c = Fast_Two_Sum(sum.hi, sum.lo + main.lo);
        ec = (Fabs(p) + Fabs(q)) * 0x1p-57 + (Fabs(C.hi) + Fabs(S.hi * t1)) * 0x1p-119 +
             Fabs(c.hi) * 0x1p-120 + shared;
    }
}

// Fast sine and cosine of x; which of them is wanted and decided, by flags.
void Fast_Sin_Cos(real x, bool want_sin, bool want_cos, real& s, bool& s_ok, real& c, bool& c_ok) {
    s_ok = c_ok = false;
    const real ax = Fabs(x);
    if (!(ax <= Reduction_Limit)) return; // large, infinite or NaN
    if (ax < Tiny) {
        s = x, c = 1;
        s_ok = c_ok = true;
        return;
    }
    int quadrant = 0;
    real e_r = 0;
    const TDD r = Reduce(x, quadrant, e_r);
    TDD sr, cr;
    real es = 0, ec = 0;
    // sin x and cos x are +-sin r or +-cos r by the quadrant.
    const bool swap = quadrant & 1;
    Kernel(r, e_r, swap ? want_cos : want_sin, swap ? want_sin : want_cos, sr, es, cr, ec);
    if (want_sin) {
        TDD v = swap ? cr : sr;
        if (quadrant >= 2) v = Neg(v);
        s_ok = Decide(v, swap ? ec : es, s);
    }
    if (want_cos) {
        TDD v = swap ? sr : cr;
        if (quadrant == 1 || quadrant == 2) v = Neg(v);
        c_ok = Decide(v, swap ? es : ec, c);
    }
}

// ---- The pair path. Every bound below is worked out for the worst case and
// then taken at least four times over, so the rounding of the bound's own
// arithmetic never matters. The project compiles with -ffp-contract=off: the
// sums and products round as written, and the exact steps stay exact.
namespace pair_path {
VELBOR_INLINE TPair Two_Sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Needs the exponent of a at least that of b, or a == 0.
VELBOR_INLINE TPair Fast_Two_Sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Exact while a b and its error stay in the normal range.
VELBOR_INLINE TPair Two_Prod(double a, double b) {
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
}

VELBOR_INLINE TPair Neg(TPair a) {
    return {-a.Hi, -a.Lo};
}

// Added to a double below 2^51 in magnitude, rounds it to an integer, which
// the sum's last 52 bits hold as 2^51 plus it (round to nearest, the only mode
// the simulation runs in).
constexpr double Round_Shift = 0x1.8p52;

// 2^n for -1022 <= n <= 1023.
VELBOR_INLINE double Pow2(int n) {
    return std::bit_cast<double>(static_cast<uint64_t>(n + 1023) << 52);
}

// A rounded result, as the extended type is built most cheaply from it: the
// value Hi + Step, exactly, on the x87; its memory image in software.
struct TRounded {
#ifdef VELBOR_SOFTWARE_EXTENDED
    TReal_Bits Bits;
#else
    double Hi = 0, Step = 0;
#endif
};

// The extended value nearest the exact result, known to lie within e of
// v.Hi + v.Lo (|v.Lo| at most half an ulp of v.Hi), or false when values
// within that distance round differently. On the bits and by exact scalings:
// v.Hi's 53 bits are the top of the extended mantissa, and v.Lo and e are
// counted in units u of its last place; the result is v.Hi + n u for the
// integer n nearest v.Lo / u.
VELBOR_INLINE bool Round_Pair(TPair v, double e, TRounded& result) {
    const uint64_t bits = std::bit_cast<uint64_t>(v.Hi);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    // Zeros, subnormals, infinities and NaN fall outside too.
    if (biased < 1023 - 900 || biased > 1023 + 900) return false;
    int exponent = biased - 1023; // u = 2^(exponent - 63)
    const bool negative = (bits >> 63) != 0;
    const uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    double t = v.Lo * Pow2(63 - exponent); // exact, |t| <= 2^10
    double w = e * Pow2(63 - exponent);
    // Just inside a power of two the last place is half as wide.
    const bool below_power = fraction == 0 && (negative ? t > 0 : t < 0);
    if (below_power) {
        t *= 2, w *= 2;
        --exponent;
    }
    // n is the integer nearest t; t - n is exact. The computed distance to the
    // midpoint errs by less than 2^-52.
    const double shifted = t + Round_Shift;
    const double n = shifted - Round_Shift;
    if (!(0.5 - std::fabs(t - n) - w > 0x1p-40)) return false;
#ifdef VELBOR_SOFTWARE_EXTENDED
    // The mantissa of |v.Hi| plus n counted towards larger magnitudes; below a
    // power of two the power's mantissa is 2^64 in the finer places, 0 here.
    const auto n_bits =
        static_cast<int64_t>(std::bit_cast<uint64_t>(shifted) & 0xFFFFFFFFFFFFFull) -
        (int64_t{1} << 51);
    const uint64_t away = static_cast<uint64_t>(negative ? -n_bits : n_bits);
    uint64_t mantissa = below_power ? away : ((fraction | (uint64_t{1} << 52)) << 11) + away;
    if (mantissa == 0) { // the power of two itself
        mantissa = uint64_t{1} << 63;
        ++exponent;
    }
    result.Bits = {mantissa, static_cast<uint16_t>((negative ? 0x8000 : 0) | (exponent + 16383))};
#else
    result = {v.Hi, n * Pow2(exponent - 63)}; // n u exact: 12 bits at most
#endif
    return true;
}

// x = k pi/2 + r for |x| < 2^12. Returns r as hi + lo with k's quadrant, and
// in e a bound on the distance of hi + lo from the exact r.
VELBOR_INLINE TPair Reduce(double xh, double xl, int& quadrant, double& e) {
    const TPair_Tables& t = Tables().Pairs;
    // k nearest x 2/pi, so |r| <= pi/4 + 2^-40: adding 1.5 2^52 rounds to an
    // integer, held in the sum's last bits.
    const double shifted = xh * t.Two_Over_Pi + Round_Shift;
    const double kd = shifted - Round_Shift;
    const TPair p1 = Two_Prod(kd, t.Half_Pi_1); // exact
    // Exact: for |k| >= 2, xh and k pi/2 lie within a factor 2 of each other;
    // for |k| = 1 both are multiples of 2^-53 in [1/2, 2) less than 1 apart.
    const double s0 = xh - p1.Hi;
    const TPair p2 = Two_Prod(kd, t.Half_Pi_2); // exact
    const double u = kd * t.Half_Pi_3;
    const TPair a = Two_Sum(s0, -p1.Lo);   // exact
    const TPair b = Two_Sum(a.Hi, xl);     // exact
    const TPair c = Two_Sum(b.Hi, -p2.Hi); // exact
    // r = c.Hi + the small terms, which are summed with an error below
    // 2^-51 of their magnitudes; the pieces of pi/2 miss it by 2^-160, k
    // times that. Kept relative to the terms: headings next to multiples of
    // pi/2 are common.
    const double small = (a.Lo + (b.Lo + c.Lo)) - (p2.Lo + u);
    const double magnitude =
        std::fabs(a.Lo) + std::fabs(b.Lo) + std::fabs(c.Lo) + std::fabs(p2.Lo) + std::fabs(u);
    e = magnitude * 0x1p-49 + (std::fabs(kd) + 1) * 0x1p-156;
    quadrant = static_cast<int>(std::bit_cast<uint64_t>(shifted) & 3);
    return Two_Sum(c.Hi, small);
}

// d^2 as a pair, to a relative 2^-102 (|d.Lo| at most 2^-50 |d.Hi|).
VELBOR_INLINE TPair Square(TPair d) {
    const TPair z = Two_Prod(d.Hi, d.Hi);
    return {z.Hi, z.Lo + 2 * d.Hi * d.Lo};
}

// d^3 times the pair m (-1/6 or -1/3) from z = d^2, to a relative 2^-98.
VELBOR_INLINE TPair Cubic_Term(TPair d, TPair z, TPair m) {
    const TPair c3 = Two_Prod(d.Hi, z.Hi);
    const double c3_lo = c3.Lo + (d.Hi * z.Lo + d.Lo * z.Hi);
    const TPair p = Two_Prod(c3.Hi, m.Hi);
    return {p.Hi, p.Lo + (c3.Hi * m.Lo + c3_lo * m.Hi)};
}

// a b for a table pair a, within 2^-104 |a.Hi b.Hi| + 2^-52 |a.Hi b.Lo| of it.
VELBOR_INLINE TPair Mul(TPair a, TPair b) {
    const TPair p = Two_Prod(a.Hi, b.Hi);
    return {p.Hi, p.Lo + (a.Hi * b.Lo + a.Lo * b.Hi)};
}

// The sum s0 + s1 + s2 of pairs, each hi at least as large in exponent as the
// next one's; the sum of the lows errs by 2^-51 of their magnitudes.
VELBOR_INLINE TPair Sum(TPair s0, TPair s1, TPair s2) {
    const TPair h1 = Fast_Two_Sum(s0.Hi, s1.Hi);
    const TPair h2 = Fast_Two_Sum(h1.Hi, s2.Hi);
    return Fast_Two_Sum(h2.Hi, (h1.Lo + h2.Lo) + (s0.Lo + (s1.Lo + s2.Lo)));
}

// The sum s0 + s1 of pairs, as above.
VELBOR_INLINE TPair Sum(TPair s0, TPair s1) {
    const TPair h = Fast_Two_Sum(s0.Hi, s1.Hi);
    return Fast_Two_Sum(h.Hi, h.Lo + (s0.Lo + s1.Lo));
}

// d + t + p as a pair for |t| below 2^-20 |d| and p below 2^-42 |d|: the low
// part carries p, to 2^-96 of d.
VELBOR_INLINE TPair Series(TPair d, TPair t, double p) {
    const TPair h = Fast_Two_Sum(d.Hi, t.Hi);
    return {h.Hi, h.Lo + ((d.Lo + t.Lo) + p)};
}

// sin r and cos r for r = hi + lo within e_r of the exact reduced argument,
// |r| <= pi/4 + 2^-40; each as hi + lo with its own error bound.
//
// With a = j / 512 nearest r and d = r - a (|d| <= 2^-10 + 2^-53), and S, C
// the sine and cosine of a:
//   sin r = S + C sin d + S (cos d - 1),   cos r = C - S sin d + C (cos d - 1),
//   sin d = d + (-d^3/6) + p5,  p5 = d^5/120 - d^7/5040, below 2^-46 of d,
//   cos d - 1 = -d^2/2 + p4,    p4 = d^4/24 - d^6/720, below 2^-44.
// The terms are pairs, p4 and p5 carried in their low parts. Errors, as parts
// of M = |S| + |C d| for the sine (|C| + |S d| for the cosine): the tables
// 2^-105, sin d by p5's roundings and the series' end 2^-94.6, cos d - 1 by
// p4's 2^-93, the pair products 2^-97.6, the sum of the small parts 2^-95.5;
// about 2^-92.3 in all, taken as 2^-90. M is at most 4 times the result.
VELBOR_INLINE void Kernel(TPair r, double e_r, bool want_sin, bool want_cos, TPair& s, double& es,
                          TPair& c, double& ec) {
    const TPair_Tables& t = Tables().Pairs;
    const bool negative = r.Hi < 0;
    if (negative) r = Neg(r);
    // The nearest table point a = j / 512: |r.Hi - a| <= 2^-10 exactly. Adding
    // 1.5 2^43 rounds to a multiple of 2^-9, j in the sum's last bits.
    const double shifted = r.Hi + 0x1.8p43;
    const double a = shifted - 0x1.8p43;
    const int j = static_cast<int>(std::bit_cast<uint64_t>(shifted) & 0x3FF);
    // r.Hi - a is exact: for j >= 1 the two lie within a factor 2 of each other.
    const TPair d = Two_Sum(r.Hi - a, r.Lo);
    const TPair z = Square(d);
    const double w = z.Hi, w2 = w * w;
    const TPair sin_d = Series(d, Cubic_Term(d, z, t.Minus_Sixth), d.Hi * w2 * (t.S5 + w * t.S7));
    const TPair cos_d_1{-0.5 * z.Hi, -0.5 * z.Lo + w2 * (t.C4 + w * t.C6)}; // halvings exact
    const TPair_Sin_Cos& T = t.Sin_Cos[j];
    if (want_sin) {
        const TPair cs = Mul(T.Cos, sin_d);
        s = Sum(T.Sin, cs, Mul(T.Sin, cos_d_1));
        es = (std::fabs(T.Sin.Hi) + std::fabs(cs.Hi)) * 0x1p-90 + e_r;
        if (negative) s = Neg(s);
    }
    if (want_cos) {
        const TPair ss = Mul(T.Sin, sin_d);
        c = Sum(T.Cos, Neg(ss), Mul(T.Cos, cos_d_1));
        ec = (std::fabs(T.Cos.Hi) + std::fabs(ss.Hi)) * 0x1p-90 + e_r;
    }
}

// Sine and cosine of x = xh + xl, 2^-34 <= |x| < 2^12, as sums with their
// bounds, those wanted.
VELBOR_INLINE void Sin_Cos_Sums(double xh, double xl, bool want_sin, bool want_cos, TPair& s,
                                double& es, TPair& c, double& ec) {
    int quadrant = 0;
    double e_r = 0;
    const TPair r = Reduce(xh, xl, quadrant, e_r);
    TPair sr, cr;
    double esr = 0, ecr = 0;
    // sin x and cos x are +-sin r or +-cos r by the quadrant.
    const bool swap = quadrant & 1;
    Kernel(r, e_r, swap ? want_cos : want_sin, swap ? want_sin : want_cos, sr, esr, cr, ecr);
    if (want_sin) {
        s = swap ? cr : sr;
        es = swap ? ecr : esr;
        if (quadrant >= 2) s = Neg(s);
    }
    if (want_cos) {
        c = swap ? sr : cr;
        ec = swap ? esr : ecr;
        if (quadrant == 1 || quadrant == 2) c = Neg(c);
    }
}

// Sine and cosine of x = xh + xl as Sin_Cos_Sums takes it, those wanted and
// decided, by flags.
VELBOR_INLINE void Sin_Cos(double xh, double xl, bool want_sin, bool want_cos, TRounded& s,
                           bool& s_ok, TRounded& c, bool& c_ok) {
    TPair sp, cp;
    double es = 0, ec = 0;
    Sin_Cos_Sums(xh, xl, want_sin, want_cos, sp, es, cp, ec);
    s_ok = want_sin && Round_Pair(sp, es, s);
    c_ok = want_cos && Round_Pair(cp, ec, c);
}

// Arctangent of x = +-(xh + xl), 2^-34 <= xh + xl < 2^67, as a sum with its bound.
//
// atan x = atan b + atan d with b = j / 512 nearest x and
// d = (x - b) / (1 + x b); for x > 1, atan x = pi/2 - atan b - atan d with b
// nearest 1/x and d = (1 - b x) / (x + b). |d| <= 2^-10 + 2^-40, and
// atan d = d + (-d^3/3) + p, p = d^5/5 - d^7/7 + d^9/9 below 2^-42 of d,
// carried in the low part. Errors, as parts of M = |pi/2| + |atan b| + |d|
// (pi/2 only for x > 1): tables 2^-105, the quotient 2^-101, p by its
// roundings 2^-91.6 and the series' end 2^-103, the sums of the small parts
// 2^-93.7 and 2^-94.2; about 2^-91 in all, taken as 2^-88. M is at most 4
// times the result.
VELBOR_INLINE void Atan_Sum(double xh, double xl, bool negative, TPair& v, double& e) {
    const TPair_Tables& t = Tables().Pairs;
    const bool inverted = xh > 1;
    // b = j / 512 nearest x or 1/x: adding 1.5 2^43 rounds to a multiple of
    // 2^-9, j in the sum's last bits.
    const double shifted = (inverted ? 1 / xh : xh) + 0x1.8p43;
    const double bj = shifted - 0x1.8p43;
    const int j = static_cast<int>(std::bit_cast<uint64_t>(shifted) & 0x3FF);
    TPair num, den;
    if (inverted) {
        // b x lies within [2/3, 2] (to 2^-50) or is 0, so 1 - p.Hi is exact;
        // b xl is exact (10 bits by 11).
        const TPair p = Two_Prod(bj, xh);
        const TPair n = Two_Sum(1 - p.Hi, -p.Lo);
        num = Two_Sum(n.Hi, n.Lo - bj * xl);
        const TPair s = Two_Sum(xh, bj);
        den = {s.Hi, s.Lo + xl};
    } else {
        // xh - b is exact, and a multiple of xh's last place unless 0, so above |xl|.
        num = Fast_Two_Sum(xh - bj, xl);
        const TPair p = Two_Prod(xh, bj);
        const TPair s = Two_Sum(1, p.Hi);
        den = {s.Hi, s.Lo + (p.Lo + xl * bj)};
    }
    // d = num / den: the remainder of the first quotient is exact, and the
    // correction, below 2^-51 of it, needs only the rounded reciprocal.
    const double q1 = num.Hi / den.Hi;
    const double reciprocal = 1 / den.Hi;
    const double rem = std::fma(-q1, den.Hi, num.Hi);
    const double q2 = ((rem + num.Lo) - q1 * den.Lo) * reciprocal;
    const TPair d = Fast_Two_Sum(q1, q2);
    const TPair z = Square(d);
    const double w = z.Hi;
    const TPair atan_d =
        Series(d, Cubic_Term(d, z, t.Minus_Third), d.Hi * (w * w) * (t.A5 + w * (t.A7 + w * t.A9)));
    const TPair& A = t.Atan[j];
    double magnitude;
    if (inverted) {
        v = Sum(t.Half_Pi, Neg(A), Neg(atan_d));
        magnitude = t.Half_Pi.Hi + A.Hi + std::fabs(d.Hi);
    } else {
        v = Sum(A, atan_d);
        magnitude = A.Hi + std::fabs(d.Hi);
    }
    if (negative) v = Neg(v);
    e = magnitude * 0x1p-88;
}

// Arctangent of x = +-(xh + xl) as Atan_Sum takes it, or false when undecided.
VELBOR_INLINE bool Atan(double xh, double xl, bool negative, TRounded& result) {
    TPair v;
    double e = 0;
    Atan_Sum(xh, xl, negative, v, e);
    return Round_Pair(v, e, result);
}

// The sum of f(x) for the tests, with its bound.
VELBOR_INLINE void Sum_Of(trig_detail::TTrig_Function f, double xh, double xl, bool negative,
                          TPair& v, double& e) {
    TPair unused;
    double unused_e = 0;
    if (f == trig_detail::TTrig_Function::Atan)
        Atan_Sum(xh, xl, negative, v, e);
    else if (f == trig_detail::TTrig_Function::Sin)
        Sin_Cos_Sums(xh, xl, true, false, v, e, unused, unused_e);
    else
        Sin_Cos_Sums(xh, xl, false, true, unused, unused_e, v, e);
}
} // namespace pair_path

using pair_path::TRounded;

// The pair path's entries, on doubles only: an extended value passed through
// memory between functions is slow to load again. Where the build has to
// choose at run time, each is compiled with the fma instruction, and in the
// software type's build once more without it.
#define VELBOR_PAIR_ENTRIES(ns, ...)                                                               \
    namespace ns {                                                                                 \
    __VA_ARGS__ void Sin_Cos(double xh, double xl, bool want_sin, bool want_cos, TRounded& s,      \
                             bool& s_ok, TRounded& c, bool& c_ok) {                                \
        pair_path::Sin_Cos(xh, xl, want_sin, want_cos, s, s_ok, c, c_ok);                          \
    }                                                                                              \
    __VA_ARGS__ bool Atan(double xh, double xl, bool negative, TRounded& result) {                 \
        return pair_path::Atan(xh, xl, negative, result);                                          \
    }                                                                                              \
    __VA_ARGS__ void Sum(trig_detail::TTrig_Function f, double xh, double xl, bool negative,       \
                         TPair& v, double& e) {                                                    \
        pair_path::Sum_Of(f, xh, xl, negative, v, e);                                              \
    }                                                                                              \
    }

#ifdef VELBOR_FMA_DISPATCH
VELBOR_PAIR_ENTRIES(pair_fma, [[gnu::target("fma"), gnu::noinline]])

// False until this file's initialisation has run, which only sends earlier
// calls the slower way.
const bool Has_Fma = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}();
#ifdef VELBOR_SOFTWARE_EXTENDED
VELBOR_PAIR_ENTRIES(pair_plain, [[gnu::noinline]])
#define VELBOR_PAIR_CALL(function, ...)                                                            \
    (Has_Fma ? pair_fma::function(__VA_ARGS__) : pair_plain::function(__VA_ARGS__))
#else
#define VELBOR_PAIR_CALL(function, ...) pair_fma::function(__VA_ARGS__)
#endif
#else
VELBOR_PAIR_ENTRIES(pair_only, VELBOR_INLINE)
#define VELBOR_PAIR_CALL(function, ...) pair_only::function(__VA_ARGS__)
#endif

// Whether the pair path answers first on this processor.
VELBOR_INLINE bool Pair_Path_Runs() {
#if defined(VELBOR_FMA_DISPATCH) && !defined(VELBOR_SOFTWARE_EXTENDED)
    return Has_Fma;
#else
    return true;
#endif
}

// What the pair path makes of an argument: x = xh + xl for its sums, a
// result known without them, or nothing (the paths behind answer).
enum class TPair_Kind { Sums, Known, Outside };

// x split for the pair path: xh + xl = x exactly, xh the top 53 bits. For
// |x| below 2^-33, zeros and subnormals included, the kind is Known.
VELBOR_INLINE TPair_Kind Split(real x, double& xh, double& xl) {
    if (!Pair_Path_Runs()) return TPair_Kind::Outside;
#ifdef VELBOR_SOFTWARE_EXTENDED
    // On the bits: the mantissa's top 53 bits and its last 11.
    const TReal_Bits b = Bits_Of(x);
    const int exponent = (b.Sign_Exponent & 0x7FFF) - 16383;
    if (exponent < -33) return TPair_Kind::Known;
    // Large, infinite, NaN, or an operand the x87 refuses.
    if (exponent > 900 || !(b.Mantissa >> 63)) return TPair_Kind::Outside;
    xh = static_cast<double>(static_cast<int64_t>(b.Mantissa >> 11)) *
         pair_path::Pow2(exponent - 52);
    xl = static_cast<double>(static_cast<int64_t>(b.Mantissa & 0x7FF)) *
         pair_path::Pow2(exponent - 63);
    if (b.Sign_Exponent & 0x8000) xh = -xh, xl = -xl;
#else
    // x rounded to a double and the rest, which has at most 11 bits: exact.
    xh = static_cast<double>(x);
    if (std::fabs(xh) < 0x1p-33) return TPair_Kind::Known;
    // Large, infinite, NaN (an operand the x87 refuses gives one).
    if (!(std::fabs(xh) < 0x1p900)) return TPair_Kind::Outside;
    xl = static_cast<double>(x - static_cast<long double>(xh));
#endif
    return TPair_Kind::Sums;
}

VELBOR_INLINE real Real_From(const TRounded& r) {
#ifdef VELBOR_SOFTWARE_EXTENDED
    return Real_Of(r.Bits);
#else
    return static_cast<long double>(r.Hi) + static_cast<long double>(r.Step); // exact
#endif
}

// The pair path on an extended argument; which of sine and cosine are wanted
// and decided, by flags.
VELBOR_INLINE void Pair_Path_Sin_Cos(real x, bool want_sin, bool want_cos, real& s, bool& s_ok,
                                     real& c, bool& c_ok) {
    s_ok = c_ok = false;
    double xh = 0, xl = 0;
    switch (Split(x, xh, xl)) {
    case TPair_Kind::Known:
        // sin x rounds to x and cos x to 1, as x^2/2 is below a quarter of the spacing under 1.
        s = x, c = 1;
        s_ok = c_ok = true;
        return;
    case TPair_Kind::Outside:
        return;
    case TPair_Kind::Sums:
        break;
    }
    if (!(std::fabs(xh) < 0x1p12)) return;
    TRounded rs, rc;
    VELBOR_PAIR_CALL(Sin_Cos, xh, xl, want_sin, want_cos, rs, s_ok, rc, c_ok);
    if (s_ok) s = Real_From(rs);
    if (c_ok) c = Real_From(rc);
}

// x split for the pair path's arctangent: |x| = xh + xl below 2^66 and its
// sign; Known with the result itself for tiny and huge x.
VELBOR_INLINE TPair_Kind Split_For_Atan(real x, double& xh, double& xl, bool& negative,
                                        real& known) {
    const TPair_Kind kind = Split(x, xh, xl);
    if (kind == TPair_Kind::Known) known = x; // atan x rounds to x
    if (kind != TPair_Kind::Sums) return kind;
    negative = xh < 0;
    if (negative) xh = -xh, xl = -xl;
    if (xh >= 0x1p66) {
        // pi/2 - 1/x with 1/x below 2^-65.9: rounds as pi/2 does, which lies
        // a quarter of an ulp from the nearest midpoint.
        const real half_pi = Tables().Half_Pi_Rounded;
        known = negative ? -half_pi : half_pi;
        return TPair_Kind::Known;
    }
    return TPair_Kind::Sums;
}

// The pair path's arctangent on an extended argument, or false when undecided.
VELBOR_INLINE bool Pair_Path_Atan(real x, real& result) {
    double xh = 0, xl = 0;
    bool negative = false;
    switch (Split_For_Atan(x, xh, xl, negative, result)) {
    case TPair_Kind::Known:
        return true;
    case TPair_Kind::Outside:
        return false;
    case TPair_Kind::Sums:
        break;
    }
    TRounded r;
    if (!VELBOR_PAIR_CALL(Atan, xh, xl, negative, r)) return false;
    result = Real_From(r);
    return true;
}

using TMpfr_Function = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

real Exact(TMpfr_Function f, real x) {
    mpfr_t a, y;
    mpfr_inits2(64, a, y, static_cast<mpfr_ptr>(nullptr));
    To_Mpfr(a, x);
    f(y, a, MPFR_RNDN);
    const real result = From_Mpfr(y);
    mpfr_clears(a, y, static_cast<mpfr_ptr>(nullptr));
    return result;
}

real Slow(TMpfr_Function f, real x) {
    ++Counts.Exact;
    return Exact(f, x);
}

// The extended path and then the exact one: for what the pair path leaves
// undecided, and for every call where it does not run.
VELBOR_INLINE void Extended_First(real x, bool want_sin, bool want_cos, real& s, real& c) {
    real fs, fc;
    bool s_ok, c_ok;
    Fast_Sin_Cos(x, want_sin, want_cos, fs, s_ok, fc, c_ok);
    if (want_sin) {
        if (s_ok)
            ++Counts.Extended, s = fs;
        else
            s = Slow(mpfr_sin, x);
    }
    if (want_cos) {
        if (c_ok)
            ++Counts.Extended, c = fc;
        else
            c = Slow(mpfr_cos, x);
    }
}

VELBOR_INLINE real Extended_First_Atan(real x) {
    real y;
    if (!trig_detail::Fast_Atan(x, y)) return Slow(mpfr_atan, x);
    ++Counts.Extended;
    return y;
}

// The same out of the hot code, behind the pair path.
VELBOR_NOINLINE void Sin_Cos_Behind(real x, bool want_sin, bool want_cos, real& s, real& c) {
    Extended_First(x, want_sin, want_cos, s, c);
}

VELBOR_NOINLINE real Atan_Behind(real x) {
    return Extended_First_Atan(x);
}
} // namespace

namespace trig_detail {
bool Pair_Sin(real x, real& result) {
    real c;
    bool ok, c_ok;
    Pair_Path_Sin_Cos(x, true, false, result, ok, c, c_ok);
    return ok;
}

bool Pair_Cos(real x, real& result) {
    real s;
    bool ok, s_ok;
    Pair_Path_Sin_Cos(x, false, true, s, s_ok, result, ok);
    return ok;
}

bool Pair_Atan(real x, real& result) {
    return Pair_Path_Atan(x, result);
}

bool Pair_Path_Runs() {
    return ::Pair_Path_Runs();
}

bool Pair_Sum(TTrig_Function f, real x, double& hi, double& lo, double& bound) {
    double xh = 0, xl = 0;
    bool negative = false;
    real known;
    if (f == TTrig_Function::Atan) {
        if (Split_For_Atan(x, xh, xl, negative, known) != TPair_Kind::Sums) return false;
    } else if (Split(x, xh, xl) != TPair_Kind::Sums || !(std::fabs(xh) < 0x1p12)) {
        return false;
    }
    TPair v;
    double e = 0;
    VELBOR_PAIR_CALL(Sum, f, xh, xl, negative, v, e);
    hi = v.Hi, lo = v.Lo, bound = e;
    return true;
}

bool Fast_Sin(real x, real& result) {
    real c;
    bool ok, c_ok;
    Fast_Sin_Cos(x, true, false, result, ok, c, c_ok);
    return ok;
}

bool Fast_Cos(real x, real& result) {
    real s;
    bool ok, s_ok;
    Fast_Sin_Cos(x, false, true, s, s_ok, result, ok);
    return ok;
}

bool Fast_Atan(real x, real& result) {
    const TTables& t = Tables();
    if (x != x) {
        result = x + x;
        return true;
    }
    const bool negative = x < 0;
    const real ax = Fabs(x);
    if (ax < Tiny) {
        result = x;
        return true;
    }
    if (ax >= 0x1p66) {
        // pi/2 - 1/x with 1/x below 2^-66: rounds as pi/2 does, which lies a
        // quarter of an ulp from the nearest midpoint.
        result = negative ? -t.Half_Pi_Rounded : t.Half_Pi_Rounded;
        return true;
    }
    // atan x = atan b + atan d with d = (x - b) / (1 + x b) and b near x; for
    // x > 1, atan x = pi/2 - atan b - atan d with b near 1/x and
    // d = (1 - b x) / (x + b). Numerator and denominator are exact (or within
    // 2^-127), and |d| <= 2^-10 + 2^-60.
    const bool inverted = ax > 1;
    const long long j = Llrint(inverted ? Table_Steps / ax : ax * Table_Steps);
    const real b = static_cast<real>(j) * 0x1p-9;
    const TDD xb = Two_Prod_Short(Split(ax), b); // exact: b has at most 10 bits
    TDD num, den;
    if (inverted) {
        // x b lies within [1/2, 2] or is 0, so 1 - xb.hi is exact.
        num = Two_Sum(1 - xb.hi, -xb.lo);
        den = Two_Sum(ax, b);
    } else {
        // x and b lie within 2^-10 of each other, b >= 2^-9 or b = 0: x - b is exact.
        num = {ax - b, 0};
        den = Two_Sum(1, xb.hi);
        den = Fast_Two_Sum(den.hi, den.lo + xb.lo);
    }
    const real q1 = num.hi / den.hi;
    const TDD qd = Two_Prod(q1, den.hi);
    // num.hi - qd.hi is exact: the two lie within an ulp of each other.
    const real q2 = ((((num.hi - qd.hi) - qd.lo) + num.lo) - q1 * den.lo) / den.hi;
    const TDD d = Fast_Two_Sum(q1, q2);
    const real t1 = d.hi;
    const real z = t1 * t1;
    // atan d - d, |d| <= 2^-10: series cut below 2^-120 of d; relative error below 2^-60.
    const real tail =
        t1 * z * (t.A3 + z * (t.A5 + z * (t.A7 + z * (t.A9 + z * (t.A11 + z * t.A13)))));
    // For j >= 1, atan b > b pi/4 > |d|, as |d| <= 2^-10 <= b / 2.
    TDD main = j == 0 ? d : Add_Fast(t.Atan[j], d);
    real magnitude = Fabs(t.Atan[j].hi) + Fabs(t1);
    if (inverted) {
        main = Add_Fast(t.Half_Pi, Neg(main));
        magnitude = magnitude + t.Half_Pi.hi;
    }
    const real signed_tail = inverted ? -tail : tail;
    const TDD sum = Two_Sum(main.hi, signed_tail);
    TDD v = Fast_Two_Sum(sum.hi, sum.lo + main.lo);
    // The quotient's error (below 2^-120 of d) is in the 2^-116 term.
    const real e =
        Fabs(tail) * 0x1p-57 + magnitude * 0x1p-118 + Fabs(t1) * 0x1p-116 + Fabs(v.hi) * 0x1p-116;
    if (negative) v = Neg(v);
    return Decide(v, e, result);
}

real Exact_Sin(real x) {
    return Exact(mpfr_sin, x);
}

real Exact_Cos(real x) {
    return Exact(mpfr_cos, x);
}

real Exact_Atan(real x) {
    return Exact(mpfr_atan, x);
}
} // namespace trig_detail

void Sin_Cos(real x, real& s, real& c) {
    Counts.Results += 2;
    if (!Pair_Path_Runs()) return Extended_First(x, true, true, s, c);
    bool s_ok, c_ok;
    Pair_Path_Sin_Cos(x, true, true, s, s_ok, c, c_ok);
    if (!(s_ok && c_ok)) Sin_Cos_Behind(x, !s_ok, !c_ok, s, c);
}

real Sin(real x) {
    ++Counts.Results;
    real s, c;
    if (!Pair_Path_Runs()) return Extended_First(x, true, false, s, c), s;
    bool s_ok, c_ok;
    Pair_Path_Sin_Cos(x, true, false, s, s_ok, c, c_ok);
    if (!s_ok) Sin_Cos_Behind(x, true, false, s, c);
    return s;
}

real Cos(real x) {
    ++Counts.Results;
    real s, c;
    if (!Pair_Path_Runs()) return Extended_First(x, false, true, s, c), c;
    bool s_ok, c_ok;
    Pair_Path_Sin_Cos(x, false, true, s, s_ok, c, c_ok);
    if (!c_ok) Sin_Cos_Behind(x, false, true, s, c);
    return c;
}

real Atan(real x) {
    ++Counts.Results;
    if (!Pair_Path_Runs()) return Extended_First_Atan(x);
    double xh = 0, xl = 0;
    bool negative = false;
    real known;
    switch (Split_For_Atan(x, xh, xl, negative, known)) {
    case TPair_Kind::Known:
        return known;
    case TPair_Kind::Outside:
        return Atan_Behind(x);
    case TPair_Kind::Sums:
        break;
    }
    TRounded r;
    if (VELBOR_PAIR_CALL(Atan, xh, xl, negative, r)) return Real_From(r);
    // x from its parts, exactly: keeping an x87 value across the call costs more.
    const real magnitude = real(xh) + real(xl);
    return Atan_Behind(negative ? -magnitude : magnitude);
}

TTrig_Counts Trig_Counts() {
    return Counts;
}
