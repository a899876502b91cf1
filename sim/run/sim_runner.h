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

class TIniFile;

TTick_Figures Current_Figures(uint64_t tick);

// Runs the simulation with no window: the same world, Start and tick as the
// program, with the message pump doing nothing.
class TSim_Runner {
  public:
    explicit TSim_Runner(const TSim_Options& options) : Options(options) {}

    // Reads the settings file, if any, once for every run; false with Error set
    // when it cannot be read.
    bool Read_Settings_File();

    // The seven settings as the defaults and the settings file give them, before --set: what
    // the runs take from outside the command line. After Read_Settings_File.
    std::vector<std::pair<std::string, int32_t>> File_Settings() const;

    // One run with the given seed (none: the real clock). Returns the exit
    // status: 0, or 1 with Error set (130 when stopped while an output FIFO
    // waited for its reader). A stop request ends the run after the
    // current tick with status 0 and Interrupted set. The trace and CSV of the
    // run are finished but left for the caller to commit or discard.
    int Run(std::optional<uint64_t> seed);

    // Figures at the end of the last run.
    TTick_Figures Last;
    double Seconds = 0;
    bool Interrupted = false;
    TPlot_History History; // kept when a chart is asked for
    TOutput_File Trace;
    TOutput_File Csv;
    std::string Error;
    // Called with the figures after Start and after every tick; false ends the run there.
    std::function<bool(const TTick_Figures&)> On_Figures;
    // When set, a tick it answers false for is not drawn: no output looks at it, and drawing
    // never changes the run.
    std::function<bool(uint64_t tick)> Draws_Tick;

  private:
    // The settings file as read once, or an empty one when there is none.
    TIniFile Settings_Ini() const;
    // The world's settings from the file, then --set.
    void Load_Settings();
    const TSim_Options& Options;
    std::optional<std::string> Settings_Text;
};
