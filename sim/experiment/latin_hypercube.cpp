#include "sim/experiment/latin_hypercube.h"

#include <numeric>

#include "world/seeded_clock.h"

std::vector<int32_t>
TLatin_Hypercube::Draw(uint64_t seed, uint64_t points,
                       const std::vector<std::pair<int32_t, int32_t>>& ranges) {
    // Another stream than the runs' reseed clocks, which start at the seed itself.
    TSplit_Mix64 random(seed ^ 0x4C6174696E48797Bull);
    std::vector<int32_t> rows(points * ranges.size());
    std::vector<uint64_t> stratum(points);
    for (size_t k = 0; k < ranges.size(); ++k) {
        const auto [low, high] = ranges[k];
        std::iota(stratum.begin(), stratum.end(), uint64_t{0});
        // Fisher-Yates: point i takes stratum[i].
        for (uint64_t i = points; i > 1; --i)
            std::swap(stratum[i - 1], stratum[random.Below(i)]);
        // Stratum s of n covers the offsets [s * width / n, (s + 1) * width / n); a point falls
        // at (s * width + r) / n for r uniform below width. At most 2^32 * 10^6: within 64 bits.
        const uint64_t width = uint64_t(int64_t(high) - int64_t(low)) + 1;
        for (uint64_t i = 0; i < points; ++i) {
            const uint64_t offset = (stratum[i] * width + random.Below(width)) / points;
            rows[i * ranges.size() + k] = int32_t(int64_t(low) + int64_t(offset));
        }
    }
    return rows;
}
