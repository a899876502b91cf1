// velbor-sim: the simulation with no window, for experiments and replays.
#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "graphics/offscreen_app.h"
#include "sim/experiment/experiment.h"
#include "sim/platform/output_file.h"
#include "sim/run/output_paths.h"
#include "sim/platform/output_target.h"
#include "sim/platform/session_environment.h"
#include "sim/cli/sim_options.h"
#include "sim/run/sim_output.h"
#include "sim/run/sim_runner.h"
#include "sim/platform/stop_signals.h"
#include "sim/run/video_writer.h"
#include "world/command_line.h"
#include "world/field_layer.h"
#include "world/run_owner.h"

namespace {
int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "velbor-sim: %s\n", message.c_str());
    return status;
}

// Standard output is an output like the others: a lost summary line is a failure.
bool Standard_Output_Written(std::string& error) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    error = std::string("cannot write standard output: ") + std::strerror(errno ? errno : EIO);
    return false;
}

bool Write_Png(TOutput_File& out, const std::string& path, const QByteArray& bytes,
               std::string& error) {
    if (bytes.isEmpty()) {
        error = "cannot encode PNG for " + path;
        return false;
    }
    if (!out.Open(path, error)) return false;
    out.Write(std::string_view(bytes.constData(), size_t(bytes.size())));
    return out.Finish(error);
}
} // namespace

int main(int argc, char** argv) {
    // From here on a signal ends the run at the next tick, with every output completed.
    Install_Stop_Signals();
    Ignore_Write_Signals();
    std::vector<std::string> args(argv + 1, argv + argc);
    TSim_Options options;
    std::string error;
    if (!Parse_Sim_Options(args, options, error)) return Fail(2, error);
    if (const std::string answer = Sim_Answer(options); !answer.empty()) {
        std::fputs(answer.c_str(), stdout);
        return Standard_Output_Written(error) ? 0 : Fail(1, error);
    }
    if (options.Experiment.Active()) {
        const TResult done = TExperiment(options).Run();
        if (done) return 0;
        return Fail(done.Kind() == TFailure_Kind::Usage     ? 2
                    : done.Kind() == TFailure_Kind::Stopped ? 130
                                                            : 1,
                    done.Message());
    }
    if (options.No_Draw && !options.Png_Path.empty())
        return Fail(2, "--png needs drawing; leave out --no-draw");
    if (options.No_Draw && !options.Video_Path.empty())
        return Fail(2, "--video needs drawing; leave out --no-draw");
    if (!Check_Output_Paths({{"--trace", options.Trace_Path},
                             {"--csv", options.Csv_Path},
                             {"--summary", options.Summary_Path},
                             {"--png", options.Png_Path},
                             {"--plot", options.Plot_Path},
                             {"--video", options.Video_Path}},
                            options.Ini_Path, error))
        return Fail(2, error);
    TSim_Runner runner(options);
    if (!runner.Read_Settings_File()) return Fail(Stop_Requested() ? 130 : 2, runner.Error);
    // Drawing needs a GUI application for fonts; it never needs a display.
    TDXDraw draw;
    TDXImageList sprites;
    std::optional<TRun_Owner> drawing_state;
    const bool drawing = !options.No_Draw;
    if (drawing || !options.Plot_Path.empty()) {
        Ensure_Runtime_Folder();
        Offscreen_Gui_App("velbor-sim");
    }
    if (drawing) {
        if (!sprites.Load_Catalogue(&error)) return Fail(1, error);
        draw.Set_Bounds(800, 640);
        drawing_state.emplace(TRun_Owner::TParts{nullptr, &draw, &sprites, {}, {}});
    }

    // ffmpeg starts now, so that one that cannot run is refused before the first tick.
    TVideo_Writer video;
    if (!options.Video_Path.empty()) {
        if (const int status = video.Open(options.Video_Path, 800, 640, options.Video_Scale, error))
            return Fail(status, error);
        runner.On_Figures = [&](const TTick_Figures& f) {
            if (f.Tick > 0 && f.Tick % options.Video_Every == 0)
                video.Add_Frame(draw.Surface.Picture());
            return video.Good();
        };
        // Only the frames are looked at, unless the last tick's picture is asked for too (an
        // interrupted run's last tick is known only when it comes).
        if (options.Png_Path.empty())
            runner.Draws_Tick = [&](uint64_t tick) { return tick % options.Video_Every == 0; };
    }

    const bool to_stdout = Is_Standard_Output(options.Trace_Path) ||
                           Is_Standard_Output(options.Csv_Path) ||
                           Is_Standard_Output(options.Summary_Path);
    FILE* summary_out = to_stdout ? stderr : stdout;
    TOutput_File summary, png, plot;
    if (!options.Summary_Path.empty()) {
        if (!summary.Open(options.Summary_Path, error))
            return Fail(Stop_Requested() ? 130 : 1, error);
        summary.Write("seed,living_ants,hill_woods,hill_size\n");
    }
    for (uint64_t k = 0; k < options.Runs; ++k) {
        std::optional<uint64_t> seed = options.Seed;
        if (seed) *seed += k;
        const int status = runner.Run(seed);
        if (status != 0) return Fail(status, runner.Error);
        if (!options.Video_Path.empty() && !video.Finish(error)) return Fail(1, error);
        const TTick_Figures& f = runner.Last;
        // A summary row stands for a whole run; an interrupted one has none.
        if (summary.Is_Open() && !runner.Interrupted &&
            !summary.Print("%llu,%d,%d,%d\n", static_cast<unsigned long long>(seed.value_or(0)),
                           f.Live_Ants, f.Hill_Woods, f.Hill_Size)) {
            summary.Finish(error); // for the reason
            return Fail(1, error);
        }
        const double rate = runner.Seconds > 0 ? double(f.Tick) / runner.Seconds : 0.0;
        std::fprintf(summary_out,
                     "ticks=%llu live=%d ants=%d hill_woods=%d hill_size=%d seconds=%.6f "
                     "ticks_per_second=%.1f%s\n",
                     static_cast<unsigned long long>(f.Tick), f.Live_Ants, f.Ant_Count,
                     f.Hill_Woods, f.Hill_Size, runner.Seconds, rate,
                     runner.Interrupted ? " interrupted=1" : "");
        if (runner.Interrupted) break;
    }
    // Every output is complete before any is put in place.
    if (!options.Png_Path.empty() && !Write_Png(png, options.Png_Path, Field_Png(draw), error))
        return Fail(1, error);
    if (!options.Plot_Path.empty() &&
        !Write_Png(plot, options.Plot_Path, Plot_Png(runner.History), error))
        return Fail(1, error);
    if (summary.Is_Open() && !summary.Finish(error)) return Fail(1, error);
    if (!Standard_Output_Written(error)) return Fail(1, error);
    if (!options.Video_Path.empty() && !video.Finish(error)) return Fail(1, error);
    const std::pair<const std::string*, TOutput_File*> outputs[] = {
        {&options.Trace_Path, &runner.Trace}, {&options.Csv_Path, &runner.Csv},
        {&options.Summary_Path, &summary},    {&options.Png_Path, &png},
        {&options.Plot_Path, &plot},          {&options.Video_Path, &video.File()}};
    std::vector<TOutput_File*> used;
    for (const auto& [path, out] : outputs)
        if (!path->empty()) used.push_back(out);
    // All in place or none: a failed rename puts back those already done.
    if (!TOutput_File::Commit_All(used, error)) return Fail(1, error);
    return runner.Interrupted ? 130 : 0;
}
