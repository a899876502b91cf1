#pragma once
#include <span>
#include <string>

#include "sim/cli/sim_options.h"

// One file the results go to: its option, without the dashes, and where its path is kept.
struct TResult_File {
    const char* Option;
    std::string TSim_Options::*Run_Member = nullptr;
    std::string TExperiment_Options::*Experiment_Member = nullptr;

    // The path in o; empty when the file is not asked for.
    std::string& Path(TSim_Options& o) const {
        return Run_Member ? o.*Run_Member : o.Experiment.*Experiment_Member;
    }
    const std::string& Path(const TSim_Options& o) const {
        return Run_Member ? o.*Run_Member : o.Experiment.*Experiment_Member;
    }
};

// The files a single run writes, in the order they are checked.
std::span<const TResult_File> Single_Run_Files();
// The files an experiment writes, in the order they are checked.
std::span<const TResult_File> Experiment_Files();

// Whether any file of a single run goes to standard output ("-", /dev/stdout, or the file it
// is redirected to), so that the summary line must go to stderr and no progress be shown.
bool Writes_Standard_Output(const TSim_Options& o);
