// Cost of the software extended type's operations beside the compiler's long double (the x87
// on x86-64), on operands of the sizes a simulation meets.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

#include "world/seeded_clock.h"
#include "world/soft_extended.h"

namespace {
constexpr size_t Operand_Count = 1024; // a power of two, for the index mask

// Positive operands between about 1/1000 and 1000 with full 64-bit significands.
std::vector<TSoft_Extended> Soft_Operands(uint64_t seed) {
    TSplit_Mix64 rng(seed);
    std::vector<TSoft_Extended> values;
    for (size_t i = 0; i < Operand_Count; ++i) {
        const int biased = 16383 - 10 + static_cast<int>(rng.Next() % 21);
        values.push_back(TSoft_Extended::From_Bits(rng.Next() | (uint64_t{1} << 63),
                                                   static_cast<uint16_t>(biased)));
    }
    return values;
}

// The same values as the native type, through double and the rest, so that no platform's
// long double layout is assumed.
std::vector<long double> Native_Operands(uint64_t seed) {
    std::vector<long double> values;
    for (const TSoft_Extended& x : Soft_Operands(seed)) {
        const double high = static_cast<double>(x);
        values.push_back(static_cast<long double>(high) +
                         static_cast<long double>(static_cast<double>(x - TSoft_Extended(high))));
    }
    return values;
}

template <typename T, typename Op>
void Run_Binary(benchmark::State& state, const std::vector<T>& a, const std::vector<T>& b, Op op) {
    size_t i = 0;
    for (auto _ : state) {
        T result = op(a[i], b[i]);
        benchmark::DoNotOptimize(result);
        i = (i + 1) & (Operand_Count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename T, typename Op>
void Run_Unary(benchmark::State& state, const std::vector<T>& a, Op op) {
    size_t i = 0;
    for (auto _ : state) {
        T result = op(a[i]);
        benchmark::DoNotOptimize(result);
        i = (i + 1) & (Operand_Count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

const std::vector<TSoft_Extended> Soft_A = Soft_Operands(1), Soft_B = Soft_Operands(2);
const std::vector<long double> Native_A = Native_Operands(1), Native_B = Native_Operands(2);

void Soft_Add(benchmark::State& state) {
    Run_Binary(state, Soft_A, Soft_B, [](TSoft_Extended a, TSoft_Extended b) { return a + b; });
}
void Native_Add(benchmark::State& state) {
    Run_Binary(state, Native_A, Native_B, [](long double a, long double b) { return a + b; });
}
void Soft_Mul(benchmark::State& state) {
    Run_Binary(state, Soft_A, Soft_B, [](TSoft_Extended a, TSoft_Extended b) { return a * b; });
}
void Native_Mul(benchmark::State& state) {
    Run_Binary(state, Native_A, Native_B, [](long double a, long double b) { return a * b; });
}
void Soft_Div(benchmark::State& state) {
    Run_Binary(state, Soft_A, Soft_B, [](TSoft_Extended a, TSoft_Extended b) { return a / b; });
}
void Native_Div(benchmark::State& state) {
    Run_Binary(state, Native_A, Native_B, [](long double a, long double b) { return a / b; });
}
void Soft_Sqrt(benchmark::State& state) {
    Run_Unary(state, Soft_A, [](TSoft_Extended a) { return Sqrt(a); });
}
void Native_Sqrt(benchmark::State& state) {
    Run_Unary(state, Native_A, [](long double a) { return std::sqrt(a); });
}
} // namespace

BENCHMARK(Soft_Add);
BENCHMARK(Native_Add);
BENCHMARK(Soft_Mul);
BENCHMARK(Native_Mul);
BENCHMARK(Soft_Div);
BENCHMARK(Native_Div);
BENCHMARK(Soft_Sqrt);
BENCHMARK(Native_Sqrt);
