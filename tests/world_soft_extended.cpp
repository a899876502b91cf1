// The software extended type against the x87 itself, bit for bit: random operands spread over
// every exponent plus tables of edge values, for each operation and conversion.
#include <bit>
#include <bitset>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "world/seeded_clock.h"
#include "world/soft_extended.h"

namespace {
// Counts mismatches and shows the first few in full.
struct TMismatches {
    int Count = 0;

    // Counts each call but asks for a message only on the first ten. Callers test the mismatch
    // before calling it, as in !ok && bad.Show(); with the operands swapped, good cases would be
    // counted too.
    bool Show() { return ++Count <= 10; }
};

// The same on every system: small integers stay exact, doubles survive the round trip.
TEST(Soft_Extended, IntegerArithmeticIsExact) {
    TSplit_Mix64 rng(11);
    TMismatches bad;
    for (int i = 0; i < 1'000'000; ++i) {
        const int64_t a = static_cast<int32_t>(rng.Next());
        // Setting the low bit makes b odd and so never zero, which the division below needs. With
        // 32-bit operands a * b stays within 2^62 in size, so it fits both an int64_t and a 64-bit
        // significand, and the sums, products, quotients and roots checked here are exact.
        const int64_t b = static_cast<int32_t>(rng.Next()) | 1;
        const TSoft_Extended x(a), y(b);
        const bool ok =
            static_cast<long long>(x + y) == a + b && static_cast<long long>(x - y) == a - b &&
            static_cast<long long>(x * y) == a * b &&
            static_cast<long long>(TSoft_Extended(a * b) / y) == a &&
            Llrint(Sqrt(x * x)) == (a < 0 ? -a : a) && (x < y) == (a < b) && (x == y) == (a == b);
        if (!ok && bad.Show()) ADD_FAILURE() << a << " and " << b;
    }
    // The mismatches shown have failed the test already; this adds the total, including those past
    // the first ten.
    EXPECT_EQ(bad.Count, 0);
}

// Integers and doubles mix in on either side through the exact constructors.
TEST(Soft_Extended, MixesWithIntegersAndDoubles) {
    const TSoft_Extended x = 3;
    // Want is the value after a truncating cast, so 3 * 1.5 = 4.5 is listed as 4. The last sum
    // needs 63 significant bits, more than the 53 of a double, so a detour through double would
    // lose the 3.
    const struct {
        const char* Expression;
        TSoft_Extended Got;
        long long Want;
    } cases[] = {{"4.0 * x", 4.0 * x, 12},
                 {"x + 1", x + 1, 4},
                 {"2u * x", 2u * x, 6},
                 {"x - 5L", x - 5L, -2},
                 {"x * 1.5f", x * 1.5f, 4},
                 {"x / 3ull", x / 3ull, 1},
                 {"(1LL << 62) + x", (1LL << 62) + x, (1LL << 62) + 3}};
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<long long>(c.Got), c.Want) << c.Expression;
    EXPECT_TRUE(x < 4 && x > 2.5 && x == 3u && x != 3.5 && 2 <= x && 3 >= x);
    // Negative zero has to equal zero and must not order below it, although its sign bit is set.
    EXPECT_TRUE(TSoft_Extended(-0.0) == 0 && !(-TSoft_Extended() < 0));
}

TEST(Soft_Extended, DoublesRoundTrip) {
    TSplit_Mix64 rng(12);
    TMismatches bad;
    for (int i = 0; i < 1'000'000; ++i) {
        // A shift by 12 clears the sign and the 11 exponent bits and leaves the 52-bit fraction,
        // so about half of the draws are subnormal. The others use all 64 bits and can be any
        // double.
        const uint64_t bits = rng.Next() >> (rng.Next() & 1 ? 0 : 12); // subnormals too
        const double d = std::bit_cast<double>(bits);
        // A signalling NaN comes back quiet.
        const uint64_t want = std::isnan(d) ? bits | (uint64_t{1} << 51) : bits;
        // Compared as bits, because == would call a NaN unequal to itself and could not tell -0
        // from 0.
        const uint64_t got = std::bit_cast<uint64_t>(static_cast<double>(TSoft_Extended(d)));
        if (got != want && bad.Show()) ADD_FAILURE() << std::hex << bits << " came back as " << got;
    }
    EXPECT_EQ(bad.Count, 0);
}

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
// Random operands per operation; the suite also runs under the sanitizers, so each loop stays
// tight.
constexpr int Random_Count = 10'000'000;
// The leading bit of the significand, which this format stores instead of implying; normal numbers
// have it set. The double and integer tests below use the same constant simply as bit 63.
constexpr uint64_t Int_Bit = uint64_t{1} << 63;
// The exponent field of numbers from 1 up to 2. A normal value is mantissa / 2^63 * 2^(field -
// Bias), so 0xC000000000000000 with field Bias + 1 is 1.5 * 2 = 3.
constexpr int Bias = 16383;

