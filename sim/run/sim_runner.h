#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/cli/sim_options.h"
#include "sim/experiment/plot_history.h"
#include "sim/platform/output_file.h"
#include "sim/run/tick_figures.h"
#include "world/result.h"

class TDXDraw;
class TDXImageList;
class TIniFile;

// The figures of the installed world at the given tick.
TTick_Figures Current_Figures(uint64_t tick);

// Runs the simulation with no window: the same world, Start and tick as the
// program, with the message pump doing nothing.
class TSim_Runner {
  public:
    // What a run draws on; with none ({}) it draws nothing.
    struct TDrawing {
        TDXDraw* Draw;
        TDXImageList* Sprites;
    };

    // A runner whose runs all take the settings file at ini_path (empty: none).
    explicit TSim_Runner(std::string ini_path) : Ini_Path(std::move(ini_path)) {}

    // Reads the settings file, if any, once for every run; refused when it cannot be read,
    // stopped when a stop came while it was waited for.
    TResult Read_Settings_File();

    // The seven settings as the defaults and the settings file give them, before --set: what
    // the runs take from outside the command line. After Read_Settings_File.
    std::vector<std::pair<std::string, int32_t>> File_Settings() const;

    // One run of options with the given seed (none: the real clock), drawing on drawing. It
    // fails when an output or an invariant check fails, and is stopped when a stop came while
    // an output FIFO waited for its reader. A stop request ends the run after the current
    // tick (one more with Draws_At_Stop) with success and Interrupted set. The trace and CSV of the
    // run are finished but left for the caller to commit or discard.
    TResult Run(const TSim_Options& options, std::optional<uint64_t> seed, TDrawing drawing = {});

    // Figures at the end of the last run.
    TTick_Figures Last;
    double Seconds = 0;
    bool Interrupted = false;
    TPlot_History History; // kept when a chart is asked for
    TOutput_File Trace;
    TOutput_File Csv;
    // Called with the figures after Start and after every tick; false ends the run there.
    std::function<bool(const TTick_Figures&)> On_Figures;
    // When set, a tick it answers false for is not drawn: no output looks at it, and drawing
    // never changes the run.
    std::function<bool(uint64_t tick)> Draws_Tick;
    // When set, a stop that comes after an undrawn tick runs one more tick, drawn, and the run
    // ends after it: the picture of the tick a run ends at is always the one drawn in it.
    bool Draws_At_Stop = false;

  private:
    // The settings file as read once, or an empty one when there is none.
    TIniFile Settings_Ini() const;
    // The world's settings from the file, then --set.
    void Load_Settings(const TSim_Options& options);
    std::string Ini_Path;
    std::optional<std::string> Settings_Text;
};
