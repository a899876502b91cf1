#include "world/correct_trig.h"

#include <cstdint>
#define MPFR_USE_INTMAX_T
#include <mpfr.h>

// The fast path works on unevaluated sums hi + lo of two extended values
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
#else
#define VELBOR_INLINE inline __attribute__((always_inline))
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

struct TTables {
    real Half_Pi_1, Half_Pi_2, Half_Pi_3; // pi/2 in three pieces, to about 192 bits
    TSplit Half_Pi_1_Split, Half_Pi_2_Split;
    real Two_Over_Pi;
    TDD Half_Pi;
    real Half_Pi_Rounded;
    TDD Sin[Sin_Table_Size], Cos[Sin_Table_Size];                // of j / 512
    TSplit Sin_Split[Sin_Table_Size], Cos_Split[Sin_Table_Size]; // their high parts
    TDD Atan[Atan_Table_Size];                                   // of j / 512
    real S3, S5, S7, S9, C2, C4, C6, C8, A3, A5, A7, A9, A11, A13;

    TTables() {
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
        Half_Pi_2_Split = Split(Half_Pi_2);
        mpfr_ui_div(v, 2, pi, MPFR_RNDN);
        Two_Over_Pi = From_Mpfr(v);
        for (int j = 0; j < Sin_Table_Size; ++j) {
            mpfr_set_si_2exp(v, j, -9, MPFR_RNDN);
            mpfr_sin_cos(v, w, v, MPFR_RNDN);
            Sin[j] = Pair_Of(v);
            Cos[j] = Pair_Of(w);
            Sin_Split[j] = Split(Sin[j].hi);
            Cos_Split[j] = Split(Cos[j].hi);
        }
        for (int j = 0; j < Atan_Table_Size; ++j) {
            mpfr_set_si_2exp(v, j, -9, MPFR_RNDN);
            mpfr_atan(v, v, MPFR_RNDN);
            Atan[j] = Pair_Of(v);
        }
        mpfr_clears(pi, v, w, static_cast<mpfr_ptr>(nullptr));
        const real one = 1;
        S3 = -one / 6, S5 = one / 120, S7 = -one / 5040, S9 = one / 362880;
        C2 = -one / 2, C4 = one / 24, C6 = -one / 720, C8 = one / 40320;
        A3 = -one / 3, A5 = one / 5, A7 = -one / 7, A9 = one / 9, A11 = -one / 11, A13 = one / 13;
    }
};

const TTables& Tables() {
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
} // namespace

namespace trig_detail {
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
    bool s_ok, c_ok;
    Fast_Sin_Cos(x, true, true, s, s_ok, c, c_ok);
    if (!s_ok) s = Slow(mpfr_sin, x);
    if (!c_ok) c = Slow(mpfr_cos, x);
}

real Sin(real x) {
    ++Counts.Results;
    real s;
    return trig_detail::Fast_Sin(x, s) ? s : Slow(mpfr_sin, x);
}

real Cos(real x) {
    ++Counts.Results;
    real c;
    return trig_detail::Fast_Cos(x, c) ? c : Slow(mpfr_cos, x);
}

real Atan(real x) {
    ++Counts.Results;
    real y;
    return trig_detail::Fast_Atan(x, y) ? y : Slow(mpfr_atan, x);
}

TTrig_Counts Trig_Counts() {
    return Counts;
}