std::string Hex(TSoft_Extended x) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", x.Sign_Exponent(),
                  static_cast<unsigned long long>(x.Mantissa()));
    return text;
}

// Stricter than ==: it tells -0 from 0, and it can match two NaNs, which must then agree in sign
// and payload as well.
bool Same_Bits(TSoft_Extended a, TSoft_Extended b) {
    return a.Mantissa() == b.Mantissa() && a.Sign_Exponent() == b.Sign_Exponent();
}

// The int holds the biased exponent in its low 15 bits and the sign as 0x8000, so callers can join
// the two with | before the cast narrows them to 16 bits.
TSoft_Extended Bits(uint64_t mantissa, int sign_exponent) {
    return TSoft_Extended::From_Bits(mantissa, static_cast<uint16_t>(sign_exponent));
}

// A fixed seed per operation, the same with every standard library.
uint64_t Seed_Of(const char* name) {
    // Each byte is xored in and then multiplied through with unsigned wraparound, so the order of
    // characters counts. The cast to unsigned char keeps the seed the same whether plain char is
    // signed or not.
    uint64_t h = 0xCBF29CE484222325;
    for (; *name != 0; ++name)
        h = (h ^ static_cast<unsigned char>(*name)) * 0x100000001B3;
    return h;
}

// An x87 long double is 8 bytes of significand followed by 2 bytes of sign and exponent; whatever
// padding follows stays as initialised. Copying bytes instead of converting lets signalling NaNs
// and odd encodings reach the x87 operation unchanged.
long double To_X87(TSoft_Extended x) {
    long double h = 0;
    const uint64_t mantissa = x.Mantissa();
    const uint16_t sign_exponent = x.Sign_Exponent();
    std::memcpy(&h, &mantissa, 8);
    std::memcpy(reinterpret_cast<char*>(&h) + 8, &sign_exponent, 2);
    return h;
}

// Reads just the ten bytes that carry the value, so padding in the long double can never cause a
// false mismatch.
TSoft_Extended From_X87(long double h) {
    uint64_t mantissa;
    uint16_t sign_exponent;
    std::memcpy(&mantissa, &h, 8);
    std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&h) + 8, 2);
    return TSoft_Extended::From_Bits(mantissa, sign_exponent);
}

// Significands that make rounding interesting: fully random, exact (low bits clear), exactly
// halfway at some bit, runs of ones, and just above or below a power of two.
uint64_t Random_Mantissa(TSplit_Mix64& rng) {
    // The low four bits of r pick the pattern and bits from 8 up pick k, so the two choices do not
    // interfere. Seven of the sixteen picks fall to the fully random default. Each pattern leaves
    // Int_Bit set, which callers rely on to build normal numbers.
    const uint64_t r = rng.Next();
    const uint64_t m = rng.Next() | Int_Bit;
    // From 1 to 63: zero would make the shifts by k - 1 below undefined, and 64 would do the same
    // to the shifts by k.
    const int k = static_cast<int>((r >> 8) % 63) + 1;
    switch (r & 15) {
    case 6:
        return m & (~uint64_t{0} << k);
    case 7:
        // With k = 11 the upper 53 bits are kept, bit 10 is set and the rest are clear, which is
        // exactly halfway between two neighbouring doubles.
        return (m & (~uint64_t{0} << k)) | (uint64_t{1} << (k - 1));
    case 8:
        return m | ((uint64_t{1} << k) - 1);
    case 9:
        return Int_Bit | (uint64_t{1} << (k - 1));
    case 10:
        // As k is at least 1, m >> k stays below 2^63 and the sum cannot carry out. A large k
        // lands just above the power of two; k = 63 gives Int_Bit + 1.
        return Int_Bit + (m >> k);
    case 11:
        // m >> k has its top bit clear, so the complement has it set. A large k lands just below
        // the next power of two: k = 63 gives all ones except the last bit.
        return ~(m >> k);
    case 12:
        return Int_Bit;
    case 13:
        return Int_Bit | 1;
    case 14:
        return ~uint64_t{0};
    default:
        return m;
    }
}

struct TNamed {
    std::string Name;
    TSoft_Extended Value;
};

