#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "sim/experiment/experiment_record.h"
#include "sim/run/metrics.h"

// The statistics of one combination's runs at each measured tick. A run stopped by --until is
// carried at its last state to every later measured tick, so each tick has every run; its stop
// tick, when no other run measures it, is not a tick of its own.
class TTick_Statistics {
  public:
    // Running mean, spread, minimum and maximum of each metric (Welford's method).
    struct TAccumulator {
        uint64_t Count = 0;
        std::array<double, Metric_Count> Mean{}, M2{};
        std::array<int32_t, Metric_Count> Min{}, Max{};
        void Add(const TTick_Figures& f);
        double Deviation(size_t m) const;
        // Appends ",mean,sd,min,max" of metric m; sd is empty for a single run.
        void Append_Cells(std::string& line, size_t m) const;
    };
    struct TTick {
        TAccumulator All;
        uint64_t Running = 0; // runs the condition has not stopped at or before this tick
    };

    // The measured ticks of runs of ticks ticks measured every every ticks (0: the last only).
    TTick_Statistics(uint64_t ticks, uint64_t every) : Ticks_(ticks), Every_(every) {}

    // Adds one run of the combination.
    void Add(const TRun_Record& run);
    // Forgets every run, for the next combination.
    void Clear();

    const std::map<uint64_t, TTick>& Ticks() const { return By_Tick_; }
    // The last state of each run.
    const TAccumulator& Final() const { return Final_; }

  private:
    bool Measured(uint64_t tick) const;
    // The measured tick after tick, if any.
    std::optional<uint64_t> Next(uint64_t tick) const;

    uint64_t Ticks_, Every_;
    std::map<uint64_t, TTick> By_Tick_;
    TAccumulator Final_;
};
