// Sine, cosine and arctangent held against MPFR, correctly rounded to the
// 64-bit mantissa: the arguments the simulation meets, and the hard ones;
// each of the three tiers alone as well as the functions that chain them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>
#define MPFR_USE_INTMAX_T
#include <mpfr.h>

#include "ants/tolvek.h"
#include "sim/run/sim_runner.h"
#include "world/correct_trig.h"
#include "world/numeric.h"
#include "world/seeded_clock.h"

namespace {
using trig_detail::TTrig_Function;

// The hardware's long double is the x87 format on the machines that run
// this test, whichever type the simulation uses.
static_assert(sizeof(long double) >= 10);

real To_Real(long double v) {
    TReal_Bits b;
    std::memcpy(&b.Mantissa, &v, 8);
    std::memcpy(&b.Sign_Exponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return Real_Of(b);
}

long double To_Long_Double(real v) {
    const TReal_Bits b = Bits_Of(v);
    long double out = 0;
    std::memcpy(&out, &b.Mantissa, 8);
    std::memcpy(reinterpret_cast<char*>(&out) + 8, &b.Sign_Exponent, 2);
    return out;
}

// f(x) at the precision of y, by MPFR's own conversions, independent of the
// ones the functions use.
void Evaluate(TTrig_Function f, mpfr_t y, long double x) {
    mpfr_t a;
    mpfr_init2(a, 64);
    mpfr_set_ld(a, x, MPFR_RNDN);
    if (f == TTrig_Function::Sin)
        mpfr_sin(y, a, MPFR_RNDN);
    else if (f == TTrig_Function::Cos)
        mpfr_cos(y, a, MPFR_RNDN);
    else
        mpfr_atan(y, a, MPFR_RNDN);
    mpfr_clear(a);
}

long double Reference(TTrig_Function f, long double x) {
    mpfr_t y;
    mpfr_init2(y, 64);
    Evaluate(f, y, x);
    const long double out = mpfr_get_ld(y, MPFR_RNDN);
    mpfr_clear(y);
    return out;
}

bool Same(long double a, long double b) {
    if (a != a && b != b) return true;
    return std::memcmp(&a, &b, 10) == 0;
}

std::string Hex(long double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%La", v);
    return text;
}

bool Exact_Sin(real x, real& y) {
    y = trig_detail::Exact_Sin(x);
    return true;
}

bool Exact_Cos(real x, real& y) {
    y = trig_detail::Exact_Cos(x);
    return true;
}

bool Exact_Atan(real x, real& y) {
    y = trig_detail::Exact_Atan(x);
    return true;
}

// The three tiers, each alone: a result where its rounding test decides.
struct TTier {
    const char* Name;
    bool (*Of[3])(real, real&); // sine, cosine, arctangent
};

const TTier Tiers[3] = {
    {"pair", {trig_detail::Pair_Sin, trig_detail::Pair_Cos, trig_detail::Pair_Atan}},
    {"extended", {trig_detail::Fast_Sin, trig_detail::Fast_Cos, trig_detail::Fast_Atan}},
    {"exact", {Exact_Sin, Exact_Cos, Exact_Atan}},
};
constexpr int Pair_Tier = 0, Extended_Tier = 1;

const char* Name_Of(TTrig_Function f) {
    return f == TTrig_Function::Sin ? "sin" : f == TTrig_Function::Cos ? "cos" : "atan";
}

// Checks every function the simulation calls on x against the reference, and
// each tier alone where it decides; holds the pair path's sum within its
// bound of the exact value; collects the arguments each tier gave up on.
struct TChecker {
    uint64_t Mismatches = 0;
    std::string First;
    std::vector<long double> Gave_Up[3];
    uint64_t Decided[3] = {};

    void Fail(const std::string& what, long double x, long double got, long double want) {
        if (Mismatches++ == 0)
            First = what + "(" + Hex(x) + ") = " + Hex(got) + ", want " + Hex(want);
    }

    void Tiers_At(TTrig_Function f, long double x, long double want, bool gave_up[3]) {
        for (int t = 0; t < 3; ++t) {
            real got;
            if (!Tiers[t].Of[static_cast<int>(f)](To_Real(x), got)) {
                gave_up[t] = true;
                continue;
            }
            ++Decided[t];
            if (!Same(To_Long_Double(got), want))
                Fail(std::string(Tiers[t].Name) + " " + Name_Of(f), x, To_Long_Double(got), want);
        }
    }

    // The pair path's sum against f(x) at 200 bits, far beyond any bound.
    void Bound_At(TTrig_Function f, long double x) {
        double hi, lo, bound;
        if (!trig_detail::Pair_Sum(f, To_Real(x), hi, lo, bound)) return;
        mpfr_t y;
        mpfr_init2(y, 200);
        Evaluate(f, y, x);
        mpfr_sub_d(y, y, hi, MPFR_RNDN);
        mpfr_sub_d(y, y, lo, MPFR_RNDN);
        mpfr_abs(y, y, MPFR_RNDN);
        const double use = mpfr_get_d(y, MPFR_RNDU) / bound;
        mpfr_clear(y);
        if (!(use <= 1) && Mismatches++ == 0)
            First = std::string("pair ") + Name_Of(f) + "(" + Hex(x) + "): sum " +
                    std::to_string(use) + " times its bound from the exact value";
    }

    void Gave_Up_At(long double x, const bool gave_up[3]) {
        for (int t = 0; t < 3; ++t)
            if (gave_up[t]) Gave_Up[t].push_back(x);
    }

    void Sin_Cos_At(long double x) {
        const long double s = Reference(TTrig_Function::Sin, x);
        const long double c = Reference(TTrig_Function::Cos, x);
        real rs, rc;
        Sin_Cos(To_Real(x), rs, rc);
        if (!Same(To_Long_Double(rs), s)) Fail("Sin_Cos.sin", x, To_Long_Double(rs), s);
        if (!Same(To_Long_Double(rc), c)) Fail("Sin_Cos.cos", x, To_Long_Double(rc), c);
        if (!Same(To_Long_Double(Sin(To_Real(x))), s))
            Fail("Sin", x, To_Long_Double(Sin(To_Real(x))), s);
        if (!Same(To_Long_Double(Cos(To_Real(x))), c))
            Fail("Cos", x, To_Long_Double(Cos(To_Real(x))), c);
        bool gave_up[3] = {};
        Tiers_At(TTrig_Function::Sin, x, s, gave_up);
        Tiers_At(TTrig_Function::Cos, x, c, gave_up);
        Bound_At(TTrig_Function::Sin, x);
        Bound_At(TTrig_Function::Cos, x);
        Gave_Up_At(x, gave_up);
    }

    void Atan_At(long double x) {
        const long double want = Reference(TTrig_Function::Atan, x);
        const long double got = To_Long_Double(Atan(To_Real(x)));
        if (!Same(got, want)) Fail("Atan", x, got, want);
        bool gave_up[3] = {};
        Tiers_At(TTrig_Function::Atan, x, want, gave_up);
        Bound_At(TTrig_Function::Atan, x);
        Gave_Up_At(x, gave_up);
    }
};

// SplitMix64, for arguments that reproduce.
struct TStream {
    uint64_t State;
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi), with all 53 bits of a double.
    double Uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1p-53;
    }
};