// Edge values; pairs among them give halfway cases (1 + 2^-64), overflow (max + max),
// underflow to a subnormal (min normal * 0.5) and to zero (min subnormal * 0.5),
// cancellation (x - x), invalid operations and NaN propagation.
const std::vector<TNamed>& Edge_Values() {
    // Built once, on the first call, and shared by the edge tests that follow.
    static const std::vector<TNamed> values = [] {
        // Some entries sit on a rounding border. In "double max + half ulp" the 11 bits a double
        // drops are 0x400, a tie that goes to even and so to infinity; one step lower they are
        // 0x3FF and round back to double max. The last four are encodings with an integer bit that
        // does not match their exponent field.
        const std::vector<TNamed> positive = {
            {"0", Bits(0, 0)},
            {"min subnormal", Bits(1, 0)},
            {"3 min subnormals", Bits(3, 0)},
            {"max subnormal", Bits(~Int_Bit, 0)},
            {"min normal", Bits(Int_Bit, 1)},
            {"min normal + ulp", Bits(Int_Bit | 1, 1)},
            {"max finite", Bits(~uint64_t{0}, 0x7FFE)},
            {"max finite - ulp", Bits(~uint64_t{0} - 1, 0x7FFE)},
            {"2^16383", Bits(Int_Bit, 0x7FFE)},
            {"1", Bits(Int_Bit, Bias)},
            {"1 + ulp", Bits(Int_Bit | 1, Bias)},
            {"2 - ulp", Bits(~uint64_t{0}, Bias)},
            {"2", Bits(Int_Bit, Bias + 1)},
            {"3", Bits(0xC000000000000000, Bias + 1)},
            {"0.5", Bits(Int_Bit, Bias - 1)},
            {"0.75", Bits(0xC000000000000000, Bias - 1)},
            {"1.5", Bits(0xC000000000000000, Bias)},
            {"2.5", Bits(0xA000000000000000, Bias + 1)},
            {"2^-64", Bits(Int_Bit, Bias - 64)},
            {"1.5 * 2^-64", Bits(0xC000000000000000, Bias - 64)},
            {"1/3", Bits(0xAAAAAAAAAAAAAAAB, Bias - 2)},
            {"0.1", TSoft_Extended(0.1)},
            {"2^62 + 0.5", Bits(Int_Bit | 1, Bias + 62)},
            {"2^63 - 0.5", Bits(~uint64_t{0}, Bias + 62)},
            {"2^63", Bits(Int_Bit, Bias + 63)},
            {"2^63 + 1", Bits(Int_Bit | 1, Bias + 63)},
            {"2^64", Bits(Int_Bit, Bias + 64)},
            {"double max", TSoft_Extended(DBL_MAX)},
            {"double max + half ulp", Bits(0xFFFFFFFFFFFFFC00, Bias + 1023)},
            {"double max + less than half", Bits(0xFFFFFFFFFFFFFBFF, Bias + 1023)},
            {"double min normal", TSoft_Extended(DBL_MIN)},
            {"double min subnormal", Bits(Int_Bit, Bias - 1074)},
            {"half double min subnormal", Bits(Int_Bit, Bias - 1075)},
            {"0.75 double min subnormal", Bits(0xC000000000000000, Bias - 1075)},
            {"1.5 double min subnormals", Bits(0xC000000000000000, Bias - 1074)},
            {"float max + half ulp", Bits(0xFFFFFF8000000000, Bias + 127)},
            {"float min subnormal * 1.5", Bits(0xC000000000000000, Bias - 149)},
            {"inf", Bits(Int_Bit, 0x7FFF)},
            {"quiet NaN", Bits(0xC000000000000001, 0x7FFF)},
            {"quiet NaN, all ones", Bits(~uint64_t{0}, 0x7FFF)},
            {"signalling NaN", Bits(Int_Bit | 1, 0x7FFF)},
            {"signalling NaN 2", Bits(Int_Bit | 2, 0x7FFF)},
            {"default NaN", Bits(0xC000000000000000, 0x7FFF)},
            {"pseudo-denormal", Bits(Int_Bit | 5, 0)},
            {"unnormal", Bits(0x4000000000000000, Bias)},
            {"pseudo-infinity", Bits(0, 0x7FFF)},
            {"pseudo-NaN", Bits(1, 0x7FFF)},
        };
        std::vector<TNamed> all;
        for (const TNamed& v : positive) {
            all.push_back(v);
            // The negative half is made with the software type's own minus, which the Negate cases
            // below compare with the x87.
            all.push_back({"-" + v.Name, -v.Value});
        }
        return all;
    }();
    return values;
}

