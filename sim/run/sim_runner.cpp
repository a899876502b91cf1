#include "sim/run/sim_runner.h"

#include <chrono>
#include <initializer_list>
#include <memory>

#include "ants/tolvek.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "sim/platform/input_file.h"
#include "sim/platform/output_target.h"
#include "sim/platform/session_environment.h"
#include "sim/platform/stop_signals.h"
#include "sim/run/metrics.h"
#include "sim/run/trace_writer.h"
#include "world/colony.h"
#include "world/ini_file.h"
#include "world/invariants.h"
#include "world/random.h"
#include "world/run_owner.h"
#include "world/seeded_clock.h"
#include "world/settings_keys.h"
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
        f.Eggs_Lying += e.State == state_lying;
        f.Eggs_Carried += e.State == state_carried;
    }
    return f;
}

bool TSim_Runner::Read_Settings_File() {
    if (Options.Ini_Path.empty() || Settings_Text) return true;
    std::string text;
    if (!Read_Whole_Input(Options.Ini_Path, text, Error)) return false;
    // What the window cannot read, the runner does not run on either.
    if (TIniFile::FromText(Options.Ini_Path, text).Unreadable()) {
        Error = "cannot read settings file " + Options.Ini_Path +
                ": UTF-16 cut in the middle of a character, or no text";
        return false;
    }
    Settings_Text = std::move(text);
    return true;
}

TIniFile TSim_Runner::Settings_Ini() const {
    // No file reads as an empty one: every setting takes its default.
    return TIniFile::FromText(Options.Ini_Path, Settings_Text.value_or(""));
}

std::vector<std::pair<std::string, int32_t>> TSim_Runner::File_Settings() const {
    const TIniFile ini = Settings_Ini();
    std::vector<std::pair<std::string, int32_t>> settings;
    for (const TSetting_Key& k : Setting_Keys())
        settings.emplace_back(k.Key, Read_Setting(ini, k));
    return settings;
}

void TSim_Runner::Load_Settings() {
    Hill->Load_Settings(Settings_Ini());
    for (const auto& [key, value] : Options.Sets)
        Hill->*Find_Setting_Key(key)->Field = value;
}

int TSim_Runner::Run(std::optional<uint64_t> seed) {
    Error.clear();
    History.Clear();
    Interrupted = false;
    Trace.Discard();
    Csv.Discard();
    if (!Read_Settings_File()) return 2;
    // A fresh world with the generator at its start state, as when the program starts.
    auto world = std::make_unique<TAnt_Hill>();
    // Draws on what the program installed; puts back the clock and the rest of
    // the state in place before, however the run ends.
    const TRun_Owner owner(
        {world.get(), DXDraw1, DXImageList1, {}, seed ? Seeded_Clock(*seed) : TReseed_Clock{}});
    Rand_Seed = 0;
    Load_Settings();

    // A stop while an output FIFO waits for its reader ends the run before its first tick.
    if (!Options.Trace_Path.empty() && !Trace.Open(Options.Trace_Path, Error))
        return Stop_Requested() ? 130 : 1;
    if (!Options.Csv_Path.empty()) {
        if (!Csv.Open(Options.Csv_Path, Error)) return Stop_Requested() ? 130 : 1;
        Csv.Write("tick," + Metric_Names(",") + "\n");
    }
    TTrace_Writer writer(Trace);
    // A failed write ends the run at once rather than after the last tick.
    auto outputs_good = [&] {
        for (TOutput_File* out : {&Trace, &Csv})
            if (out->Is_Open() && !out->Good()) {
                out->Finish(Error);
                return false;
            }
        return true;
    };
    const bool keep_history = !Options.Plot_Path.empty();

    const auto begin = std::chrono::steady_clock::now();
    Start_Colony();
    if (Trace.Is_Open()) writer.Write_Start();
    std::string row;
    auto record = [&](uint64_t t) {
        const TTick_Figures f = Current_Figures(t);
        if (Csv.Is_Open()) {
            row = std::to_string(f.Tick);
            Append_Metric_Cells(row, f);
            row += '\n';
            Csv.Write(row);
        }
        if (keep_history) History.Add(f);
        Last = f;
    };
    Last = Current_Figures(0);
    if (keep_history) History.Add(Last);
    if (!outputs_good()) return 1;

    const bool progress = Is_Terminal(stdout) && !Is_Standard_Output(Options.Trace_Path) &&
                          !Is_Standard_Output(Options.Csv_Path) &&
                          !Is_Standard_Output(Options.Summary_Path);
    auto last_report = begin;
    bool reported = false;
    const bool go_on = !On_Figures || On_Figures(Last);
    for (uint64_t t = 1; go_on && t <= Options.Ticks; ++t) {
        if (Stop_Requested()) {
            Interrupted = true;
            break;
        }
        Tick_Colony(!Draws_Tick || Draws_Tick(t));
        if (Trace.Is_Open()) writer.Write_Tick(t);
        record(t);
        if (!outputs_good()) return 1;
        if (Options.Check_Invariants && t % Options.Check_Every == 0) {
            const std::string broken = Check_World_Invariants();
            if (!broken.empty()) {
                Error = "tick " + std::to_string(t) + ": " + broken;
                return 1;
            }
        }
        if (progress && (t & 255) == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - begin > std::chrono::seconds(1) &&
                now - last_report > std::chrono::milliseconds(200)) {
                std::printf("\rtick %llu of %llu (%.0f%%)", static_cast<unsigned long long>(t),
                            static_cast<unsigned long long>(Options.Ticks),
                            100.0 * double(t) / double(Options.Ticks));
                std::fflush(stdout);
                last_report = now;
                reported = true;
            }
        }
        if (On_Figures && !On_Figures(Last)) break;
    }
    if (reported) std::printf("\r%60s\r", "");
    Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (Trace.Is_Open() && !Trace.Finish(Error)) return 1;
    if (Csv.Is_Open() && !Csv.Finish(Error)) return 1;
    return 0;
}
