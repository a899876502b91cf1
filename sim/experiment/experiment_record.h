#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/run/metrics.h"
#include "sim/run/sim_runner.h"

// The measured figures of one finished run, as one checksummed journal line.
struct TRun_Record {
    uint64_t Run = 0;
    uint64_t Ticks_Run = 0;
    bool By_Until = false;           // stopped by --until rather than --ticks
    std::vector<TTick_Figures> Rows; // measured ticks in order; the last is Ticks_Run

    // The journal line, newline included.
    std::string Encode() const;
    // Reads a journal line (with or without its newline); false when it is torn or damaged.
    bool Decode(const std::string& line);
    // The run number of a journal line whose checksum holds, else 0.
    static uint64_t Run_Of(const std::string& line);
};