// A random number over the whole range of exponents: mostly normal, some subnormal, a few
// zeros, infinities and NaNs.
TSoft_Extended Random_Any(TSplit_Mix64& rng) {
    // Bit 0 is the sign, the next six bits choose the class, so each case label has one chance in
    // 64, and bits from 8 up set the exponent or the shift.
    const uint64_t r = rng.Next();
    const int sign = (r & 1) != 0 ? 0x8000 : 0;
    switch ((r >> 1) & 63) {
    case 0:
        return Bits(0, sign);
    case 1:
        return Bits(Int_Bit, sign | 0x7FFF);
    case 2:
        // Forcing bit 62 makes a quiet NaN. Without it the NaN is signalling if that bit happens
        // to be clear, and a significand of just Int_Bit gives one more infinity.
        return Bits(Random_Mantissa(rng) | (rng.Next() & 1 ? uint64_t{1} << 62 : 0), sign | 0x7FFF);
    case 3:
    case 4:
        // A shift of 0 keeps Int_Bit with an exponent field of 0, the pseudo-denormal encoding;
        // longer shifts give true subnormals of fewer and fewer bits.
        return Bits(Random_Mantissa(rng) >> ((r >> 8) % 64), sign); // subnormal
    case 5: // near the bottom of the normal range
        return Bits(Random_Mantissa(rng), sign | static_cast<int>(1 + (r >> 8) % 128));
    case 6: // near the top
        return Bits(Random_Mantissa(rng), sign | static_cast<int>(0x7FFE - (r >> 8) % 128));
    default:
        // The remainder runs from 0 to 0x7FFD, so the field runs from 1 to 0x7FFE and misses both
        // the subnormals and the infinities.
        return Bits(Random_Mantissa(rng), sign | static_cast<int>(1 + (r >> 8) % 0x7FFE));
    }
}

// A finite number with its biased exponent near centre (clamped to the finite range; at 0 it
// is subnormal).
TSoft_Extended Random_Near(TSplit_Mix64& rng, int centre, int spread) {
    const uint64_t r = rng.Next();
    const int sign = (r & 1) != 0 ? 0x8000 : 0;
    // Spreads the field evenly over centre - spread to centre + spread: for centre 100 and spread
    // 3 the remainder is 0 to 6 and the result 97 to 103.
    int biased = centre + static_cast<int>((r >> 1) % (2 * spread + 1)) - spread;
    // Callers may pass a centre outside the range, such as ea - 64 for a small ea. Stopping at
    // 0x7FFE keeps infinities and NaNs out.
    biased = biased < 0 ? 0 : biased > 0x7FFE ? 0x7FFE : biased;
    uint64_t m = Random_Mantissa(rng);
    if (biased == 0) m >>= (r >> 20) % 64;
    return Bits(m, sign | biased);
}

int Biased(TSoft_Extended x) {
    return x.Sign_Exponent() & 0x7FFF;
}

struct TPair {
    TSoft_Extended A, B;
};

