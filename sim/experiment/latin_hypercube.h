#pragma once
#include <cstdint>
#include <utility>
#include <vector>

// An n-point Latin hypercube over integer ranges: each range is cut into n strata of (nearly)
// equal width, each stratum of each range holds exactly one point, and strata are paired at
// random. Drawn from SplitMix64 with integer arithmetic only, so that a seed gives the same
// points on every machine and library.
class TLatin_Hypercube {
  public:
    // The points one after another, one value per range in each, each within its range
    // [low, high].
    static std::vector<int32_t> Draw(uint64_t seed, uint64_t points,
                                     const std::vector<std::pair<int32_t, int32_t>>& ranges);
};
