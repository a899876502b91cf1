// The generator and the rounding rules every other rule builds on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "ants/ant.h"
#include "world/numeric.h"
#include "world/random.h"

// Pins down exact results of the number helpers, so that a change in the generator, rounding or
// wrapping shows up as a wrong value. The generator tests share the global Rand_Seed: they set it
// first, directly or through Reseed, and then compare draws or the seed left behind. The rounding
// and heading tests are tables of cases fed to one parameterised body, while Llrint is swept over
// edge values and random ones.
TEST(Rand, KnownSequenceFromSeedZero) {
    Rand_Seed = 0;
    const int32_t expected[] = {0, 3, 86, 20, 27, 67, 31, 16};
    // The seed steps before it is used: 0 becomes 1, and 1 * 100 >> 32 is 0; next comes 134775814,
    // and 134775814 * 100 >> 32 is 3.
    for (int32_t e : expected)
        EXPECT_EQ(Rand(100), e);
    EXPECT_EQ(Rand_Seed, 694906232u);
}

TEST(Rand, UsesTheHighWordOfTheProduct) {
    Rand_Seed = 12345;
    // The stepped seed is 1655067934; times 2147483647 and shifted right by 32 bits, that is
    // 827533966.
    EXPECT_EQ(Rand(2147483647), 827533966);
    EXPECT_EQ(Rand(2147483647), 621383883);
}

TEST(Rand, ZeroAdvancesTheSeedAndReturnsZero) {
    Rand_Seed = 7;
    EXPECT_EQ(Rand(0), 0);
    // A draw with n = 0 still uses up one step, so skipping such a call would shift the sequence
    // after it.
    EXPECT_EQ(Rand_Seed, 7u * 134775813u + 1u);
}

TEST(Rand, StaysBelowN) {
    Rand_Seed = 99;
    for (int i = 0; i < 10000; ++i) {
        const int32_t r = Rand(23);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 23);
    }
}

TEST(Reseed, ReadsTheReplaceableClock) {
    Set_Reseed_Clock([] { return 4242u; });
    Reseed();
    EXPECT_EQ(Rand_Seed, 4242u);
    // The clock outlives this test, so the fixed 4242 must not stay in place for later ones.
    Set_Reseed_Clock({});
}

struct Round_Case {
    long double value;
    int32_t expected;
};

class Rounding : public ::testing::TestWithParam<Round_Case> {};

TEST_P(Rounding, TiesGoToEven) {
    EXPECT_EQ(Round_Int(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Ties, Rounding,
                         ::testing::Values(Round_Case{0.5L, 0}, Round_Case{1.5L, 2},
                                           Round_Case{2.5L, 2}, Round_Case{-0.5L, 0},
                                           Round_Case{-1.5L, -2}, Round_Case{127.5L, 128},
                                           Round_Case{2.4999L, 2}, Round_Case{-2.5001L, -3}));

#ifndef VELBOR_SOFTWARE_EXTENDED
// Llrint on the hardware type: the C library's llrint wherever the result fits, the integer
// indefinite INT64_MIN wherever it does not.
TEST(Rounding_To_Integer, LlrintIsTheLibrarysOrTheIndefinite) {
    std::vector<long double> values = {0.0L, -0.0L,    INFINITY,      -INFINITY, NAN,
                                       -NAN, LDBL_MAX, LDBL_TRUE_MIN, 0x1p63L,   -0x1p63L};
    // Both sides of every power of two and of the half-integers beside it.
    for (int e = -70; e <= 70; ++e) {
        const long double p = std::ldexp(1.0L, e);
        for (const long double v : {p, p + 0.5L, p - 0.5L, p + 1.5L})
            for (const long double w : {v, std::nextafter(v, 0.0L),
                                        std::nextafter(v, static_cast<long double>(INFINITY))})
                values.insert(values.end(), {w, -w});
    }
    std::mt19937_64 rng(35);
    for (int i = 0; i < 100000; ++i) {
        // 63 random bits fit a 64-bit mantissa exactly; scaled by 2^-70 to 2^9, they give
        // fractions as well as values beyond the 64-bit range.
        const long double m = static_cast<long double>(rng() >> 1);
        values.push_back(std::ldexp(m, static_cast<int>(rng() % 80) - 70) * (i % 2 ? 1 : -1));
    }
    int wrong = 0;
    for (const long double v : values) {
        // 2^63 - 0.5 is a tie that rounds to even, up to 2^63, so it is already out of range. NaN
        // fails both comparisons and expects LLONG_MIN.
        const bool fits = v >= -0x1p63L && v < 0x1p63L - 0.5L;
        const long long want = fits ? std::llrint(v) : LLONG_MIN;
        if (Llrint(v) != want && ++wrong <= 5)
            ADD_FAILURE() << std::hexfloat << v << ": " << Llrint(v) << ", not " << want;
    }
    EXPECT_EQ(wrong, 0);
}
#endif

TEST(Wrapping, ProductsWrapInThirtyTwoBits) {
    // 8421505 * 255 is 2147483775, which is 2^31 + 127 and wraps to -2147483521.
    EXPECT_EQ(Wrap_Mul(8421505, 255), static_cast<int32_t>(8421505u * 255u));
    EXPECT_LT(Wrap_Mul(8421505, 255), 0);
    EXPECT_EQ(Wrap_Add(INT32_MIN, -1), INT32_MAX);
}

struct Heading_Case {
    long double direction;
    int32_t degrees;
    int32_t queen_angle; // no bump for right angles
};

class Heading_To_Angle : public ::testing::TestWithParam<Heading_Case> {};

TEST_P(Heading_To_Angle, DegreesAndTurns) {
    const Heading_Case c = GetParam();
    const double stored = static_cast<double>(c.direction);
    EXPECT_EQ(TAnt::Heading_Degrees(stored), c.degrees);
    // A half turn is 128, yet 12 degrees (8.53 by proportion) gives 8 and 36 (25.6) gives 26:
    // neither plain truncation nor rounding to nearest fits both.
    EXPECT_EQ(TAnt::Degrees_To_Angle(TAnt::Heading_Degrees(stored)), c.queen_angle);
}

INSTANTIATE_TEST_SUITE_P(Queen, Heading_To_Angle,
                         ::testing::Values(Heading_Case{0, 0, 0}, Heading_Case{Pi, 180, 128},
                                           Heading_Case{Pi / 2, 90, 64},
                                           Heading_Case{-Pi / 2, -90, -64},
                                           Heading_Case{12 * Pi / 180, 12, 8},
                                           Heading_Case{36 * Pi / 180, 36, 26}));
