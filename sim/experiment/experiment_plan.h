#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/cli/sim_options.h"

// The runs of an experiment: combination-major, then repetition, run r with seed S + r - 1 (with
// --same-seeds, repetition r of every combination with seed S + r - 1). The combinations are the
// grid of the --vary options, or the rows of a design.
class TExperiment_Plan {
  public:
    explicit TExperiment_Plan(const TSim_Options& options);

    // Number of runs of the whole experiment.
    uint64_t Runs() const { return Combinations_ * Repetitions_; }
    // Number of combinations: the grid's size or the design's rows.
    uint64_t Combinations() const { return Combinations_; }
    // Seed of run r (1-based).
    uint64_t Seed(uint64_t run) const {
        return *Options_.Seed +
               (Options_.Experiment.Same_Seeds ? (run - 1) % Repetitions_ : run - 1);
    }
    // Combination (0-based) of run r.
    uint64_t Combination(uint64_t run) const { return (run - 1) / Repetitions_; }
    // The varied values of a combination, in the order of Keys.
    std::vector<int32_t> Values(uint64_t combination) const;
    // The varied settings keys: the --vary options' or the design's.
    const std::vector<std::string>& Keys() const { return Keys_; }
    // Whether the combinations are a grid of --vary options rather than a design's rows.
    bool Is_Grid() const { return Options_.Experiment.Design.Keys.empty(); }
    // Whether run r belongs to this process's shard.
    bool In_Shard(uint64_t run) const;
    // The command line of one run, as velbor-sim would take it alone.
    TSim_Options Run_Options(uint64_t run) const;
    // The options of the experiment.
    const TSim_Options& Options() const { return Options_; }

    // The shard as "I/N".
    std::string Shard_Text() const;

  private:
    TSim_Options Options_;
    uint64_t Combinations_ = 1;
    uint64_t Repetitions_ = 1;
    std::vector<std::string> Keys_;
};