// Pairs that reach every path: independent, of similar size (alignment, sticky bits), nearly
// equal (cancellation), at the ends of the range, and with products or quotients aimed at
// overflow and at the subnormals.
TPair Random_Pair(TSplit_Mix64& rng) {
    const uint64_t r = rng.Next();
    const TSoft_Extended a = Random_Any(rng);
    const int ea = Biased(a);
    switch (r % 12) {
    case 0:
    case 1:
        return {a, Random_Any(rng)};
    case 2:
        // A spread of 70 exceeds the 64 bits of a significand, so b may overlap a fully, in part
        // or not at all.
        return {a, Random_Near(rng, ea, 70)};
    case 10: // b's bits reaching just past a's last bit
        // The last bit of a normal a weighs 2^-63 of its leading bit. A b whose exponent is 64
        // lower therefore starts at half of that last place, where it decides the rounding, and
        // the spread of 3 covers both sides.
        return {a, Random_Near(rng, ea - 64, 3)};
    case 11:
        return {a, Random_Near(rng, ea, 2)};
    case 3: {
        // Nearly equal: the same significand give or take a little, same or neighbouring
        // exponent, either sign.
        const uint64_t delta = rng.Next() >> (rng.Next() % 64);
        const uint64_t m = r & 2 ? a.Mantissa() + (delta & 0xFF) : a.Mantissa() - delta;
        const int e = ea + static_cast<int>((r >> 8) % 3) - 1;
        const int sign = r & 4 ? 0x8000 : 0;
        // The arithmetic on m may wrap or disturb the top bit, so it is set again for a normal
        // exponent and cleared for a subnormal one. An e below 0 becomes 0, and the mask stops an
        // e of 0x8000 from spilling into the sign.
        return {a, Bits(e > 0 ? m | Int_Bit : m & ~Int_Bit, sign | (e < 0 ? 0 : e & 0x7FFF))};
    }
    case 4:
        return {Random_Near(rng, 0, 140), Random_Near(rng, 0, 140)};
    case 5:
        return {Random_Near(rng, 0x7FFE, 140), Random_Near(rng, 0x7FFE, 140)};
    case 6: // product near the subnormals or near overflow
        // A product has the biased exponent ea + eb - Bias, give or take one, so eb = target +
        // Bias - ea aims it at the target. For a = 1, ea equals Bias and b itself is drawn around
        // the target.
        return {a, Random_Near(rng, (r & 2 ? 0x7FFE : 0) + Bias - ea, 70)};
    case 7: // quotient near the subnormals or near overflow
        // A quotient has the biased exponent ea - eb + Bias, so eb = ea + Bias - target. With ea =
        // Bias and a target of 0x7FFE this gives 16383 + 16383 - 32766 = 0, a tiny divisor.
        return {a, Random_Near(rng, ea + Bias - (r & 2 ? 0x7FFE : 0), 70)};
    case 8: // the sizes a simulation meets
        return {Random_Near(rng, Bias, 70), Random_Near(rng, Bias, 70)};
    default: // the same number, either sign
        return {a, r & 2 ? -a : a};
    }
}

struct TBinary_Op {
    const char* Test_Name;
    const char* Name;
    // Plain function pointers, so the lambdas that fill them must not capture anything.
    TSoft_Extended (*Soft)(TSoft_Extended, TSoft_Extended);
    long double (*Hard)(long double, long double);
};

// GoogleTest finds this by argument-dependent lookup and prints the name for the parameter instead
// of its raw bytes.
void PrintTo(const TBinary_Op& op, std::ostream* os) {
    *os << op.Test_Name;
}

class Binary_Against_X87 : public testing::TestWithParam<TBinary_Op> {
  protected:
    // Runs both versions on the same operand bits and compares the result bits, so the sign of a
    // zero and the choice and quieting of a NaN have to agree as well as the value.
    void Check(TSoft_Extended a, TSoft_Extended b, const std::string& what = {}) {
        const TBinary_Op& op = GetParam();
        const TSoft_Extended soft = op.Soft(a, b);
        const TSoft_Extended hard = From_X87(op.Hard(To_X87(a), To_X87(b)));
        if (!Same_Bits(soft, hard) && Bad.Show())
            ADD_FAILURE() << Hex(a) << " " << op.Name << " " << Hex(b) << what << ": software "
                          << Hex(soft) << ", x87 " << Hex(hard);
    }

    // GoogleTest builds a new fixture for each test and parameter, so the count starts from zero
    // every time.
    TMismatches Bad;
};

TEST_P(Binary_Against_X87, OnRandomPairs) {
    // The operator's symbol is the seed, so a failure repeats on the next run and each operation
    // gets its own sequence of pairs. Changing Name changes the operands tested.
    TSplit_Mix64 rng(Seed_Of(GetParam().Name));
    for (int i = 0; i < Random_Count; ++i) {
        const TPair p = Random_Pair(rng);
        Check(p.A, p.B);
    }
    EXPECT_EQ(Bad.Count, 0);
}

TEST_P(Binary_Against_X87, OnEdgePairs) {
    for (const TNamed& x : Edge_Values())
        for (const TNamed& y : Edge_Values())
            Check(x.Value, y.Value, " (" + x.Name + ", " + y.Name + ")");
    EXPECT_EQ(Bad.Count, 0);
}

// Test_Name becomes the suffix of the test's name, where GoogleTest does not accept symbols such
// as "+"; that is why an operation carries it besides Name.
INSTANTIATE_TEST_SUITE_P(
    Soft_Extended, Binary_Against_X87,
    testing::Values(
        TBinary_Op{"Add", "+", [](TSoft_Extended a, TSoft_Extended b) { return a + b; },
                   [](long double a, long double b) { return a + b; }},
        TBinary_Op{"Subtract", "-", [](TSoft_Extended a, TSoft_Extended b) { return a - b; },
                   [](long double a, long double b) { return a - b; }},
        TBinary_Op{"Multiply", "*", [](TSoft_Extended a, TSoft_Extended b) { return a * b; },
                   [](long double a, long double b) { return a * b; }},
        TBinary_Op{"Divide", "/", [](TSoft_Extended a, TSoft_Extended b) { return a / b; },
                   [](long double a, long double b) { return a / b; }}),
    [](const auto& info) { return std::string(info.param.Test_Name); });