// The headings of every ant after every tick of a seeded run.
std::set<double> Headings_Of_Run(uint64_t seed, uint64_t ticks,
                                 std::vector<std::pair<std::string, int32_t>> sets) {
    TSim_Options options;
    options.Ticks = ticks;
    options.No_Draw = true;
    options.Sets = std::move(sets);
    TSim_Runner runner(options.Ini_Path);
    std::set<double> headings;
    runner.On_Figures = [&](const TTick_Figures&) {
        for (const auto& ant : Array_Ants)
            if (ant) headings.insert(ant->Direction);
        return true;
    };
    EXPECT_TRUE(runner.Read_Settings_File());
    const TResult ran = runner.Run(options, seed);
    EXPECT_TRUE(ran) << ran.Message();
    return headings;
}

void Expect_No_Mismatch(const TChecker& c) {
    EXPECT_EQ(c.Mismatches, 0u) << "first: " << c.First;
}

// The pair path is the cheap tier only if it decides almost every call of
// the arguments the simulation meets: at most one in a hundred thousand left.
void Expect_Pair_Path_Decides(const TChecker& c) {
    if (!trig_detail::Pair_Path_Runs()) return; // x87 build on a processor without fma
    const uint64_t left = c.Gave_Up[Pair_Tier].size();
    EXPECT_LE(left * 100000, c.Decided[Pair_Tier] + left)
        << left << " arguments left undecided, first " << Hex(c.Gave_Up[Pair_Tier][0]);
}

