// velbor-sim: the simulation with no window, for experiments and replays.
#include <QByteArray>
#include <QHashFunctions>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "host_qt/offscreen_app.h"
#include "host_qt/surface_image.h"
#include "sim/cli/result_files.h"
#include "sim/cli/setting_notes.h"
#include "sim/cli/sim_options.h"
#include "sim/experiment/decimal_text.h"
#include "sim/experiment/experiment.h"
#include "sim/experiment/experiment_file.h"
#include "sim/experiment/run_metadata.h"
#include "sim/platform/output_file.h"
#include "sim/platform/output_target.h"
#include "sim/platform/session_environment.h"
#include "sim/platform/stop_signals.h"
#include "sim/run/chart_format.h"
#include "sim/run/metrics.h"
#include "sim/run/output_paths.h"
#include "sim/run/sim_output.h"
#include "sim/run/sim_runner.h"
#include "sim/run/video_writer.h"
#include "world/result.h"
#include "world/velbor.h"

namespace {
// The exit status of each kind of failure: what scripts and the tests rely on.
int Exit_Status(TFailure_Kind kind) {
    switch (kind) {
    case TFailure_Kind::Usage:
        return 2;
    case TFailure_Kind::Stopped:
        return 130;
    case TFailure_Kind::Failed:
        break;
    }
    return 1;
}

// Prints the failure's line, if it has one, and gives its exit status.
int Fail(const TResult& failure) {
    if (!failure.Message().empty())
        std::fprintf(stderr, "velbor-sim: %s\n", failure.Message().c_str());
    return Exit_Status(failure.Kind());
}

TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

TResult Failed(std::string message) {
    return TResult::Fail(TFailure_Kind::Failed, std::move(message));
}

// Standard output is an output like the others: a lost summary line is a failure.
TResult Standard_Output_Written() {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return {};
    return Failed(std::string("cannot write standard output: ") +
                  std::strerror(errno ? errno : EIO));
}

// A run's outcome in the summary, after its seed; named as in every other table.
constexpr int32_t TTick_Figures::*Summary_Fields[] = {
    &TTick_Figures::Live_Ants, &TTick_Figures::Hill_Woods, &TTick_Figures::Hill_Size};
static_assert(
    [] {
        for (const auto field : Summary_Fields)
            if (Metric_Index(field) == Metric_Count) return false;
        return true;
    }(),
    "every summary column is a metric, so that it has a name");

std::string_view Name_Of(int32_t TTick_Figures::*field) {
    return Metrics[Metric_Index(field)].Name;
}

std::string Summary_Header() {
    std::string line = "seed";
    for (const auto field : Summary_Fields)
        (line += ',') += Name_Of(field);
    return line + '\n';
}

std::string Summary_Row(uint64_t seed, const TTick_Figures& f) {
    std::string line = std::to_string(seed);
    for (const auto field : Summary_Fields)
        (line += ',') += std::to_string(f.*field);
    return line + '\n';
}

TResult Write_Bytes(TOutput_File& out, const std::string& path, std::string_view bytes) {
    if (TResult opened = out.Open(path); !opened) return opened.As(TFailure_Kind::Failed);
    out.Write(bytes);
    return out.Finish();
}

TResult Write_Png(TOutput_File& out, const std::string& path, const QByteArray& bytes) {
    if (bytes.isEmpty()) return Failed("cannot encode PNG for " + path);
    return Write_Bytes(out, path, std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Outputs that look at the picture are refused when there is no drawing.
TResult Check_Drawing_Needed(const TSim_Options& options) {
    if (options.No_Draw && !options.Png_Path.empty())
        return Refused("--png needs drawing; leave out --no-draw");
    if (options.No_Draw && !options.Video_Path.empty())
        return Refused("--video needs drawing; leave out --no-draw");
    return {};
}

// The record of the results goes beside the first output that is a file, if any is.
std::string Single_Metadata_Path(const TSim_Options& options) {
    return TRun_Metadata::Path_Beside_First_File({options.Trace_Path, options.Csv_Path,
                                                  options.Summary_Path, options.Png_Path,
                                                  options.Plot_Path, options.Video_Path});
}

// Every output path, the record's too, is checked before anything runs.
TResult Check_Single_Outputs(const TSim_Options& options, const std::string& metadata_path) {
    std::vector<TNamed_Output> checked_outputs = {
        {"--trace", options.Trace_Path},     {"--csv", options.Csv_Path},
        {"--summary", options.Summary_Path}, {"--png", options.Png_Path},
        {"--plot", options.Plot_Path},       {"--video", options.Video_Path}};
    if (!metadata_path.empty())
        checked_outputs.push_back({"the record of the results", metadata_path});
    return Check_Output_Paths(checked_outputs, options.Ini_Path, Input_Files(options));
}

// The settings file is read once and checked against a recorded run; its notes go to stderr.
TResult Read_Single_Settings(const TSim_Options& options, TSim_Runner& runner) {
    if (TResult read = runner.Read_Settings_File(); !read) return read;
    if (TResult same = Check_Recorded_Settings(options, runner.File_Settings()); !same) return same;
    for (const std::string& note : Setting_Notes(options, runner.File_Settings()))
        std::fprintf(stderr, "velbor-sim: %s\n", note.c_str());
    return {};
}

// The field is drawn unless --no-draw says not to or --plot alone is asked for: a chart needs
// only the figures. With no output at all it is drawn, every tick, as in the window.
bool Draws_Field(const TSim_Options& options) {
    return !options.No_Draw &&
           (!options.Png_Path.empty() || !options.Video_Path.empty() || options.Plot_Path.empty());
}

// Drawing needs a GUI application for fonts; it never needs a display.
TResult Prepare_Drawing(const TSim_Options& options, TDXDraw& draw, TDXImageList& sprites,
                        TSim_Runner::TDrawing& drawing) {
    if (Draws_Field(options) || !options.Plot_Path.empty()) {
        Ensure_Runtime_Folder();
        Offscreen_Gui_App("velbor-sim");
    }
    if (Draws_Field(options)) {
        if (TResult loaded = sprites.Load_Catalogue(); !loaded) return loaded;
        draw.Set_Bounds(Field_Width, Field_Height);
        drawing = {&draw, &sprites};
    }
    return {};
}

// ffmpeg starts now, so that one that cannot run is refused before the first tick.
TResult Start_Video(const TSim_Options& options, TDXDraw& draw, TVideo_Writer& video,
                    TSim_Runner& runner) {
    if (options.Video_Path.empty()) return {};
    const TResult opened =
        video.Open(options.Video_Path, Field_Width, Field_Height, options.Video_Scale);
    if (!opened) return opened;
    runner.On_Figures = [&](const TTick_Figures& f) {
        if (f.Tick > 0 && f.Tick % options.Video_Every == 0)
            video.Add_Frame(Surface_Image(draw.Surface));
        return video.Good();
    };
    return {};
}

// Only the ticks an output looks at are drawn: the video's frames and the last tick for --png.
// A tick's picture is the same however many ticks before it went undrawn. A stop after an
// undrawn tick draws one more, so that --png still shows the tick the run ends at.
void Draw_Only_What_Is_Kept(const TSim_Options& options, TSim_Runner& runner) {
    const bool png = !options.Png_Path.empty(), video = !options.Video_Path.empty();
    if (!png && !video) return;
    // --until's last tick is known only once it is done, so every tick is drawn for --png.
    if (png && options.Until) return;
    runner.Draws_At_Stop = png;
    runner.Draws_Tick = [&options, png, video](uint64_t tick) {
        return (png && tick == options.Ticks) || (video && tick % options.Video_Every == 0);
    };
}

// --until ends the run at the first tick whose figures meet it, that tick included.
void Stop_At_Until(const TSim_Options& options, TSim_Runner& runner) {
    if (!options.Until) return;
    const std::function<bool(const TTick_Figures&)> frames = runner.On_Figures;
    runner.On_Figures = [&options, frames](const TTick_Figures& f) {
        if (frames && !frames(f)) return false;
        return !Until_Met(options.Until, f);
    };
}

// The summary file, when asked for, starts with its header before the first run.
TResult Open_Summary(const TSim_Options& options, TOutput_File& summary) {
    if (options.Summary_Path.empty()) return {};
    if (const TResult opened = summary.Open(options.Summary_Path); !opened)
        return opened.As(Stop_Requested() ? TFailure_Kind::Stopped : TFailure_Kind::Failed);
    summary.Write(Summary_Header());
    return {};
}

// The line that tells how the last run ended and how fast it went.
std::string Run_Line(const TSim_Runner& runner) {
    const TTick_Figures& f = runner.Last;
    const double rate = runner.Seconds > 0 ? double(f.Tick) / runner.Seconds : 0.0;
    const std::string_view woods = Name_Of(&TTick_Figures::Hill_Woods),
                           size = Name_Of(&TTick_Figures::Hill_Size);
    return "ticks=" + std::to_string(f.Tick) + " live=" + std::to_string(f.Live_Ants) +
           " ants=" + std::to_string(f.Ant_Count) + " " + std::string(woods) + "=" +
           std::to_string(f.Hill_Woods) + " " + std::string(size) + "=" +
           std::to_string(f.Hill_Size) + " seconds=" + Fixed_Text(runner.Seconds, 6) +
           " ticks_per_second=" + Fixed_Text(rate, 1) +
           (runner.Interrupted ? " interrupted=1" : "") + "\n";
}

// The --runs runs one after another, each with the next seed; an interrupted one is the last.
TResult Run_Each(const TSim_Options& options, TSim_Runner::TDrawing drawing, TVideo_Writer& video,
                 TOutput_File& summary, TSim_Runner& runner) {
    FILE* summary_out = Writes_Standard_Output(options) ? stderr : stdout;
    for (uint64_t k = 0; k < options.Runs; ++k) {
        std::optional<uint64_t> seed = options.Seed;
        if (seed) *seed += k;
        if (TResult ran = runner.Run(options, seed, drawing); !ran) return ran;
        if (!options.Video_Path.empty())
            if (TResult finished = video.Finish(); !finished) return finished;
        // A summary row stands for a whole run; an interrupted one has none.
        if (summary.Is_Open() && !runner.Interrupted &&
            !summary.Write(Summary_Row(seed.value_or(0), runner.Last)))
            return summary.Finish().As(TFailure_Kind::Failed); // a failure, with its reason
        std::fputs(Run_Line(runner).c_str(), summary_out);
        if (runner.Interrupted) break;
    }
    return {};
}

// Every output is complete before any is put in place.
TResult Complete_Outputs(const TSim_Options& options, TDXDraw& draw, const TSim_Runner& runner,
                         TVideo_Writer& video, TOutput_File& summary, TOutput_File& png,
                         TOutput_File& plot) {
    if (!options.Png_Path.empty())
        if (TResult written = Write_Png(png, options.Png_Path, Field_Png(draw)); !written)
            return written;
    if (!options.Plot_Path.empty()) {
        std::string chart;
        if (TResult drawn = Plot_Chart(runner.History, *Chart_Format_Of(options.Plot_Path), chart);
            !drawn)
            return drawn;
        if (TResult written = Write_Bytes(plot, options.Plot_Path, chart); !written) return written;
    }
    if (summary.Is_Open())
        if (TResult finished = summary.Finish(); !finished) return finished;
    if (TResult written = Standard_Output_Written(); !written) return written;
    if (!options.Video_Path.empty())
        if (TResult finished = video.Finish(); !finished) return finished;
    return {};
}

// The outputs asked for, and the record of a run that finished, all go in place or none does.
TResult Commit_Outputs(const TSim_Options& options, TSim_Runner& runner, TVideo_Writer& video,
                       TOutput_File& summary, TOutput_File& png, TOutput_File& plot,
                       TRun_Metadata& metadata, const std::string& metadata_path) {
    const std::pair<const std::string*, TOutput_File*> outputs[] = {
        {&options.Trace_Path, &runner.Trace}, {&options.Csv_Path, &runner.Csv},
        {&options.Summary_Path, &summary},    {&options.Png_Path, &png},
        {&options.Plot_Path, &plot},          {&options.Video_Path, &video.File()}};
    std::vector<TOutput_File*> used;
    for (const auto& [path, out] : outputs)
        if (!path->empty()) used.push_back(out);
    TOutput_File record;
    if (!metadata_path.empty() && !runner.Interrupted) {
        metadata.Set_Single(runner.File_Settings());
        if (TResult prepared = metadata.Prepare(metadata_path, record); !prepared) return prepared;
        used.push_back(&record);
    }
    // A failed rename puts back those already done.
    return TOutput_File::Commit_All(used);
}

// The runs of a command line that is no experiment: one, or --runs of them with a summary,
// with every output put in place only when all are complete.
TResult Run_Single(const TSim_Options& options) {
    if (TResult drawable = Check_Drawing_Needed(options); !drawable) return drawable;
    TRun_Metadata metadata(options);
    const std::string metadata_path = Single_Metadata_Path(options);
    if (TResult checked = Check_Single_Outputs(options, metadata_path); !checked) return checked;
    TSim_Runner runner(options.Ini_Path);
    if (TResult read = Read_Single_Settings(options, runner); !read) return read;
    TDXDraw draw;
    TDXImageList sprites;
    TSim_Runner::TDrawing drawing{};
    if (TResult prepared = Prepare_Drawing(options, draw, sprites, drawing); !prepared)
        return prepared;
    TVideo_Writer video;
    if (TResult started = Start_Video(options, draw, video, runner); !started) return started;
    Draw_Only_What_Is_Kept(options, runner);
    Stop_At_Until(options, runner);
    TOutput_File summary, png, plot;
    if (TResult opened = Open_Summary(options, summary); !opened) return opened;
    if (TResult ran = Run_Each(options, drawing, video, summary, runner); !ran) return ran;
    if (TResult completed = Complete_Outputs(options, draw, runner, video, summary, png, plot);
        !completed)
        return completed;
    if (TResult committed =
            Commit_Outputs(options, runner, video, summary, png, plot, metadata, metadata_path);
        !committed)
        return committed;
    // An interrupted run has said so on its summary line; only its status tells it again.
    if (runner.Interrupted) return TResult::Fail(TFailure_Kind::Stopped, "");
    return {};
}
} // namespace

int main(int argc, char** argv) {
    // Qt's hashes order the fonts a PDF embeds; a fixed seed makes the same chart the same bytes.
    QHashSeed::setDeterministicGlobalSeed();
    // From here on a signal ends the run at the next tick, with every output completed.
    Install_Stop_Signals();
    Ignore_Write_Signals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    TSim_Options options;
    if (TResult parsed = Parse_Sim_Options(args, options); !parsed) return Fail(parsed);
    if (const std::string answer = Sim_Answer(options); !answer.empty()) {
        std::fputs(answer.c_str(), stdout);
        const TResult written = Standard_Output_Written();
        return written ? 0 : Fail(written);
    }
    if (!options.Experiment_File.empty())
        if (TResult read = Read_Experiment_File(options); !read) return Fail(read);
    const TResult ran =
        options.Experiment.Active() ? TExperiment(options).Run() : Run_Single(options);
    return ran ? 0 : Fail(ran);
}
