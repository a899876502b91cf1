/*
 * Ties each output option to the member that holds its path, so that callers can loop over the
 * files instead of naming each member. A path kept in TSim_Options fills the first pointer; one
 * kept in TExperiment_Options leaves that null and fills the second, which is how Path tells them
 * apart. The arrays are static, so the spans returned stay valid.
 */
#include "sim/cli/result_files.h"

#include <algorithm>
#include <array>

#include "sim/platform/output_target.h"

std::span<const TResult_File> Single_Run_Files() {
    static constexpr std::array<TResult_File, 6> files = {{
        {"trace", &TSim_Options::Trace_Path},
        {"csv", &TSim_Options::Csv_Path},
        {"summary", &TSim_Options::Summary_Path},
        {"png", &TSim_Options::Png_Path},
        {"plot", &TSim_Options::Plot_Path},
        {"video", &TSim_Options::Video_Path},
    }};
    return files;
}

std::span<const TResult_File> Experiment_Files() {
    static constexpr std::array<TResult_File, 8> files = {{
        {"table", nullptr, &TExperiment_Options::Table_Path},
        {"summary", &TSim_Options::Summary_Path},
        {"stats", nullptr, &TExperiment_Options::Stats_Path},
        {"plot", &TSim_Options::Plot_Path},
        {"survival", nullptr, &TExperiment_Options::Survival_Path},
        {"survival-tests", nullptr, &TExperiment_Options::Survival_Tests_Path},
        {"survival-times", nullptr, &TExperiment_Options::Survival_Times_Path},
        {"sensitivity", nullptr, &TExperiment_Options::Sensitivity_Path},
    }};
    return files;
}

bool Writes_Standard_Output(const TSim_Options& o) {
    return std::ranges::any_of(
        Single_Run_Files(), [&](const TResult_File& f) { return Is_Standard_Output(f.Path(o)); });
}
