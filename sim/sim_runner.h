#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim_options.h"

// One row of the per-tick figures.
struct TTick_Figures {
    uint64_t Tick = 0;
    int32_t Live_Ants = 0;
    int32_t Ant_Count = 0;
    int32_t Hill_Woods = 0;
    int32_t Hill_Size = 0;
    int32_t Woods_Carried = 0;
    int32_t Woods_Lying = 0;
    int32_t Eggs_Lying = 0;
    int32_t Eggs_Carried = 0;
};

TTick_Figures Current_Figures(uint64_t tick);

// Runs the simulation with no window: the same world, Start and tick as the
// program, with the message pump doing nothing.
class TSim_Runner {
  public:
    explicit TSim_Runner(const TSim_Options& options) : Options(options) {}

    // One run with the given seed (none: the real clock). Returns the exit status.
    int Run(std::optional<uint64_t> seed);

    // Figures at the end of the last run.
    TTick_Figures Last;
    double Seconds = 0;
    std::vector<TTick_Figures> History; // kept when a chart is asked for
    std::string Error;
    // Called with the figures after Start and after every tick; false ends the run there.
    std::function<bool(const TTick_Figures&)> On_Figures;

  private:
    bool Load_Settings();
    const TSim_Options& Options;
};
