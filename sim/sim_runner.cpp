/*
 * Runs the colony for a given number of ticks and records it as a trace, CSV rows and figures in
 * memory. Run builds a new world and installs it through TRun_Owner before anything else, because
 * Load_Settings, Current_Figures and the trace writer all reach it through Hill. Clock and
 * settings must be in place before Start_Colony. The result is 0 on success, 2 when the settings
 * cannot be loaded and 1 when an output cannot be opened or an invariant is broken, with the
 * reason in Error.
 */
#include "sim/sim_runner.h"

#include <chrono>
#include <memory>
#include <unistd.h>

#include "ants/tolvek.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "sim/trace_writer.h"
#include "world/colony.h"
#include "world/ini_file.h"
#include "world/invariants.h"
#include "world/random.h"
#include "world/run_owner.h"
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
    // Each comparison adds 0 or 1; an egg in any other state is in neither count.
    for (const TItem& e : w.Field_Eggs) {
        f.Eggs_Lying += e.State == state_lying;
        f.Eggs_Carried += e.State == state_carried;
    }
    return f;
}

namespace {
struct TFile_Closer {
    void operator()(std::FILE* f) const {
        // A path of "-" only borrows stdout, which must stay open for later output of the program.
        if (f && f != stdout) std::fclose(f);
    }
};
using TFile = std::unique_ptr<std::FILE, TFile_Closer>;

TFile Open_Output(const std::string& path) {
    if (path == "-") return TFile(stdout);
    return TFile(std::fopen(path.c_str(), "wb"));
}
} // namespace

bool TSim_Runner::Load_Settings() {
    TAnt_Hill& w = *Hill;
    // Three layers, each overriding the one before: the defaults, the settings file, then --set. A
    // key missing from the file falls back to its default.
    for (const TSetting_Key& k : Setting_Keys())
        w.*k.Field = k.Default;
    if (!Options.Ini_Path.empty()) {
        if (access(Options.Ini_Path.c_str(), R_OK) != 0) {
            Error = "cannot read settings file " + Options.Ini_Path;
            return false;
        }
        const TIniFile ini(Options.Ini_Path);
        for (const TSetting_Key& k : Setting_Keys())
            w.*k.Field = ini.ReadInteger("Options", k.Key, k.Default);
    }
    // The lookup is not checked, so Sets may hold only known keys, as Parse_Sim_Options ensures.
    for (const auto& [key, value] : Options.Sets)
        w.*Find_Setting_Key(key)->Field = value;
    return true;
}

int TSim_Runner::Run(std::optional<uint64_t> seed) {
    Error.clear();
    History.clear();
    // A fresh world with the generator at its start state, as when the program starts.
    auto world = std::make_unique<TAnt_Hill>();
    // Draws on what the program installed; puts back the clock and the rest of
    // the state in place before, however the run ends.
    const TRun_Owner owner({world.get(), DXDraw1, DXImageList1, {}, {}});
    Rand_Seed = 0;
    if (seed) {
        // The counter is shared because copying a std::function copies the lambda: all copies then
        // continue one sequence. Seed 5 gives 5, 1000008, 2000011 and so on.
        auto counter = std::make_shared<uint64_t>(*seed);
        Set_Reseed_Clock([counter] {
            const uint32_t low = static_cast<uint32_t>(*counter);
            *counter += 1000003u;
            return low;
        });
    } else {
        Set_Reseed_Clock({});
    }
    if (!Load_Settings()) return 2;

    TFile trace, csv;
    // Outputs are opened before the first tick, so a bad path fails at once and not after a long
    // run.
    if (!Options.Trace_Path.empty() && !(trace = Open_Output(Options.Trace_Path))) {
        Error = "cannot write trace file " + Options.Trace_Path;
        return 1;
    }
    if (!Options.Csv_Path.empty()) {
        if (!(csv = Open_Output(Options.Csv_Path))) {
            Error = "cannot write CSV file " + Options.Csv_Path;
            return 1;
        }
        std::fputs("tick,living_ants,ants_in_array,hill_woods,hill_size,woods_carried,"
                   "woods_lying,eggs_lying,eggs_carried\n",
                   csv.get());
    }
    // Built even without a trace, when it holds no file; each use is therefore guarded by the test
    // of trace.
    TTrace_Writer writer(trace.get());
    const bool keep_history = !Options.Plot_Path.empty();

    const auto begin = std::chrono::steady_clock::now();
    Start_Colony();
    if (trace) writer.Write_Start();
    auto record = [&](uint64_t t) {
        const TTick_Figures f = Current_Figures(t);
        if (csv)
            std::fprintf(csv.get(), "%llu,%d,%d,%d,%d,%d,%d,%d,%d\n",
                         static_cast<unsigned long long>(f.Tick), f.Live_Ants, f.Ant_Count,
                         f.Hill_Woods, f.Hill_Size, f.Woods_Carried, f.Woods_Lying, f.Eggs_Lying,
                         f.Eggs_Carried);
        if (keep_history) History.push_back(f);
        Last = f;
    };
    // Tick 0 goes into the history and Last but not into the CSV, whose rows start at tick 1.
    if (keep_history) History.push_back(Current_Figures(0));
    Last = Current_Figures(0);

    // Progress is shown only on a terminal, and not when the trace goes to stdout, where the two
    // would mix.
    const bool progress = isatty(STDOUT_FILENO) && Options.Trace_Path != "-";
    auto last_report = begin;
    bool reported = false;
    for (uint64_t t = 1; t <= Options.Ticks; ++t) {
        Tick_Colony();
        if (trace) writer.Write_Tick(t);
        record(t);
        // With an interval of 10 this checks ticks 10, 20 and so on. The tick is already written
        // by then, so the outputs include the one that broke an invariant.
        if (Options.Check_Invariants && t % Options.Check_Every == 0) {
            const std::string broken = Check_World_Invariants();
            if (!broken.empty()) {
                Error = "tick " + std::to_string(t) + ": " + broken;
                return 1;
            }
        }
        // The clock is read only every 256 ticks to keep the loop cheap; runs of up to a second
        // show nothing.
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
    }
    // Blanks the progress line and returns the cursor to its start, so that later output begins on
    // a clear line.
    if (reported) std::printf("\r%60s\r", "");
    Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return 0;
}
