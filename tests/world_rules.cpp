// The generator and the rounding rules every other rule builds on.
#include <gtest/gtest.h>

#include <cmath>

#include "ants/ant.h"
#include "world/numeric.h"
#include "world/random.h"

// Pins the random generator, the rounding, the wrapping arithmetic and the heading conversion to
// exact results. Rand draws from the global Rand_Seed and advances it, so each Rand test sets the
// seed first.
TEST(Rand, KnownSequenceFromSeedZero) {
    Rand_Seed = 0;
    // Seed 0 becomes 1, whose product with 100 has a high word of 0; the next seed, 134775814,
    // gives 3.
    const int32_t expected[] = {0, 3, 86, 20, 27, 67, 31, 16};
    for (int32_t e : expected)
        EXPECT_EQ(Rand(100), e);
    EXPECT_EQ(Rand_Seed, 694906232u);
}

TEST(Rand, UsesTheHighWordOfTheProduct) {
    Rand_Seed = 12345;
    // The seed becomes 1655067934; times 2147483647 and shifted down 32 bits, that is just under
    // half of it.
    EXPECT_EQ(Rand(2147483647), 827533966);
    EXPECT_EQ(Rand(2147483647), 621383883);
}

TEST(Rand, ZeroAdvancesTheSeedAndReturnsZero) {
    Rand_Seed = 7;
    EXPECT_EQ(Rand(0), 0);
    // A draw of zero still uses up a step, so leaving one out would shift every later draw.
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
    // The clock is process-wide, so the test's own must not stay behind.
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

TEST(Wrapping, ProductsWrapInThirtyTwoBits) {
    // The product is 2147483775, just past INT32_MAX, and wraps to -2147483521. The expected value
    // is computed unsigned because signed overflow is undefined.
    EXPECT_EQ(Wrap_Mul(8421505, 255), static_cast<int32_t>(8421505u * 255u));
    EXPECT_LT(Wrap_Mul(8421505, 255), 0);
    EXPECT_EQ(Wrap_Add(INT32_MIN, -1), INT32_MAX);
}

struct Heading_Case {
    long double direction;
    int32_t degrees;
    // A full turn is 256 units. Exact values for 12 and 36 degrees are 8.53 and 25.6, yet 8 and 26
    // are expected, so neither truncation nor rounding to nearest fits both.
    int32_t queen_angle; // no bump for right angles
};

class Heading_To_Angle : public ::testing::TestWithParam<Heading_Case> {};

TEST_P(Heading_To_Angle, DegreesAndTurns) {
    const Heading_Case c = GetParam();
    // Narrowed to double first, so right angles must come out whole even after losing digits.
    const double stored = static_cast<double>(c.direction);
    EXPECT_EQ(TAnt::Heading_Degrees(stored), c.degrees);
    EXPECT_EQ(TAnt::Degrees_To_Angle(TAnt::Heading_Degrees(stored)), c.queen_angle);
}

INSTANTIATE_TEST_SUITE_P(Queen, Heading_To_Angle,
                         ::testing::Values(Heading_Case{0, 0, 0}, Heading_Case{Pi, 180, 128},
                                           Heading_Case{Pi / 2, 90, 64},
                                           Heading_Case{-Pi / 2, -90, -64},
                                           Heading_Case{12 * Pi / 180, 12, 8},
                                           Heading_Case{36 * Pi / 180, 36, 26}));
