#pragma once
#include <cstdint>

#include "world/random.h"

// SplitMix64 (Steele, Lea and Flood): a 64-bit state stepped by the golden
// ratio and mixed, so that neighbouring seeds give unrelated streams.
class TSplit_Mix64 {
  public:
    explicit TSplit_Mix64(uint64_t seed) : State(seed) {}

    // The next 64-bit output.
    uint64_t Next() {
        State += 0x9E3779B97F4A7C15ull;
        uint64_t z = State;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, n) for n >= 1, without the bias of a plain remainder: draws in the short
    // last span are drawn again.
    uint64_t Below(uint64_t n) {
        const uint64_t reject_below = (0 - n) % n; // 2^64 mod n
        for (;;) {
            const uint64_t x = Next();
            if (x >= reject_below) return x % n;
        }
    }

  private:
    uint64_t State;
};

// A reseed clock for a seeded run: each reading is the low 32 bits of the next
// SplitMix64 output started at seed.
TReseed_Clock Seeded_Clock(uint64_t seed);
