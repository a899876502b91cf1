#pragma once
#include <cstdint>
#include <functional>

// The generator every part of the simulation draws from. It is a 32-bit
// linear congruential generator so that runs can be replayed bit for bit.
extern uint32_t Rand_Seed;

// Uniform integer in [0, n): the high 32 bits of seed * n after one step.
// Rand(0) still advances the seed and returns 0.
int32_t Rand(int32_t n);

// Sets the seed from the reseed clock.
void Reseed();

// The clock behind Reseed. The default reads a monotonic nanosecond counter;
// the headless runner replaces it with a virtual one. An empty function
// restores the default.
using TReseed_Clock = std::function<uint32_t()>;
void Set_Reseed_Clock(TReseed_Clock clock);

// The clock Reseed reads now; empty when it is the default.
TReseed_Clock Current_Reseed_Clock();