// Compound assignments give what their operators give.
TEST(Soft_Extended, CompoundAssignmentsMatchTheirOperators) {
    const std::vector<TNamed>& values = Edge_Values();
    for (const TNamed& x : values)
        for (const TNamed& y : values) {
            const TSoft_Extended a = x.Value, b = y.Value;
            // Four separate copies, so each compound assignment starts from the untouched a and
            // the plain operator can still be applied to a and b afterwards.
            TSoft_Extended sum = a, difference = a, product = a, quotient = a;
            sum += b;
            difference -= b;
            product *= b;
            quotient /= b;
            EXPECT_TRUE(Same_Bits(sum, a + b)) << Hex(a) << " += " << Hex(b);
            EXPECT_TRUE(Same_Bits(difference, a - b)) << Hex(a) << " -= " << Hex(b);
            EXPECT_TRUE(Same_Bits(product, a * b)) << Hex(a) << " *= " << Hex(b);
            EXPECT_TRUE(Same_Bits(quotient, a / b)) << Hex(a) << " /= " << Hex(b);
        }
}

// The six comparisons as bits of one number.
unsigned Soft_Comparisons(TSoft_Extended a, TSoft_Extended b) {
    // Shifts bind tighter than |, so == is bit 0 and >= is bit 5. Comparing 1 with 2 sets !=, <
    // and <=, which is 2 + 4 + 8 = 14; with a NaN on either side just != should hold, which is 2.
    return (a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 | (a > b) << 4 | (a >= b) << 5;
}

// Has to keep the same bit order as Soft_Comparisons, since Check compares the two numbers as a
// whole.
unsigned X87_Comparisons(long double a, long double b) {
    return (a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 | (a > b) << 4 | (a >= b) << 5;
}

class Comparisons_Against_X87 : public testing::Test {
  protected:
    void Check(TSoft_Extended a, TSoft_Extended b) {
        const unsigned soft = Soft_Comparisons(a, b);
        const unsigned hard = X87_Comparisons(To_X87(a), To_X87(b));
        if (soft != hard && Bad.Show())
            ADD_FAILURE() << Hex(a) << " vs " << Hex(b)
                          << ": software ==,!=,<,<=,>,>= " << std::bitset<6>(soft) << ", x87 "
                          << std::bitset<6>(hard);
    }

    TMismatches Bad;
};

TEST_F(Comparisons_Against_X87, OnRandomPairs) {
    TSplit_Mix64 rng(5);
    for (int i = 0; i < Random_Count; ++i) {
        const TPair p = Random_Pair(rng);
        Check(p.A, p.B);
    }
    EXPECT_EQ(Bad.Count, 0);
}

TEST_F(Comparisons_Against_X87, OnEdgePairs) {
    for (const TNamed& x : Edge_Values())
        for (const TNamed& y : Edge_Values())
            Check(x.Value, y.Value);
    EXPECT_EQ(Bad.Count, 0);
}

// What a unary operation gives, as bits: an extended number, a double, a float, an integer
// or a truth value.
struct TOutcome {
    // The significand of an extended number, or the whole result when it is a double, a float, an
    // integer or a truth value; High is then 0.
    uint64_t Low;
    uint16_t High;

    bool operator==(const TOutcome&) const = default;
};

TOutcome Outcome(TSoft_Extended x) {
    return {x.Mantissa(), x.Sign_Exponent()};
}

TOutcome Outcome(long double h) {
    return Outcome(From_X87(h));
}

// Callers cast to uint64_t to land here. An int or a double would convert equally well to long
// double, and the call would be ambiguous.
TOutcome Outcome(uint64_t bits) {
    return {bits, 0};
}

std::string Hex(TOutcome o) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", o.High,
                  static_cast<unsigned long long>(o.Low));
    return text;
}

// llrint under the truncating rounding mode is the x87's FISTP with truncation, which is what
// a cast compiles to, without the cast's undefined behaviour out of range.
long long X87_Truncate(long double h) {
    // The rounding mode is state of the whole thread, so it is put back before returning; left at
    // truncation it would alter the hardware results of later checks.
    const int mode = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    const long long result = std::llrint(h);
    std::fesetround(mode);
    return result;
}

