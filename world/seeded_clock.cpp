/*
 * Turns a seed into a reseed clock whose copies share one generator.
 */
#include "world/seeded_clock.h"

#include <memory>

TReseed_Clock Seeded_Clock(uint64_t seed) {
    auto generator = std::make_shared<TSplit_Mix64>(seed);
    return [generator] { return static_cast<uint32_t>(generator->Next()); };
}
