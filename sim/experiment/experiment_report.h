#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/experiment/design_plot.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/experiment_plot.h"
#include "sim/experiment/experiment_record.h"
#include "sim/experiment/seed_correlation.h"
#include "sim/experiment/sensitivity.h"
#include "sim/experiment/survival.h"
#include "sim/experiment/tick_statistics.h"
#include "sim/platform/output_file.h"
#include "world/result.h"

// Builds an experiment's table, summary, statistics and chart from its runs, taken
// in run order. Statistics are kept only for the combination being read, so memory
// does not grow with the number of runs.
class TExperiment_Report {
  public:
    // The output paths; empty ones are not written.
    struct TPaths {
        std::string Table, Summary, Stats, Plot;
        std::string Survival = {};
        std::string Survival_Tests = {}, Survival_Times = {};
        std::string Sensitivity = {};
    };
    TExperiment_Report(const TExperiment_Plan& plan, TPaths paths);

    // Puts the bytes of every output whose path is "-" into texts, under its option ("--table",
    // "--summary", ...), instead of a file: what a caller in this process reads; before Open.
    void Into_Memory(std::map<std::string, std::string>& texts) { Texts_ = &texts; }
    // Opens every output and writes the headers.
    TResult Open();
    // Adds the next run; runs come in increasing run order.
    TResult Add(const TRun_Record& record);
    // Writes what is left and puts every output in place.
    TResult Finish();

    // The chart being built, if any: a seam for tests.
    const TExperiment_Plot* Plot() const { return Plot_.get(); }
    const TDesign_Plot* Design_Plot() const { return Design_Plot_.get(); }
    // With --same-seeds, the correlation of paired outcomes; none when it does not apply.
    const TSeed_Correlation* Seed_Correlation() const { return Seeds_.get(); }

    // Refuses (Usage) a --plot-size too small for the experiment's chart, with the smallest size
    // that works; before any run, so the chart is laid out with every combination's entry.
    static TResult Check_Plot_Size(const TExperiment_Plan& plan, const std::string& survival);

  private:
    void Open_Plot();
    void Add_To_Plot();
    // Writes the open combination's statistics and survival; fails at once when they could
    // not be written, so that the first output to fail is the one named.
    TResult Close_Combination();
    void Write_Stats();
    static TResult Unwritten(const TOutput_File& out);
    // Opens out at path, or in memory (Into_Memory) for "-".
    TResult Open_Output(TOutput_File& out, const std::string& path, const char* option);

    const TExperiment_Plan& Plan_;
    TPaths Paths_;
    TOutput_File Table_, Summary_, Stats_, Survival_, Sensitivity_File_;
    std::map<std::string, std::string>* Texts_ = nullptr;
    std::string Header_Keys_; // "k1,k2," or ""
    uint64_t Combination_ = UINT64_MAX;
    std::string Cells_; // the open combination's number (1-based) and varied values, "c,v1,v2,"
    TTick_Statistics Ticks_;
    TSurvival Ended_;
    TSurvival_Pools Pools_; // --survival-by, --survival-tests and --survival-times
    TOutput_File Survival_Tests_, Survival_Times_;
    std::vector<int32_t> Values_; // of the open combination
    std::string Line_;
    std::unique_ptr<TExperiment_Plot> Plot_;
    std::unique_ptr<TDesign_Plot> Design_Plot_;
    std::vector<size_t> Plot_Metrics_; // the metric of each panel
    bool Against_Key_ = false;         // final values against the one key varied
    std::optional<size_t> Survival_Panel_;
    std::unique_ptr<TSensitivity> Sensitivity_; // with --sensitivity
    std::optional<size_t> Scale_Key_;          // the key that shades the series when there are many
    std::unique_ptr<TSeed_Correlation> Seeds_; // with --same-seeds
};
