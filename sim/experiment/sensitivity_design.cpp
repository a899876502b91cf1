/*
 * Draws the points of two sensitivity designs, each returned as one flat vector with k integers
 * per point in the order of the ranges. Both generators express a point as fractions of the
 * ranges, grid levels for Morris and 32-bit Sobol coordinates for Saltelli, and turn them into
 * integers through Nearest_In_Range. The coordinates come from a direction table built at compile
 * time. No state outlives a call, so a design depends on its arguments alone, and changing the
 * order of the random draws changes the design of a seed.
 */
#include "sim/experiment/sensitivity_design.h"

#include <array>
#include <numeric>

#include "world/seeded_clock.h"

namespace {
// One dimension's primitive polynomial of degree S (its inner coefficients as the bits of A)
// and its initial direction numbers M_1 .. M_S.
struct TJoe_Kuo {
    unsigned S, A;
    std::array<uint32_t, 6> M;
};

// Joe and Kuo, new-joe-kuo-6.21201, dimensions 2 to 16 (the first is van der Corput's).
constexpr TJoe_Kuo Joe_Kuo[TSaltelli_Design::Dimensions - 1] = {
    {1, 0, {1}},
    {2, 1, {1, 3}},
    {3, 1, {1, 3, 1}},
    {3, 2, {1, 1, 1}},
    {4, 1, {1, 1, 3, 3}},
    {4, 4, {1, 3, 5, 13}},
    {5, 2, {1, 1, 5, 5, 17}},
    {5, 4, {1, 1, 5, 5, 5}},
    {5, 7, {1, 1, 7, 11, 19}},
    {5, 11, {1, 1, 5, 1, 1}},
    {5, 13, {1, 1, 1, 3, 11}},
    {5, 14, {1, 3, 5, 5, 31}},
    {6, 1, {1, 3, 3, 9, 7, 49}},
    {6, 13, {1, 1, 1, 15, 21, 21}},
    {6, 16, {1, 3, 1, 13, 27, 49}},
};

using TDirections = std::array<std::array<uint32_t, 32>, TSaltelli_Design::Dimensions>;

// The direction numbers V[d][b] as fractions of 2^32, by Bratley and Fox's recurrence.
constexpr TDirections Make_Directions() {
    TDirections v{};
    for (unsigned b = 0; b < 32; ++b)
        v[0][b] = uint32_t(1) << (31 - b);
    for (size_t d = 1; d < TSaltelli_Design::Dimensions; ++d) {
        const TJoe_Kuo& p = Joe_Kuo[d - 1];
        // Each M[b] is odd and below 2^(b + 1), so the shift loses no bits and leaves bit 31 - b
        // as the lowest one set.
        for (unsigned b = 0; b < p.S; ++b)
            v[d][b] = p.M[b] << (31 - b);
        for (unsigned b = p.S; b < 32; ++b) {
            uint32_t x = v[d][b - p.S] ^ (v[d][b - p.S] >> p.S);
            // Bit S - 1 - i of A switches the term b - i. With S = 2, A = 1 and M = {1, 3},
            // v[d][2] is 0x80000000 ^ 0x20000000 ^ 0xC0000000 = 0x60000000.
            for (unsigned i = 1; i < p.S; ++i)
                if ((p.A >> (p.S - 1 - i)) & 1) x ^= v[d][b - i];
            v[d][b] = x;
        }
    }
    return v;
}

constexpr TDirections Directions = Make_Directions();
} // namespace

int32_t Nearest_In_Range(TInteger_Range range, uint64_t numerator, uint64_t denominator) {
    // numerator * width < 2^64; floor(q + 1/2) is the quotient, one more when the remainder is
    // at least half the denominator.
    const uint64_t width = uint64_t(int64_t(range.second) - int64_t(range.first));
    const uint64_t product = numerator * width;
    // Range {0, 10} at 1/4: 10 / 4 leaves 2 remainder 2, exactly half, so the offset is 3.
    const uint64_t offset =
        product / denominator + (2 * (product % denominator) >= denominator ? 1 : 0);
    return int32_t(int64_t(range.first) + int64_t(offset));
}

