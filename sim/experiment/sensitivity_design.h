#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Designs for sensitivity analysis over integer ranges [low, high]: Morris's trajectories and
// Saltelli's design from the Sobol sequence. A point's fraction u of its range becomes
// low + floor(u (high - low) + 1/2), the nearest integer with halves rounded up, in integer
// arithmetic, so that a seed gives the same points on every machine.
using TInteger_Range = std::pair<int32_t, int32_t>;

// The integer of fraction numerator / denominator (at most 1, denominator at most 2^32) of the
// range, as every sensitivity design rounds it.
int32_t Nearest_In_Range(TInteger_Range range, uint64_t numerator, uint64_t denominator);

class TMorris_Design {
  public:
    // R trajectories of k + 1 points over the k ranges on a grid of levels levels (even, at
    // least 2), one after another: a random base point of the grid's lower half, each input
    // moved in turn, in a random order and direction, by levels / 2 grid steps. Drawn from
    // SplitMix64 seeded from seed.
    static std::vector<int32_t> Draw(uint64_t seed, uint64_t trajectories, uint64_t levels,
                                     const std::vector<TInteger_Range>& ranges);
};

class TSaltelli_Design {
  public:
    // The Sobol sequence's dimensions held: two per input of a design.
    static constexpr size_t Dimensions = 16;

    // N blocks of k + 2 points, in SALib's order without second-order indices: A, then AB_1 ..
    // AB_k (A with input i taken from B), then B. A and B of block j are the first k and the next
    // k coordinates of point j of the Sobol sequence, each dimension scrambled by a digital shift
    // (its coordinates XOR one 32-bit number, drawn from SplitMix64 seeded from seed), which
    // keeps the sequence's nets and moves its first points off the origin and the centre, where
    // A and B would be one point. At most Dimensions / 2 inputs.
    static std::vector<int32_t> Draw(uint64_t seed, uint64_t n,
                                     const std::vector<TInteger_Range>& ranges);

    // Coordinate dimension (from 0) of point index of the unscrambled Sobol sequence in Gray
    // code order, as a fraction of 2^32, from Joe and Kuo's direction numbers
    // (new-joe-kuo-6.21201).
    static uint32_t Sobol(uint64_t index, size_t dimension);
};

// The input every sensitivity design adds that no setting reads, so that its indices show how
// large an index chance alone gives; its range.
inline constexpr const char* Dummy_Input = "dummy";
inline constexpr TInteger_Range Dummy_Range = {0, 1000000};
