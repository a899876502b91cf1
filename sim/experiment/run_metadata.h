#pragma once
#include <QJsonObject>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/cli/sim_options.h"
#include "sim/platform/output_file.h"
#include "world/result.h"

class TExperiment_Plan;
class TSeed_Correlation;

// What results record of how they were made, written beside them as <first output>.meta.json:
// the program, the command line, the options given (an object --experiment reads back), every
// setting of every combination, the seeds, the machine and the time taken. The combinations are
// written compactly, so that the record grows by a few bytes a combination: the settings they
// share once, then the varied keys and each combination's values as --design-rows writes them.
class TRun_Metadata {
  public:
    using TSettings = std::vector<std::pair<std::string, int32_t>>;
    // The format of an experiment's table that the record's "runs" names.
    static constexpr int Table_Format = 2;

    // The record of a command line; the clock of its wall time starts here.
    explicit TRun_Metadata(const TSim_Options& options);

    // The record's path beside an output.
    static std::string Path_Beside(const std::string& first_output);
    // The record's path beside the first of outputs that is a file; empty when none is (the
    // outputs go to standard output, devices or FIFOs).
    static std::string Path_Beside_First_File(const std::vector<std::string>& outputs);

    // The options given, by long name: a flag as true, an option that takes a list or was
    // given more than once as an array of its values, any other as its value.
    static QJsonObject Options_Object(const std::vector<TGiven_Option>& given);

    // The combinations of an experiment: the settings before the command line (the defaults
    // and the settings file), then its fixed and varied values.
    void Set_Experiment(const TExperiment_Plan& plan, const TSettings& file_settings);
    // The one combination of runs that are no experiment.
    void Set_Single(const TSettings& file_settings);
    // The parts a merge read.
    void Set_Parts(const std::vector<std::string>& parts);
    // With --same-seeds, the correlation of paired outcomes across combinations.
    void Set_Seed_Correlation(const TSeed_Correlation& seeds);

    // Writes the record to out at path, the clocks read now, and finishes it, for the caller to
    // put in place with the outputs.
    TResult Prepare(const std::string& path, TOutput_File& out) const;
    // Prepares the record and puts it in place.
    TResult Write(const std::string& path, TOutput_File& out) const;

  private:
    QJsonObject Program() const;
    QJsonObject Machine() const;
    void Set_Shared(const TSettings& file_settings, const TSettings& sets,
                    const std::vector<std::string>& varied);

    const TSim_Options& Options_;
    std::chrono::steady_clock::time_point Begin_;
    QJsonObject Runs_;
    uint64_t Combination_Count_ = 0;
    QJsonObject Shared_; // the settings every combination has
    std::string Rows_;   // "KEY,KEY;V,V;V,V": the varied keys and each combination's values
    bool Rows_Are_Design_ = false; // Rows_ is also the text of the options' design
    std::vector<std::string> Parts_;
};
