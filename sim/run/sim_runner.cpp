#include "sim/run/sim_runner.h"

#include <chrono>
#include <initializer_list>
#include <memory>

#include "ants/tolvek.h"
#include "sim/cli/result_files.h"
#include "sim/experiment/decimal_text.h"
#include "sim/platform/input_file.h"
#include "sim/platform/output_target.h"
#include "sim/platform/session_environment.h"
#include "sim/platform/stop_signals.h"
#include "sim/run/metrics.h"
#include "world/colony.h"
#include "world/ini_file.h"
#include "world/invariants.h"
#include "world/random.h"
#include "world/run_owner.h"
#include "world/seeded_clock.h"
#include "world/settings_keys.h"
#include "world/trace_writer.h"
#include "world/velbor.h"

TTick_Figures Current_Figures(uint64_t tick) {
    const TAnt_Hill& w = *Hill;
    TTick_Figures f;
    f.Tick = tick;
    f.Live_Ants = w.Live_Ants;
    f.Ant_Count = w.Ant_Count;
    f.Hill_Woods = w.Hill_Wood_Count;
    f.Hill_Size = w.Cur_Hill_Size;
    f.Woods_Carried = w.Carried_Woods;
    f.Woods_Lying = w.Free_Woods;
    for (const TItem& e : w.Field_Eggs) {
        // Each comparison adds 1 or 0; an egg in another state counts in neither figure.
        f.Eggs_Lying += e.State == state_lying;
        f.Eggs_Carried += e.State == state_carried;
    }
    return f;
}

TResult TSim_Runner::Read_Settings_File() {
    // Text once accepted is kept, so later runs use the same settings even if the file changes. A
    // failed read leaves it unset, and the next call tries again.
    if (Ini_Path.empty() || Settings_Text) return {};
    std::string text;
    if (TResult read = Read_Whole_Input(Ini_Path, text); !read) return read;
    // What the window cannot read, the runner does not run on either.
    if (TIniFile::FromText(Ini_Path, text).Unreadable())
        return TResult::Fail(TFailure_Kind::Usage,
                             "cannot read settings file " + Ini_Path +
                                 ": UTF-16 cut in the middle of a character, or no text");
    Settings_Text = std::move(text);
    return {};
}

TIniFile TSim_Runner::Settings_Ini() const {
    // No file reads as an empty one: every setting takes its default.
    return TIniFile::FromText(Ini_Path, Settings_Text.value_or(""));
}

std::vector<std::pair<std::string, int32_t>> TSim_Runner::File_Settings() const {
    const TIniFile ini = Settings_Ini();
    std::vector<std::pair<std::string, int32_t>> settings;
    // Only the file's values or defaults appear here; the options' Sets are not applied.
    for (const TSetting_Key& k : Setting_Keys())
        settings.emplace_back(k.Key, Read_Setting(ini, k));
    return settings;
}

void TSim_Runner::Load_Settings(const TSim_Options& options) {
    Hill->Load_Settings(Settings_Ini());
    // Applied after the file so that these values win. The lookup's result is used unchecked, so
    // each key must be a known one.
    for (const auto& [key, value] : options.Sets)
        Hill->*Find_Setting_Key(key)->Field = value;
}

namespace {
// A stop while an output FIFO waits for its reader ends the run before its first tick.
TResult Not_Opened(const TResult& opened) {
    return opened.As(Stop_Requested() ? TFailure_Kind::Stopped : TFailure_Kind::Failed);
}

// The trace and the CSV asked for are opened before the first tick, the CSV with its header.
TResult Open_Run_Outputs(const TSim_Options& options, TOutput_File& trace, TOutput_File& csv) {
    if (!options.Trace_Path.empty())
        if (const TResult opened = trace.Open(options.Trace_Path); !opened)
            return Not_Opened(opened);
    if (!options.Csv_Path.empty()) {
        if (const TResult opened = csv.Open(options.Csv_Path); !opened) return Not_Opened(opened);
        csv.Write("tick," + Metric_Names(",") + "\n");
    }
    return {};
}

// A failed write ends the run at once rather than after the last tick; finishing the output
// says why.
TResult Outputs_Good(TOutput_File& trace, TOutput_File& csv) {
    for (TOutput_File* out : {&trace, &csv})
        if (out->Is_Open() && !out->Good()) return out->Finish();
    return {};
}

// Each tick's figures go to the CSV, to the chart's history when one is asked for, and to the
// runner's last figures.
class TTick_Recorder {
  public:
    TTick_Recorder(TSim_Runner& runner, bool keep_history)
        : Runner(runner), Keep_History(keep_history) {}