struct TUnary_Op {
    const char* Name;
    TOutcome (*Soft)(TSoft_Extended);
    TOutcome (*Hard)(long double);
    TSoft_Extended (*Operand)(TSplit_Mix64&); // where the random operands come from
};

void PrintTo(const TUnary_Op& op, std::ostream* os) {
    *os << op.Name;
}

class Unary_Against_X87 : public testing::TestWithParam<TUnary_Op> {
  protected:
    // Both sides are reduced to a TOutcome first, so one comparison serves operations with
    // different result types and still works on bits.
    void Check(TSoft_Extended x, const std::string& what = {}) {
        const TUnary_Op& op = GetParam();
        const TOutcome soft = op.Soft(x);
        const TOutcome hard = op.Hard(To_X87(x));
        if (!(soft == hard) && Bad.Show())
            ADD_FAILURE() << op.Name << "(" << Hex(x) << what << "): software " << Hex(soft)
                          << ", x87 " << Hex(hard);
    }

    TMismatches Bad;
};

TEST_P(Unary_Against_X87, OnRandomOperands) {
    TSplit_Mix64 rng(Seed_Of(GetParam().Name));
    for (int i = 0; i < Random_Count; ++i)
        Check(GetParam().Operand(rng));
    EXPECT_EQ(Bad.Count, 0);
}

TEST_P(Unary_Against_X87, OnEdgeValues) {
    for (const TNamed& x : Edge_Values())
        Check(x.Value, " " + x.Name);
    EXPECT_EQ(Bad.Count, 0);
}

// Operands around where a double, a float or a 64-bit integer rounds, with the rest of the
// range now and then.
TSoft_Extended Double_Range(TSplit_Mix64& rng) {
    // From 2^-1100 to about 2^1100, which passes both ends of a double: 2^-1074, its smallest
    // subnormal, and 2^1024, where it overflows.
    return rng.Next() % 8 == 0 ? Random_Any(rng) : Random_Near(rng, Bias, 1100);
}

TSoft_Extended Float_Range(TSplit_Mix64& rng) {
    // The same idea for a float, whose smallest subnormal is 2^-149 and which overflows at 2^128.
    return rng.Next() % 8 == 0 ? Random_Any(rng) : Random_Near(rng, Bias, 160);
}

TSoft_Extended Integer_Range(TSplit_Mix64& rng) {
    // Exponents from -2 to 66, so operands run from fractions that round to 0 up to values past
    // 2^63, which no longer fit a long long.
    return rng.Next() % 8 == 0 ? Random_Any(rng) : Random_Near(rng, Bias + 32, 34);
}

// Each result becomes raw bits before it is compared. Truncate and Llrint share their operand
// range but differ in rounding: 2.75 gives 2 for the first and 3 for the second. Operands out of
// range are compared too, so the software must return the same integer as the hardware.
INSTANTIATE_TEST_SUITE_P(
    Soft_Extended, Unary_Against_X87,
    testing::Values(
        TUnary_Op{"Sqrt", [](TSoft_Extended x) { return Outcome(Sqrt(x)); },
                  [](long double h) { return Outcome(std::sqrt(h)); }, Random_Any},
        TUnary_Op{
            "ToDouble",
            [](TSoft_Extended x) {
                return Outcome(std::bit_cast<uint64_t>(static_cast<double>(x)));
            },
            [](long double h) { return Outcome(std::bit_cast<uint64_t>(static_cast<double>(h))); },
            Double_Range},
        TUnary_Op{"ToFloat",
                  [](TSoft_Extended x) {
                      return Outcome(uint64_t{std::bit_cast<uint32_t>(static_cast<float>(x))});
                  },
                  [](long double h) {
                      return Outcome(uint64_t{std::bit_cast<uint32_t>(static_cast<float>(h))});
                  },
                  Float_Range},
        TUnary_Op{"Truncate",
                  [](TSoft_Extended x) {
                      return Outcome(static_cast<uint64_t>(static_cast<long long>(x)));
                  },
                  [](long double h) { return Outcome(static_cast<uint64_t>(X87_Truncate(h))); },
                  Integer_Range},
        TUnary_Op{"Llrint",
                  [](TSoft_Extended x) { return Outcome(static_cast<uint64_t>(Llrint(x))); },
                  [](long double h) { return Outcome(static_cast<uint64_t>(std::llrint(h))); },
                  Integer_Range},
        TUnary_Op{"Negate", [](TSoft_Extended x) { return Outcome(-x); },
                  [](long double h) { return Outcome(-h); }, Random_Any},
        TUnary_Op{"Fabs", [](TSoft_Extended x) { return Outcome(Fabs(x)); },
                  [](long double h) { return Outcome(std::fabs(h)); }, Random_Any},
        TUnary_Op{"IsNan", [](TSoft_Extended x) { return Outcome(uint64_t{Is_Nan(x)}); },
                  [](long double h) { return Outcome(uint64_t{std::isnan(h)}); }, Random_Any}),
    [](const auto& info) { return std::string(info.param.Name); });