// The sine and cosine are taken of a heading d, and of d -+ pi/4 in extended arithmetic.
void Check_Heading(TChecker& c, double d) {
    c.Sin_Cos_At(d);
    c.Sin_Cos_At(To_Long_Double(real(d) - Pi / 4));
    c.Sin_Cos_At(To_Long_Double(real(d) + Pi / 4));
}

struct Settings_Mix {
    const char* name;
    uint64_t ticks;
    std::vector<std::pair<std::string, int32_t>> sets;
};

class Trig_Headings : public ::testing::TestWithParam<Settings_Mix> {};

// Every heading long runs of each settings mix meet, two seeds each.
TEST_P(Trig_Headings, SineAndCosineOfRunHeadingsAreCorrectlyRounded) {
    std::set<double> headings;
    for (uint64_t seed : {1u, 4242u})
        headings.merge(Headings_Of_Run(seed, GetParam().ticks, GetParam().sets));
    TChecker c;
    for (double d : headings)
        Check_Heading(c, d);
    Expect_No_Mismatch(c);
    EXPECT_GT(headings.size(), 1000u) << "the runs turned too little to test anything";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Trig_Headings,
    ::testing::Values(
        Settings_Mix{"defaults", 5000, {}},
        Settings_Mix{
            "crowded_hill", 5000, {{"num_tolvek", 60}, {"roz_velbor", 150}, {"num_eggs", 9}}},
        Settings_Mix{"full_field", 3000, {{"num_tolvek", 99}, {"num_eggs", 9}, {"roz_velbor", 99}}},
        Settings_Mix{"thousand_workers", 400, {{"num_tolvek", 1000}, {"num_vetvicek", 1000}}},
        Settings_Mix{"lonely", 5000, {{"num_tolvek", 3}, {"num_vetvicek", 5}, {"num_eggs", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

class Trig_Random_Headings : public ::testing::TestWithParam<uint64_t> {};

// Headings spread over every value reflections and turns can give, a million
// and a half arguments over the shards.
TEST_P(Trig_Random_Headings, SineAndCosineAreCorrectlyRounded) {
    TStream stream{GetParam()};
    TChecker c;
    for (int i = 0; i < 125000; ++i)
        Check_Heading(c, stream.Uniform(-8.0, 11.0));
    Expect_No_Mismatch(c);
    Expect_Pair_Path_Decides(c);
    // The rare arguments a tier leaves to the next, checked again alone.
    TChecker again;
    for (int t : {Pair_Tier, Extended_Tier})
        for (long double x : c.Gave_Up[t])
            again.Sin_Cos_At(x);
    Expect_No_Mismatch(again);
}

INSTANTIATE_TEST_SUITE_P(Shards, Trig_Random_Headings, ::testing::Values(1, 2, 3, 4));

class Trig_Ratios : public ::testing::TestWithParam<int> {};

// Every dy / dx the heading rule can take on the field: all integer
// differences within the field's width and height, a quarter per shard.
TEST_P(Trig_Ratios, ArctangentOfEveryFieldRatioIsCorrectlyRounded) {
    TChecker c;
    for (int dx = -800 + GetParam(); dx <= 800; dx += 4) {
        if (dx == 0) continue;
        for (int dy = -640; dy <= 640; ++dy)
            c.Atan_At(static_cast<long double>(dy) / dx);
    }
    Expect_No_Mismatch(c);
    Expect_Pair_Path_Decides(c);
}

INSTANTIATE_TEST_SUITE_P(Shards, Trig_Ratios, ::testing::Values(0, 1, 2, 3));

// Neighbours of multiples of pi/4 and pi/2, near and far (within 16 ulps).
std::vector<long double> Near_Multiples_Of_Quarter_Pi() {
    std::vector<long double> out;
    mpfr_t v;
    mpfr_init2(v, 256);
    std::vector<long long> ks;
    for (long long k = -80; k <= 80; ++k)
        ks.push_back(k);
    for (long long k :
         {1ll << 12, 5215ll, (1ll << 14) + 1, 1ll << 20, 123456789ll, 1ll << 40, 1ll << 62})
        ks.push_back(k), ks.push_back(-k);
    for (long long k : ks) {
        mpfr_const_pi(v, MPFR_RNDN);
        mpfr_mul_si(v, v, k, MPFR_RNDN);
        mpfr_div_2ui(v, v, 2, MPFR_RNDN);
        const long double center = mpfr_get_ld(v, MPFR_RNDN);
        long double below = center, above = center;
        out.push_back(center);
        for (int i = 0; i < 16; ++i) {
            below = std::nextafter(below, -HUGE_VALL);
            above = std::nextafter(above, HUGE_VALL);
            out.push_back(below);
            out.push_back(above);
        }
    }
    mpfr_clear(v);
    return out;
}

struct Hard_Case {
    const char* name;
    std::vector<long double> (*arguments)();
};

class Trig_Hard_Cases : public ::testing::TestWithParam<Hard_Case> {};

TEST_P(Trig_Hard_Cases, AllThreeAreCorrectlyRounded) {
    TChecker c;
    for (long double x : GetParam().arguments()) {
        c.Sin_Cos_At(x);
        c.Atan_At(x);
    }
    Expect_No_Mismatch(c);
}

std::vector<long double> Zeros_Tiny_Huge() {
    const long double d = std::numeric_limits<long double>::denorm_min();
    const long double m = std::numeric_limits<long double>::min();
    const long double big = std::numeric_limits<long double>::max();
    std::vector<long double> out{0.0L,
                                 -0.0L,
                                 d,
                                 3 * d,
                                 m,
                                 m * 1.5L,
                                 0x1p-40L,
                                 0x1p-34L,
                                 0x1p-33L,
                                 std::nextafter(0x1p-33L, 0.0L),
                                 std::nextafter(0x1p-33L, 1.0L),
                                 0x1p-32L,
                                 0x1p-20L,
                                 0x1p-10L,
                                 1e-5L,
                                 0x1p12L,
                                 std::nextafter(0x1p12L, 0.0L),
                                 std::nextafter(0x1p12L, 1e9L),
                                 0x1p64L,
                                 0x1p65L,
                                 0x1p66L,
                                 std::nextafter(0x1p66L, 0.0L),
                                 0x1p100L,
                                 1e300L,
                                 1e4000L,
                                 big};
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i)
        out.push_back(-out[i]);
    return out;
}

// Random bit patterns over every exponent: the fast path's edges and the exact path's range.
std::vector<long double> Random_Patterns() {
    TStream stream{99};
    std::vector<long double> out;
    for (int i = 0; i < 30000; ++i) {
        const uint64_t mantissa = stream.Next() | 0x8000000000000000ull;
        const auto exponent = static_cast<uint16_t>(16383 - 80 + stream.Next() % 160);
        const uint16_t sign = (stream.Next() & 1) ? 0x8000 : 0;
        out.push_back(To_Long_Double(Real_Of({mantissa, static_cast<uint16_t>(sign | exponent)})));
    }
    return out;
}

// The arguments where the extended path's rounding test gives up, found
// among field ratios and headings: the exact path has to answer them right.
std::vector<long double> Where_The_Fast_Path_Gives_Up() {
    TStream stream{7};
    std::vector<long double> gave_up;
    for (int i = 0; i < 200000 && gave_up.size() < 200; ++i) {
        const long double x = stream.Uniform(-8.0, 11.0);
        real out;
        if (!trig_detail::Fast_Sin(To_Real(x), out) || !trig_detail::Fast_Cos(To_Real(x), out))
            gave_up.push_back(x);
        const long double ratio =
            static_cast<long double>(static_cast<int>(stream.Next() % 20001) - 10000) /
            static_cast<int>(stream.Next() % 10000 + 1);
        if (!trig_detail::Fast_Atan(To_Real(ratio), out)) gave_up.push_back(ratio);
    }
    EXPECT_FALSE(gave_up.empty()) << "no argument left to the exact path";
    return gave_up;
}

// m 2^-95, in [2^-32, 2^-31) for m with its top bit set; the last place there is 2^-95.
long double Scaled(uint64_t m) {
    return std::ldexp(static_cast<long double>(m), -95);
}

// The integer nearest cbrt(c 2^189).
uint64_t Cube_Root(unsigned c) {
    mpfr_t v;
    mpfr_init2(v, 256);
    mpfr_set_ui_2exp(v, c, 189, MPFR_RNDN);
    mpfr_cbrt(v, v, MPFR_RNDN);
    const auto m = static_cast<uint64_t>(mpfr_get_uj(v, MPFR_RNDN));
    mpfr_clear(v);
    return m;
}

// The arguments whose results lie nearer a rounding midpoint than a tier's
// bound, some nearer than every fast tier's, with their signs flipped. For
// x in [2^-32, 2^-31), sin x = x - x^3/6 + ... and atan x = x - x^3/3 + ...
// lie half a last place below x where x^3 is 3 2^-96 or 6 2^-96, and cos x
// = 1 - x^2/2 + ... on the midpoint under 1 near x = 2^-32; arctangents of
// large x near pi/2 - 1/x are placed on a midpoint by x = 1 / (pi/2 - it).
// Moving the argument k places moves the result about k 2^-63 places from the
// midpoint.
std::vector<long double> Near_Rounding_Midpoints() {
    std::vector<long double> out;
    const uint64_t sin_root = Cube_Root(6), atan_root = Cube_Root(3);
    for (int k = -1; k <= 46; k += 1) {
        const uint64_t step = k < 0 ? 0 : uint64_t{1} << k;
        for (uint64_t root : {sin_root, atan_root}) {
            out.push_back(Scaled(root + step));
            out.push_back(Scaled(root - step));
        }
        out.push_back(Scaled((uint64_t{1} << 63) + step));                  // just above 2^-32
        out.push_back(std::ldexp(static_cast<long double>(0 - step), -96)); // just below
    }
    mpfr_t v, m;
    mpfr_inits2(256, v, m, static_cast<mpfr_ptr>(nullptr));
    for (int g : {12, 20, 30, 41, 50, 60}) {
        // The midpoint nearest pi/2 - 2^-g, in the binade [1, 2) where the last place is 2^-63.
        mpfr_const_pi(v, MPFR_RNDN);
        mpfr_div_2ui(v, v, 1, MPFR_RNDN);
        mpfr_set_ui_2exp(m, 1, -g, MPFR_RNDN);
        mpfr_sub(m, v, m, MPFR_RNDN);
        mpfr_mul_2ui(m, m, 63, MPFR_RNDN);
        mpfr_floor(m, m);
        mpfr_add_d(m, m, 0.5, MPFR_RNDN);
        mpfr_div_2ui(m, m, 63, MPFR_RNDN);
        mpfr_sub(v, v, m, MPFR_RNDN);
        mpfr_ui_div(v, 1, v, MPFR_RNDN);
        long double x = mpfr_get_ld(v, MPFR_RNDN);
        for (int i = 0; i < 4; ++i) {
            out.push_back(x);
            x = std::nextafter(x, HUGE_VALL);
        }
    }
    mpfr_clears(v, m, static_cast<mpfr_ptr>(nullptr));
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i)
        out.push_back(-out[i]);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Trig_Hard_Cases,
    ::testing::Values(Hard_Case{"zeros_tiny_huge", Zeros_Tiny_Huge},
                      Hard_Case{"near_multiples_of_quarter_pi", Near_Multiples_Of_Quarter_Pi},
                      Hard_Case{"random_bit_patterns", Random_Patterns},
                      Hard_Case{"where_the_fast_path_gives_up", Where_The_Fast_Path_Gives_Up},
                      Hard_Case{"near_rounding_midpoints", Near_Rounding_Midpoints}),
    [](const auto& info) { return std::string(info.param.name); });

// Each tier answers what the one before leaves: near rounding midpoints the
// pair path gives up where the extended path decides, and both give up where
// only MPFR can answer; the chained functions answer every one right.
TEST(Trig_Tiers, EachTierAnswersWhatTheOneBeforeLeaves) {
    const std::vector<long double> arguments = Near_Rounding_Midpoints();
    for (TTrig_Function f : {TTrig_Function::Sin, TTrig_Function::Cos, TTrig_Function::Atan}) {
        int pair_decides = 0, extended_decides = 0, only_exact = 0;
        for (long double x : arguments) {
            real y;
            if (Tiers[Pair_Tier].Of[static_cast<int>(f)](To_Real(x), y))
                ++pair_decides;
            else if (Tiers[Extended_Tier].Of[static_cast<int>(f)](To_Real(x), y))
                ++extended_decides;
            else
                ++only_exact;
        }
        if (trig_detail::Pair_Path_Runs()) {
            EXPECT_GT(pair_decides, 0) << Name_Of(f);
            EXPECT_GT(extended_decides, 0)
                << Name_Of(f) << ": no argument left to the extended path";
        }
        EXPECT_GT(only_exact, 0) << Name_Of(f) << ": no argument left to the exact path";
    }
    TChecker c;
    for (long double x : arguments) {
        c.Sin_Cos_At(x);
        c.Atan_At(x);
    }
    Expect_No_Mismatch(c);
}

// Infinities and NaN: NaN for the sine and cosine, +-pi/2 for the arctangent.
TEST(Trig_Special, InfinitiesAndNaN) {
    for (long double x : {HUGE_VALL, -HUGE_VALL, std::numeric_limits<long double>::quiet_NaN()}) {
        const long double s = To_Long_Double(Sin(To_Real(x))), c = To_Long_Double(Cos(To_Real(x)));
        EXPECT_NE(s, s) << Hex(x);
        EXPECT_NE(c, c) << Hex(x);
    }
    EXPECT_TRUE(
        Same(To_Long_Double(Atan(To_Real(HUGE_VALL))), Reference(TTrig_Function::Atan, HUGE_VALL)));
    EXPECT_TRUE(Same(To_Long_Double(Atan(To_Real(-HUGE_VALL))),
                     Reference(TTrig_Function::Atan, -HUGE_VALL)));
    const long double n =
        To_Long_Double(Atan(To_Real(std::numeric_limits<long double>::quiet_NaN())));
    EXPECT_NE(n, n);
}

// Pi and the simulation's constant agree to the bit.
TEST(Trig_Special, PiIsPiRounded) {
    mpfr_t v;
    mpfr_init2(v, 64);
    mpfr_const_pi(v, MPFR_RNDN);
    EXPECT_TRUE(Same(To_Long_Double(Pi), mpfr_get_ld(v, MPFR_RNDN)));
    mpfr_clear(v);
}
} // namespace

// The rounded root of a sum of squares, where a double root decides it, rounds as the x87's
// extended root does: every small sum, and around each square and each midpoint's square
// (k^2 + k, the integers nearest (k + 1/2)^2) up to where the double path stops.
TEST(Round_Root, RoundsAsTheExtendedRootDoes) {
    const auto x87 = [](int64_t s) {
        return static_cast<int32_t>(static_cast<uint32_t>(
            static_cast<uint64_t>(std::llrint(std::sqrt(static_cast<long double>(s))))));
    };
    std::vector<int64_t> sums;
    for (int64_t s = -4; s < (int64_t{1} << 16); ++s)
        sums.push_back(s);
    const auto around = [&](int64_t k) {
        for (int64_t s : {k * k - 1, k * k, k * k + 1, k * k + k, k * k + k + 1})
            sums.push_back(s);
    };
    for (int64_t k = 1; k < (int64_t{1} << 25) + 2; k += 997)
        around(k);
    for (int64_t k : {int64_t{1} << 24, (int64_t{1} << 25) - 1, int64_t{1} << 25,
                      (int64_t{1} << 25) + 1, int64_t{3037000499}})
        around(k);
    for (int64_t s : {(int64_t{1} << 50) - 1, int64_t{1} << 50, (int64_t{1} << 50) + 1,
                      std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()})
        sums.push_back(s);
    int mismatches = 0;
    for (int64_t s : sums)
        if (Round_Root(s) != x87(s) && ++mismatches <= 5) ADD_FAILURE() << "s = " << s;
    EXPECT_EQ(mismatches, 0) << "of " << sums.size();
}
