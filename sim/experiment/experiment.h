#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/cli/sim_options.h"
#include "sim/experiment/experiment_journal.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/run/sim_runner.h"

// An experiment of the headless runner: the runs of a grid of settings times
// repetitions on worker processes, journalled as they finish, then the outputs
// built from the journal in run order. Also resumes, shards and merges.
class TExperiment {
  public:
    explicit TExperiment(const TSim_Options& options) : Options_(options) {}

    // Runs or merges the experiment; returns the exit status (0, 1, 2 or 130).
    int Run();

    // Runs run r of plan in this process on runner with the run's own options, and
    // writes its journal line or its error.
    static int Run_One(const TExperiment_Plan& plan, uint64_t run, TSim_Runner& runner,
                       std::string& result);

  private:
    int Run_Runs();
    int Run_Merge();
    // Writes the outputs from the runs at where[r] (part << 44 | offset) in run order.
    bool Build(const TExperiment_Plan& plan, const TSim_Options& outputs,
               const std::vector<uint64_t>& where,
               std::vector<std::unique_ptr<TExperiment_Journal>>& parts, std::string& error);
    bool Check_Outputs(std::string& error) const;
    // The journal beside the first output.
    std::string Journal_Path() const;
    static std::string First_Difference(const std::vector<std::string>& ours,
                                        const std::vector<std::string>& theirs,
                                        const char* where_theirs);

    const TSim_Options& Options_;
};