std::vector<int32_t> TMorris_Design::Draw(uint64_t seed, uint64_t trajectories, uint64_t levels,
                                          const std::vector<TInteger_Range>& ranges) {
    // Another stream than the runs' reseed clocks and the Latin hypercube's.
    TSplit_Mix64 random(seed ^ 0x4D6F727269735472ull);
    const size_t k = ranges.size();
    const uint64_t jump = levels / 2;
    std::vector<int32_t> rows;
    rows.reserve(trajectories * (k + 1) * k);
    std::vector<uint64_t> base(k), level(k);
    std::vector<bool> up(k);
    std::vector<size_t> order(k);
    const auto append = [&] {
        for (size_t i = 0; i < k; ++i)
            rows.push_back(Nearest_In_Range(ranges[i], level[i], levels - 1));
    };
    for (uint64_t t = 0; t < trajectories; ++t) {
        // With 4 levels the jump is 2 and a base is 0 or 1, so base + jump stays within the last
        // level, 3.
        for (size_t i = 0; i < k; ++i)
            base[i] = random.Below(jump);
        for (size_t i = 0; i < k; ++i)
            up[i] = random.Next() >> 63;
        std::iota(order.begin(), order.end(), size_t{0});
        // Fisher-Yates by hand, since the order std::shuffle gives differs between standard
        // libraries.
        for (size_t i = k; i > 1; --i)
            std::swap(order[i - 1], order[random.Below(i)]);
        // An input that will go up starts at its base, one that will go down starts a jump above
        // it.
        for (size_t i = 0; i < k; ++i)
            level[i] = base[i] + (up[i] ? 0 : jump);
        append();
        for (const size_t i : order) {
            level[i] = base[i] + (up[i] ? jump : 0);
            append();
        }
    }
    return rows;
}

uint32_t TSaltelli_Design::Sobol(uint64_t index, size_t dimension) {
    uint32_t x = 0;
    uint64_t gray = index ^ (index >> 1);
    // Index 2 has Gray code 3, so dimension 0 gives 0x80000000 ^ 0x40000000, the fraction 3/4.
    for (unsigned b = 0; gray != 0 && b < 32; ++b, gray >>= 1)
        if (gray & 1) x ^= Directions[dimension][b];
    return x;
}

std::vector<int32_t> TSaltelli_Design::Draw(uint64_t seed, uint64_t n,
                                            const std::vector<TInteger_Range>& ranges) {
    const size_t k = ranges.size();
    TSplit_Mix64 random(seed ^ 0x536F626F6C536869ull);
    // One shift per coordinate, drawn before the loop and kept for every point; A's and B's
    // columns of an input have their own.
    std::vector<uint32_t> shift(2 * k);
    for (uint32_t& s : shift)
        s = uint32_t(random.Next() >> 32);
    const auto at = [&](uint64_t j, size_t d) {
        return Nearest_In_Range(ranges[d % k], Sobol(j, d) ^ shift[d], uint64_t(1) << 32);
    };
    std::vector<int32_t> rows;
    rows.reserve(n * (k + 2) * k);
    std::vector<int32_t> a(k), b(k);
    for (uint64_t j = 0; j < n; ++j) {
        for (size_t i = 0; i < k; ++i) {
            a[i] = at(j, i);
            b[i] = at(j, k + i);
        }
        rows.insert(rows.end(), a.begin(), a.end());
        for (size_t i = 0; i < k; ++i) {
            rows.insert(rows.end(), a.begin(), a.end());
            // The row just appended is a copy of A; only its input i is replaced. For two inputs a
            // block reads (a0, a1), (b0, a1), (a0, b1), (b0, b1).
            rows[rows.size() - k + i] = b[i];
        }
        rows.insert(rows.end(), b.begin(), b.end());
    }
    return rows;
}