// From a double: exact, a signalling NaN made quiet, as FLD loads one.
TEST(Soft_Extended, FromDoubleMatchesTheX87) {
    TSplit_Mix64 rng(3);
    TMismatches bad;
    const auto check = [&](uint64_t bits) {
        const double d = std::bit_cast<double>(bits);
        const TSoft_Extended soft(d);
        const TSoft_Extended hard = From_X87(static_cast<long double>(d));
        if (!Same_Bits(soft, hard) && bad.Show())
            ADD_FAILURE() << "double " << std::hex << bits << ": software " << Hex(soft) << ", x87 "
                          << Hex(hard);
    };
    const uint64_t edges[] = {0,
                              1,
                              0x000FFFFFFFFFFFFF,
                              0x0010000000000000,
                              0x3FF0000000000000,
                              0x7FEFFFFFFFFFFFFF,
                              0x7FF0000000000000,
                              0x7FF0000000000001,
                              0x7FF7FFFFFFFFFFFF,
                              0x7FF8000000000000,
                              0x7FFFFFFFFFFFFFFF};
    for (const uint64_t e : edges) {
        check(e);
        // Here Int_Bit is the sign bit of the double, so each edge is checked with either sign.
        check(e | Int_Bit);
    }
    for (int i = 0; i < Random_Count; ++i) {
        const uint64_t r = rng.Next();
        switch (r & 3) {
        case 0: // subnormal
            // The shift of 12 to 63 clears the sign and exponent and leaves a fraction of 52 bits
            // down to 1; the sign is then taken from r.
            check((r & Int_Bit) | (rng.Next() >> (12 + (r >> 2) % 52)));
            break;
        case 1: // NaN
            // An exponent of all ones with a random fraction gives a NaN, or an infinity when the
            // fraction comes out as 0.
            check((r & Int_Bit) | 0x7FF0000000000000 | (rng.Next() >> (12 + (r >> 2) % 52)));
            break;
        default:
            check(rng.Next());
        }
    }
    EXPECT_EQ(bad.Count, 0);
}

// From 64- and 32-bit integers: exact, as FILD loads them.
TEST(Soft_Extended, FromIntegersMatchesTheX87) {
    TSplit_Mix64 rng(4);
    TMismatches bad;
    const auto check = [&](TSoft_Extended soft, long double hard, const char* type, uint64_t v) {
        if (!Same_Bits(soft, From_X87(hard)) && bad.Show())
            ADD_FAILURE() << type << " " << std::hex << v << ": software " << Hex(soft) << ", x87 "
                          << Hex(From_X87(hard));
    };
    const uint64_t edges[] = {
        0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFFFFFFFFFF, Int_Bit, ~uint64_t{0}};
    for (int i = 0; i < Random_Count; ++i) {
        const uint64_t r = rng.Next();
        // The first eight rounds take the edges. Later ones shift by 0 to 63 bits, so short
        // integers turn up as often as long ones.
        const uint64_t v = i < 8 ? edges[i] : r >> (rng.Next() % 64);
        // One bit pattern is read as several integer types: 0xFFFFFFFF is -1 as an int but
        // 4294967295 as an unsigned or a long long. Even a full 64-bit integer fits the
        // significand, so no conversion may round.
        const long long s = static_cast<long long>(v);
        const int s32 = static_cast<int32_t>(static_cast<uint32_t>(v));
        const unsigned u32 = static_cast<uint32_t>(v);
        const long s64 = static_cast<long>(v);
        check(TSoft_Extended(v), static_cast<long double>(v), "unsigned long long", v);
        check(TSoft_Extended(s), static_cast<long double>(s), "long long", v);
        check(TSoft_Extended(s64), static_cast<long double>(s64), "long", v);
        check(TSoft_Extended(s32), static_cast<long double>(s32), "int", v);
        check(TSoft_Extended(u32), static_cast<long double>(u32), "unsigned", v);
        check(TSoft_Extended(static_cast<unsigned long>(v)),
              static_cast<long double>(static_cast<unsigned long>(v)), "unsigned long", v);
    }
    EXPECT_EQ(bad.Count, 0);
}
#endif
} // namespace
