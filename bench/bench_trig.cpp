// Cost of the correctly rounded sine, cosine and arctangent, beside the C
// library's, and how often a long run needs their exact path.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sim/run/sim_runner.h"
#include "world/correct_trig.h"

namespace {
// Headings as reflections and turns leave them, and field ratios dy / dx.
struct TArguments {
    std::vector<real> Headings, Ratios;
    TArguments() {
        uint64_t s = 12345;
        auto next = [&s] {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            return s >> 11;
        };
        for (int i = 0; i < 4096; ++i) {
            Headings.push_back(real(-8.0 + 19.0 * static_cast<double>(next()) * 0x1p-53));
            const int dy = static_cast<int>(next() % 1281) - 640;
            const int dx = static_cast<int>(next() % 1600) - 799;
            Ratios.push_back(static_cast<real>(dy) / (dx == 0 ? 1 : dx));
        }
    }
};

const TArguments& Arguments() {
    static const TArguments a;
    return a;
}

template <typename F> void Each(benchmark::State& state, const std::vector<real>& args, F f) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(args[i]));
        i = (i + 1) & 4095;
    }
}

void Sin_Cos_Correct(benchmark::State& state) {
    Each(state, Arguments().Headings, [](real x) {
        real s, c;
        Sin_Cos(x, s, c);
        return s + c;
    });
}

void Sin_Correct(benchmark::State& state) {
    Each(state, Arguments().Headings, [](real x) { return Sin(x); });
}

void Atan_Correct(benchmark::State& state) {
    Each(state, Arguments().Ratios, [](real x) { return Atan(x); });
}

#ifndef VELBOR_SOFTWARE_EXTENDED
// The C library's, for comparison; the simulation never calls them.
void Sin_Cos_Libc(benchmark::State& state) {
    Each(state, Arguments().Headings, [](real x) { return std::sin(x) + std::cos(x); });
}

void Atan_Libc(benchmark::State& state) {
    Each(state, Arguments().Ratios, [](real x) { return std::atan(x); });
}
BENCHMARK(Sin_Cos_Libc);
BENCHMARK(Atan_Libc);
#endif

// A long run without drawing: per million results, how many the extended
// path and the exact path gave.
void Exact_Path_In_A_Long_Run(benchmark::State& state) {
    TSim_Options options;
    options.Ticks = static_cast<uint64_t>(state.range(0));
    options.No_Draw = true;
    const TTrig_Counts before = Trig_Counts();
    for (auto _ : state) {
        TSim_Runner runner(options.Ini_Path);
        if (!runner.Read_Settings_File()) state.SkipWithError("settings file");
        const bool ran = bool(runner.Run(options, 1));
        benchmark::DoNotOptimize(ran);
    }
    const TTrig_Counts after = Trig_Counts();
    const double results = static_cast<double>(after.Results - before.Results);
    state.counters["results"] = results;
    state.counters["exact"] = static_cast<double>(after.Exact - before.Exact);
    state.counters["extended"] = static_cast<double>(after.Extended - before.Extended);
    state.counters["extended_per_million"] =
        results > 0 ? 1e6 * static_cast<double>(after.Extended - before.Extended) / results : 0;
    state.counters["exact_per_million"] =
        results > 0 ? 1e6 * static_cast<double>(after.Exact - before.Exact) / results : 0;
}
} // namespace

BENCHMARK(Sin_Cos_Correct);
BENCHMARK(Sin_Correct);
BENCHMARK(Atan_Correct);
BENCHMARK(Exact_Path_In_A_Long_Run)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
