// Sine, cosine and arctangent held against MPFR, correctly rounded to the
// 64-bit mantissa: the arguments the simulation meets, and the hard ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#define MPFR_USE_INTMAX_T
#include <mpfr.h>

#include "ants/tolvek.h"
#include "sim/run/sim_runner.h"
#include "world/correct_trig.h"
#include "world/seeded_clock.h"

namespace {
enum class TFunction { sin, cos, atan };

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

// MPFR's own conversions, independent of the ones the functions use.
long double Reference(TFunction f, long double x) {
    mpfr_t a, y;
    mpfr_inits2(64, a, y, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_ld(a, x, MPFR_RNDN);
    if (f == TFunction::sin)
        mpfr_sin(y, a, MPFR_RNDN);
    else if (f == TFunction::cos)
        mpfr_cos(y, a, MPFR_RNDN);
    else
        mpfr_atan(y, a, MPFR_RNDN);
    const long double out = mpfr_get_ld(y, MPFR_RNDN);
    mpfr_clears(a, y, static_cast<mpfr_ptr>(nullptr));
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

// Checks every function the simulation calls on x against the reference;
// collects the arguments where the fast path gave up.
struct TChecker {
    uint64_t Mismatches = 0;
    std::vector<long double> Gave_Up;
    std::string First;

    void Fail(const char* what, long double x, long double got, long double want) {
        if (Mismatches++ == 0)
            First = std::string(what) + "(" + Hex(x) + ") = " + Hex(got) + ", want " + Hex(want);
    }

    void Sin_Cos_At(long double x) {
        const long double s = Reference(TFunction::sin, x), c = Reference(TFunction::cos, x);
        real rs, rc;
        Sin_Cos(To_Real(x), rs, rc);
        if (!Same(To_Long_Double(rs), s)) Fail("Sin_Cos.sin", x, To_Long_Double(rs), s);
        if (!Same(To_Long_Double(rc), c)) Fail("Sin_Cos.cos", x, To_Long_Double(rc), c);
        if (!Same(To_Long_Double(Sin(To_Real(x))), s))
            Fail("Sin", x, To_Long_Double(Sin(To_Real(x))), s);
        if (!Same(To_Long_Double(Cos(To_Real(x))), c))
            Fail("Cos", x, To_Long_Double(Cos(To_Real(x))), c);
        real fast;
        if (!trig_detail::Fast_Sin(To_Real(x), fast) || !trig_detail::Fast_Cos(To_Real(x), fast))
            Gave_Up.push_back(x);
    }

    void Atan_At(long double x) {
        const long double want = Reference(TFunction::atan, x);
        const long double got = To_Long_Double(Atan(To_Real(x)));
        if (!Same(got, want)) Fail("Atan", x, got, want);
        real fast;
        if (!trig_detail::Fast_Atan(To_Real(x), fast)) Gave_Up.push_back(x);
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
    // The rare arguments the fast path leaves to MPFR, checked again alone.
    TChecker again;
    for (long double x : c.Gave_Up)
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

// The arguments where the fast path's rounding test gives up, found among
// field ratios and headings: the exact path has to answer them right.
std::vector<long double> Where_The_Fast_Path_Gives_Up() {
    TStream stream{7};
    TChecker c;
    for (int i = 0; i < 200000 && c.Gave_Up.size() < 200; ++i) {
        const long double x = stream.Uniform(-8.0, 11.0);
        real out;
        if (!trig_detail::Fast_Sin(To_Real(x), out) || !trig_detail::Fast_Cos(To_Real(x), out))
            c.Gave_Up.push_back(x);
        const long double ratio =
            static_cast<long double>(static_cast<int>(stream.Next() % 20001) - 10000) /
            static_cast<int>(stream.Next() % 10000 + 1);
        if (!trig_detail::Fast_Atan(To_Real(ratio), out)) c.Gave_Up.push_back(ratio);
    }
    EXPECT_FALSE(c.Gave_Up.empty()) << "no argument left to the exact path";
    return c.Gave_Up;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Trig_Hard_Cases,
    ::testing::Values(Hard_Case{"zeros_tiny_huge", Zeros_Tiny_Huge},
                      Hard_Case{"near_multiples_of_quarter_pi", Near_Multiples_Of_Quarter_Pi},
                      Hard_Case{"random_bit_patterns", Random_Patterns},
                      Hard_Case{"where_the_fast_path_gives_up", Where_The_Fast_Path_Gives_Up}),
    [](const auto& info) { return std::string(info.param.name); });

// Infinities and NaN: NaN for the sine and cosine, +-pi/2 for the arctangent.
TEST(Trig_Special, InfinitiesAndNaN) {
    for (long double x : {HUGE_VALL, -HUGE_VALL, std::numeric_limits<long double>::quiet_NaN()}) {
        const long double s = To_Long_Double(Sin(To_Real(x))), c = To_Long_Double(Cos(To_Real(x)));
        EXPECT_NE(s, s) << Hex(x);
        EXPECT_NE(c, c) << Hex(x);
    }
    EXPECT_TRUE(
        Same(To_Long_Double(Atan(To_Real(HUGE_VALL))), Reference(TFunction::atan, HUGE_VALL)));
    EXPECT_TRUE(
        Same(To_Long_Double(Atan(To_Real(-HUGE_VALL))), Reference(TFunction::atan, -HUGE_VALL)));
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
