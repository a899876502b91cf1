// Cost of one tick, with and without drawing, at several settings.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ants/tolvek.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "host_qt/offscreen_app.h"
#include "world/colony.h"
#include "world/random.h"
#include "world/run_owner.h"
#include "world/velbor.h"

namespace {
struct TBench_World {
    TAnt_Hill World;
    TDXDraw Draw;
    TDXImageList Sprites;
    std::shared_ptr<uint64_t> Clock_Counter = std::make_shared<uint64_t>(7);
    std::optional<TRun_Owner> Run_State;

    TBench_World(bool drawing, int hill_size, int hill_woods, int ants, int woods) {
        Offscreen_Gui_App("velbor_bench");
        World.Num_Ants = ants;
        World.Num_Woods = woods;
        World.Num_Hill_Woods = hill_woods;
        World.Num_Eggs = 5;
        World.Hill_Size = hill_size;
        World.Hill_Pos_x = 400;
        World.Hill_Pos_y = 320;
        TReseed_Clock clock = [counter = Clock_Counter] {
            return static_cast<uint32_t>(*counter += 1000003u);
        };
        TRun_Owner::TParts parts{&World, nullptr, nullptr, {}, std::move(clock)};
        if (drawing) {
            // Timing the no-draw path under a drawing name would be a wrong figure.
            if (const TResult loaded = Sprites.Load_Catalogue(); !loaded) {
                std::fprintf(stderr, "velbor_bench: %s\n", loaded.Message().c_str());
                std::abort();
            }
            Draw.Set_Bounds(Field_Width, Field_Height);
            parts.Draw = &Draw;
            parts.Sprites = &Sprites;
        }
        Run_State.emplace(std::move(parts));
        Restart();
        // Warm the turned-sprite caches once, then start afresh.
        for (int i = 0; i < 1000; ++i)
            Tick_Colony();
        Restart();
    }
    // The same run every time: generator at its start state, the same clock.
    void Restart() {
        *Clock_Counter = 7;
        Rand_Seed = 0;
        Start_Colony();
    }
};

// Ticks 1 to 1000 of a run, again and again: a colony that is alive and busy,
// the same work in every repetition.
void Run_Ticks(benchmark::State& state, bool drawing, int hill_size, int hill_woods, int ants = 30,
               int woods = 70) {
    TBench_World bench(drawing, hill_size, hill_woods, ants, woods);
    int tick = 0;
    for (auto _ : state) {
        if (++tick > 1000) {
            state.PauseTiming();
            bench.Restart();
            tick = 1;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(Tick_Colony());
    }
    state.counters["hill_woods"] = Hill->Hill_Wood_Count;
}

// The same drawn ticks at default settings, each after the processor has been idle for 10 ms, as
// the window's are at "Very Fast": what a tick costs when its memory is no longer in the caches.
void Ticks_After_Idle(benchmark::State& state) {
    TBench_World bench(true, 100, 50, 30, 70);
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (++tick > 1000) {
            bench.Restart();
            tick = 1;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(Tick_Colony());
    }
}
} // namespace

BENCHMARK_CAPTURE(Run_Ticks, no_draw_default, false, 100, 50)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Run_Ticks, draw_default, true, 100, 50)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Run_Ticks, draw_hill400_woods50, true, 400, 50)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Run_Ticks, draw_hill400_woods50000, true, 400, 50000)
    ->Unit(benchmark::kMicrosecond);
// A large colony, where the drawing of every worker's Wood Scanning lines dominates. Its ticks
// grow cheaper as the woods are carried home, so each repetition times exactly ticks 1 to 1000.
BENCHMARK_CAPTURE(Run_Ticks, draw_1000_workers_1000_woods, true, 100, 50, 1000, 1000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);
BENCHMARK_CAPTURE(Run_Ticks, no_draw_1000_workers_1000_woods, false, 100, 50, 1000, 1000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);
BENCHMARK(Ticks_After_Idle)->Unit(benchmark::kMicrosecond)->Iterations(1000);
