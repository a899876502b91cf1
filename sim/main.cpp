// velbor-sim: the simulation with no window, for experiments and replays.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "graphics/offscreen_app.h"
#include "sim/sim_options.h"
#include "sim/sim_output.h"
#include "sim/sim_runner.h"
#include "world/field_layer.h"
#include "world/run_owner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    TSim_Options options;
    std::string error;
    if (!Parse_Sim_Options(args, options, error)) {
        std::fprintf(stderr, "velbor-sim: %s\n", error.c_str());
        return 2;
    }
    if (options.Help) {
        std::printf("%s\n", Sim_Usage());
        return 0;
    }
    if (options.No_Draw && !options.Png_Path.empty()) {
        std::fprintf(stderr, "velbor-sim: --png needs drawing; leave out --no-draw\n");
        return 2;
    }

    if (!options.Ini_Path.empty() && access(options.Ini_Path.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "velbor-sim: cannot read settings file %s\n",
                     options.Ini_Path.c_str());
        return 2;
    }

    // Drawing needs a GUI application for fonts; it never needs a display.
    TDXDraw draw;
    TDXImageList sprites;
    std::optional<TRun_Owner> drawing_state;
    const bool drawing = !options.No_Draw;
    if (drawing || !options.Plot_Path.empty()) {
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            // Qt would pick this folder itself, with a warning on stderr.
            const std::string runtime = "/tmp/runtime-" + std::to_string(getuid());
            mkdir(runtime.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        Offscreen_Gui_App("velbor-sim");
    }
    if (drawing) {
        if (!sprites.Load_Catalogue(&error)) {
            std::fprintf(stderr, "velbor-sim: %s\n", error.c_str());
            return 1;
        }
        draw.Set_Bounds(800, 640);
        drawing_state.emplace(TRun_Owner::TParts{nullptr, &draw, &sprites, {}, {}});
    }

    FILE* summary_out = options.Trace_Path == "-" ? stderr : stdout;
    TSim_Runner runner(options);
    std::unique_ptr<FILE, int (*)(FILE*)> summary(nullptr, &std::fclose);
    if (!options.Summary_Path.empty()) {
        summary.reset(std::fopen(options.Summary_Path.c_str(), "wb"));
        if (!summary) {
            std::fprintf(stderr, "velbor-sim: cannot write summary file %s\n",
                         options.Summary_Path.c_str());
            return 1;
        }
        std::fputs("seed,living_ants,hill_woods,hill_size\n", summary.get());
    }
    for (uint64_t k = 0; k < options.Runs; ++k) {
        std::optional<uint64_t> seed = options.Seed;
        if (seed) *seed += k;
        const int status = runner.Run(seed);
        if (status != 0) {
            std::fprintf(stderr, "velbor-sim: %s\n", runner.Error.c_str());
            return status;
        }
        const TTick_Figures& f = runner.Last;
        if (summary)
            std::fprintf(summary.get(), "%llu,%d,%d,%d\n",
                         static_cast<unsigned long long>(seed.value_or(0)), f.Live_Ants,
                         f.Hill_Woods, f.Hill_Size);
        const double rate = runner.Seconds > 0 ? double(options.Ticks) / runner.Seconds : 0.0;
        std::fprintf(summary_out,
                     "ticks=%llu live=%d ants=%d hill_woods=%d hill_size=%d seconds=%.6f "
                     "ticks_per_second=%.1f\n",
                     static_cast<unsigned long long>(options.Ticks), f.Live_Ants, f.Ant_Count,
                     f.Hill_Woods, f.Hill_Size, runner.Seconds, rate);
        if (!options.Png_Path.empty() && !Save_Field_Png(draw, options.Png_Path, error)) {
            std::fprintf(stderr, "velbor-sim: %s\n", error.c_str());
            return 1;
        }
        if (!options.Plot_Path.empty() &&
            !Save_Plot_Png(runner.History, options.Plot_Path, error)) {
            std::fprintf(stderr, "velbor-sim: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
