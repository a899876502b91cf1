#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/experiment_record.h"
#include "world/result.h"

// The sensitivity indices of a Morris or Saltelli design (--sensitivity), one row per outcome
// and input. The outcomes are every metric at a run's last tick and, with --until, ticks_run:
// the tick the condition was met, or the last tick of a run that never met it (censored). A
// combination's outcome is the mean over its runs. Morris: mu, mu* and sigma of the elementary
// effects; Sobol: S1 and ST as SALib computes them, each with a 95 % bootstrap interval.
class TSensitivity {
  public:
    // Bootstrap resamples of the Sobol indices' intervals.
    static constexpr uint64_t Resamples = 1000;

    explicit TSensitivity(const TExperiment_Plan& plan);

    // The header line, newline included.
    std::string Header() const;
    // Adds a run of the plan.
    void Add(const TRun_Record& run);
    // Appends the rows; refused when a combination has no run or the design is not the one its
    // method draws. With notes, also sets notes[o * inputs + i] to outcome o's index of input i
    // as a chart's panel title says it: "mu* 512" (Morris), "S1 0.27 [0.21, 0.33], ST 0.30
    // [0.25, 0.35]" (Sobol), or empty when it has none.
    TResult Append_Rows(std::string& text, std::vector<std::string>* notes = nullptr) const;
    // A note as wide as any of the method's: the room a chart keeps for them before any run.
    static std::string Widest_Note(const std::string& method);

  private:
    // The mean outcome o of combination c.
    double Outcome(uint64_t c, size_t o) const;
    TResult Append_Morris(std::string& text, std::vector<std::string>* notes) const;
    void Append_Sobol(std::string& text, std::vector<std::string>* notes) const;
    // The row's start: "outcome,input".
    std::string Row_Head(size_t outcome, size_t input) const;
    // The row's end: ",censored" with --until, and the newline.
    std::string Row_End() const;

    const TExperiment_Plan& Plan_;
    size_t Outcomes_;
    std::vector<double> Sums_;   // combination by combination, outcome by outcome
    std::vector<uint64_t> Runs_; // of each combination
    uint64_t Censored_ = 0;      // runs that never met --until
};
