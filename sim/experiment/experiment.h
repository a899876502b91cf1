#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/cli/sim_options.h"
#include "sim/experiment/experiment_journal.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/run/sim_runner.h"
#include "world/result.h"

class TRun_Metadata;

// What an experiment says besides its outputs: its notes on the settings, its failed runs and
// its closing line. Without one, they go to standard error and standard output; a caller that
// must keep the process's streams untouched (the Python module) takes them here instead, so that
// no finished experiment is lost because a line could not be printed.
struct TExperiment_Lines {
    std::vector<std::string> Said; // notes and failed runs, without "velbor-sim: "
    std::string Closing;           // "runs=... ran=... seconds=..."
    std::vector<std::string> Told; // what is said that is no warning: the seed correlation
    // With Here, every output given as "-" comes here, under its option ("--table",
    // "--summary", "--plot", ...), as the bytes its file would hold; none is a file, not even a
    // temporary one. Without it, "-" is refused: an experiment writes files.
    bool Here = false;
    std::map<std::string, std::string> Outputs;
    // Called with the runs done and the runs in all, once before the first run and as each
    // finishes; a failure ends the runs, and the experiment fails with it.
    std::function<TResult(uint64_t done, uint64_t total)> On_Progress;
};

// An experiment of the headless runner: the runs of a grid of settings times
// repetitions on worker processes, journalled as they finish, then the outputs
// built from the journal in run order. Also resumes, shards and merges.
class TExperiment {
  public:
    explicit TExperiment(const TSim_Options& options, TExperiment_Lines* lines = nullptr)
        : Options_(options), Lines_(lines) {}

    // Runs or merges the experiment.
    TResult Run();

  private:
    // Where a run's record is: in which journal (the part of a merge; 0 when there is one) and
    // at which byte.
    struct TPlace {
        size_t Part = 0;
        uint64_t Offset = 0;
    };
    // The runs this process owns, and which of them its journal held when it started.
    struct TTally {
        std::vector<bool> Done;
        uint64_t Owned = 0, Done_Before = 0;
    };
    using TParts = std::vector<std::unique_ptr<TExperiment_Journal>>;

    TResult Run_Runs();
    TResult Open_Journal(const TExperiment_Plan& plan, const std::vector<std::string>& header,
                         TExperiment_Journal& journal, TTally& tally) const;
    TResult Resume_Journal(const TExperiment_Plan& plan, const std::vector<std::string>& header,
                           TExperiment_Journal& journal, TTally& tally) const;
    TResult Run_On_Workers(const TExperiment_Plan& plan, TSim_Runner& runner,
                           TExperiment_Journal& journal, const TTally& tally) const;
    TResult Write_Outputs(const TExperiment_Plan& plan, const TTally& tally,
                          std::chrono::steady_clock::time_point begin,
                          TRun_Metadata& metadata) const;
    TResult Run_Merge();
    TResult Merges_Table(bool& table) const;
    TResult Run_Merge_Table();
    TResult Open_Parts(TParts& parts, std::vector<std::string>& names) const;
    static TResult Place_Runs(const TExperiment_Plan& plan, TParts& parts,
                              const std::vector<std::string>& names,
                              std::vector<std::optional<TPlace>>& where);
    // Writes the outputs from the runs at where[r] in run order; puts the seed correlation into
    // the record and told, when there is one.
    TResult Build(const TExperiment_Plan& plan, const TSim_Options& outputs,
                  const std::vector<std::optional<TPlace>>& where, TParts& parts,
                  TRun_Metadata& metadata, std::string& told) const;
    TResult Check_Outputs() const;
    // The output the journal and the record are named after.
    std::string First_Output() const;
    // The journal beside the first output.
    std::string Journal_Path() const;
    // The record of how the results were made, beside the first output that is a file.
    std::string Metadata_Path() const;
    TResult Write_Metadata(const TRun_Metadata& metadata) const;
    // Says a note or a failed run, on standard error or in Lines_.
    void Say(const std::string& line) const;
    // Says a line that is no warning, on standard error or in Lines_->Told.
    void Tell(const std::string& line) const;
    // The closing line, on standard output (checked like any output) or in Lines_.
    TResult Report_Line(const std::string& line) const;

    const TSim_Options& Options_;
    TExperiment_Lines* Lines_;
};