    void Record(uint64_t t) {
        const TTick_Figures f = Current_Figures(t);
        if (Runner.Csv.Is_Open()) {
            Row = std::to_string(f.Tick);
            Append_Metric_Cells(Row, f);
            Row += '\n';
            Runner.Csv.Write(Row);
        }
        if (Keep_History) Runner.History.Add(f);
        Runner.Last = f;
    }

  private:
    TSim_Runner& Runner;
    const bool Keep_History;
    std::string Row; // one buffer for every row
};

// A broken invariant fails the run at the tick it is found, every --check-every ticks.
TResult Check_Invariants_At(const TSim_Options& options, uint64_t t) {
    if (!options.Check_Invariants || t % options.Check_Every != 0) return {};
    const std::string broken = Check_World_Invariants();
    if (broken.empty()) return {};
    return TResult::Fail(TFailure_Kind::Failed, "tick " + std::to_string(t) + ": " + broken);
}

// The share of the ticks done, on a terminal that no output goes to, after the first second
// and at most five times a second; cleared at the end.
class TProgress {
  public:
    TProgress(const TSim_Options& options, std::chrono::steady_clock::time_point begin)
        : Shown(!options.Quiet && Is_Terminal(stdout) && !Writes_Standard_Output(options)),
          Ticks(options.Ticks), Begin(begin), Last_Report(begin) {}

    void Show(uint64_t t) {
        if (!Shown || (t & 255) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - Begin > std::chrono::seconds(1) &&
            now - Last_Report > std::chrono::milliseconds(200)) {
            const std::string share = Fixed_Text(100.0 * double(t) / double(Ticks), 0);
            std::printf("\rtick %llu of %llu (%s%%)", static_cast<unsigned long long>(t),
                        static_cast<unsigned long long>(Ticks), share.c_str());
            std::fflush(stdout);
            Last_Report = now;
            Reported = true;
        }
    }

    void Clear() const {
        if (Reported) std::printf("\r%60s\r", "");
    }

  private:
    const bool Shown;
    const uint64_t Ticks;
    const std::chrono::steady_clock::time_point Begin;
    std::chrono::steady_clock::time_point Last_Report;
    bool Reported = false;
};

// The trace and the CSV are finished, each failure with its reason, and left to be committed.
TResult Finish_Run_Outputs(TOutput_File& trace, TOutput_File& csv) {
    for (TOutput_File* out : {&trace, &csv})
        if (out->Is_Open())
            if (TResult finished = out->Finish(); !finished) return finished;
    return {};
}
} // namespace

TResult TSim_Runner::Run(const TSim_Options& options, std::optional<uint64_t> seed,
                         TDrawing drawing) {
    History.Clear();
    Interrupted = false;
    Trace.Discard();
    Csv.Discard();
    if (TResult read = Read_Settings_File(); !read) return read;
    // A fresh world with the generator at its start state, as when the program starts.
    auto world = std::make_unique<TAnt_Hill>();
    // Puts back the clock and the rest of the state in place before, however the run ends.
    const TRun_Owner owner({world.get(),
                            drawing.Draw,
                            drawing.Sprites,
                            {},
                            seed ? Seeded_Clock(*seed) : TReseed_Clock{}});
    Rand_Seed = 0;
    Load_Settings(options);
    if (TResult opened = Open_Run_Outputs(options, Trace, Csv); !opened) return opened;
    TTrace_Writer writer([this](std::string_view text) { Trace.Write(text); });
    TTick_Recorder recorder(*this, !options.Plot_Path.empty());

    const auto begin = std::chrono::steady_clock::now();
    Start_Colony();
    if (Trace.Is_Open()) writer.Write_Start();
    // Tick 0 is a row, as in an experiment's table.
    recorder.Record(0);
    if (TResult good = Outputs_Good(Trace, Csv); !good) return good;

    TProgress progress(options, begin);
    const bool go_on = !On_Figures || On_Figures(Last);
    // Tick 0's picture is what Start left: there is nothing to draw for it.
    bool drew_last = true;
    for (uint64_t t = 1; go_on && t <= options.Ticks; ++t) {
        const bool stop = Stop_Requested();
        if (stop && (drew_last || !Draws_At_Stop)) {
            Interrupted = true;
            break;
        }
        drew_last = stop || !Draws_Tick || Draws_Tick(t);
        Tick_Colony(drew_last);
        if (Trace.Is_Open()) writer.Write_Tick(t);
        recorder.Record(t);
        if (TResult good = Outputs_Good(Trace, Csv); !good) return good;
        if (TResult sound = Check_Invariants_At(options, t); !sound) return sound;
        progress.Show(t);
        if (On_Figures && !On_Figures(Last)) break;
    }
    progress.Clear();
    Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return Finish_Run_Outputs(Trace, Csv);
}
