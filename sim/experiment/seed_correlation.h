#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/experiment_record.h"

// With --same-seeds, how much the outcomes of two combinations run on one seed move together:
// for each outcome (every metric at a run's last tick and, with --until, ticks_run), the pooled
// correlation over every pair of combinations a != b,
//   rho = sum_{a != b} sum_r y_ar y_br / sum_{a != b} sqrt(SS_a SS_b),
// where y_cr is the outcome of combination c's repetition r less the combination's mean and
// SS_c = sum_r y_cr^2: the pairs' Pearson correlations averaged with weights sqrt(SS_a SS_b).
// It is kept in a sum per seed, so that memory grows with the repetitions alone:
//   sum_{a != b} sum_r y_ar y_br = sum_r (sum_c y_cr)^2 - sum_c SS_c.
class TSeed_Correlation {
  public:
    // Whether the plan compares combinations on the same seeds: --same-seeds, two combinations
    // or more, two repetitions or more.
    static bool Applies(const TExperiment_Plan& plan);

    explicit TSeed_Correlation(const TExperiment_Plan& plan);

    // Adds a run; runs come in increasing run order.
    void Add(const TRun_Record& run);
    // Whether every run of the plan was added (not so in a shard).
    bool Complete() const;

    size_t Outcomes() const { return Outcomes_; }
    // "living_ants", ..., "ticks_run".
    std::string Outcome_Name(size_t outcome) const;
    // The outcome's rho; none when fewer than two combinations vary in it.
    std::optional<double> Correlation(size_t outcome) const;
    uint64_t Pairs() const;
    uint64_t Seeds() const { return Repetitions_; }
    // "same seeds: paired outcomes across combinations correlate at living_ants=0.012 ...".
    std::string Line() const;

  private:
    void Close_Combination();

    const TExperiment_Plan& Plan_;
    size_t Outcomes_;
    uint64_t Repetitions_;
    uint64_t Added_ = 0;
    uint64_t Open_ = UINT64_MAX;  // the combination being added
    uint64_t Open_Runs_ = 0;      // its runs so far
    std::vector<double> Mean_;    // its running mean and sum of squares, outcome by outcome
    std::vector<double> Squares_; // (Welford's)
    std::vector<double> By_Seed_; // sum over the combinations of the outcomes, seed by seed
    std::vector<double> Means_;   // sum over the combinations of their means
    std::vector<double> Roots_;   // sum of sqrt(SS_c)
    std::vector<double> Within_;  // sum of SS_c
};
