#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/experiment_plot.h"
#include "sim/experiment/experiment_record.h"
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
    };
    // Running mean, spread, minimum and maximum of each metric (Welford's method).
    struct TAccumulator {
        uint64_t Count = 0;
        std::array<double, Metric_Count> Mean{}, M2{};
        std::array<int32_t, Metric_Count> Min{}, Max{};
        void Add(const TTick_Figures& f);
        double Deviation(size_t m) const;
        // Metric m at x on a chart: its mean with its range.
        TExperiment_Plot::TPoint Point(double x, size_t m) const;
    };

    TExperiment_Report(const TExperiment_Plan& plan, TPaths paths);

    // Opens every output and writes the headers.
    TResult Open();
    // Adds the next run; runs come in increasing run order.
    TResult Add(const TRun_Record& record);
    // Writes what is left and puts every output in place.
    TResult Finish();

  private:
    void Close_Combination();
    static TResult Unwritten(const TOutput_File& out);

    const TExperiment_Plan& Plan_;
    TPaths Paths_;
    TOutput_File Table_, Summary_, Stats_;
    std::string Header_Keys_; // "k1,k2," or ""
    uint64_t Combination_ = UINT64_MAX;
    std::string Cells_; // the varied values of the open combination, "v1,v2," or ""
    std::map<uint64_t, TAccumulator> Ticks_;
    TAccumulator Final_;
    std::string Line_;
    std::unique_ptr<TExperiment_Plot> Plot_;
};
