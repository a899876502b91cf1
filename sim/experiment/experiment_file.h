#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/cli/sim_options.h"
#include "world/result.h"

// Reads the experiment file options.Experiment_File names (a .meta.json beside results, or one
// written by hand holding only {"options": {...}}) and puts its options in options, so that the
// same runs are made again. Options given beside --experiment replace the file's of the same
// name; giving any output drops all the file's outputs, so that none is written over unasked.
// They may change the outputs and how the runs are made (--jobs, --shard, --resume, --quiet),
// not the experiment. Refused with one line naming what is wrong.
TResult Read_Experiment_File(TSim_Options& options);

// Settings by key, as a record's combination holds them.
using TSettings = std::vector<std::pair<std::string, int32_t>>;

// Refuses to run again a record whose settings are not those the settings file (or the
// defaults) and --set give now, naming the first that differs; the varied keys are the runs'.
TResult Check_Recorded_Settings(const TSim_Options& options, const TSettings& file_settings);

// Only the options of an experiment file, and the settings of its first combination when it
// records them (a .meta.json does: the settings file's values among them).
TResult Read_Experiment_Options(const std::string& path, TSim_Options& options,
                                TSettings& settings);
