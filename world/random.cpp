/*
 * Steps one global seed for draws and refills it from a replaceable clock, or the steady clock
 * when none is set.
 */
#include "world/random.h"

#include <chrono>

uint32_t Rand_Seed = 0;

namespace {
TReseed_Clock Reseed_Clock;

uint32_t Default_Clock() {
    const auto ns = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count());
}
} // namespace

int32_t Rand(int32_t n) {
    Rand_Seed = Rand_Seed * 134775813u + 1u;
    // The product needs 64 bits: a stepped seed of 0x80000000 with n = 10 gives 5.
    const uint64_t product = static_cast<uint64_t>(Rand_Seed) * static_cast<uint32_t>(n);
    return static_cast<int32_t>(product >> 32);
}

void Reseed() {
    Rand_Seed = Reseed_Clock ? Reseed_Clock() : Default_Clock();
}

void Set_Reseed_Clock(TReseed_Clock clock) {
    Reseed_Clock = std::move(clock);
}

TReseed_Clock Current_Reseed_Clock() {
    return Reseed_Clock;
}
