#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/cli/sim_options.h"
#include "world/result.h"

class TExperiment_Plan;

// The one description of an experiment that its journal holds, typed rather than as
// command-line words: written by the encoders alone and read back by the decoders alone. Each
// member is named for the option that gives it, so that a difference reads as that option.

// Settings by key, in the order they were given or read.
using TSetting_Values = std::vector<std::pair<std::string, int32_t>>;

// What makes the runs: seed, ticks, settings file, fixed settings, the combinations (a grid of
// varied values or a design's rows), repetitions, the seed rule, --until, --every and the
// checks of the world.
// With rows_left_out, a design's rows are an empty text, for the caller to write in.
QJsonObject Encode_Experiment(const TExperiment_Plan& plan, bool rows_left_out = false);
// Reads what Encode_Experiment wrote into the runs' fields of options; refused naming the member
// that is unknown or not of its kind, and where it was read.
TResult Decode_Experiment(const QJsonObject& experiment, const std::string& where,
                          TSim_Options& options);

// What an experiment writes and how: the paths and the formats of the statistics, survival and
// chart.
QJsonObject Encode_Outputs(const TSim_Options& options);
// The names of the members of Encode_Outputs, which are the options of an experiment's outputs.
const std::vector<std::string>& Output_Option_Names();

// What a record holds of what made its results: an experiment's runs, shard and outputs, a
// merge's parts and outputs, or a single run's runs and outputs; not how they were made (jobs,
// the progress line, resuming). A design's rows are left out as in Encode_Experiment.
QJsonObject Encode_Record(const TSim_Options& options, bool rows_left_out = false);
// Reads what Encode_Record wrote into fresh options; refused naming the member at fault.
TResult Decode_Record(const QJsonObject& record, const std::string& where, TSim_Options& options);

// Settings as [[KEY, VALUE], ...].
QJsonArray Encode_Settings(const TSetting_Values& settings);
// Reads what Encode_Settings wrote; refused naming where.
TResult Decode_Settings(const QJsonValue& settings, const std::string& where, TSetting_Values& out);

// A value as one line of compact JSON.
std::string Json_Line(const QJsonValue& value);
// Reads a line of Json_Line that holds an object or an array; refused naming where.
TResult Parse_Json_Line(const std::string& line, const std::string& where, QJsonValue& value);

// The first member in which two encodings differ, in ours' order and then theirs', as
// "this command has '--NAME VALUE' where WHOSE has '...'"; empty when they agree.
std::string First_Difference(const std::vector<std::pair<std::string, QJsonValue>>& ours,
                             const std::vector<std::pair<std::string, QJsonValue>>& theirs,
                             const std::string& whose);
// An encoding's members in the encoders' order.
std::vector<std::pair<std::string, QJsonValue>> Members(const QJsonObject& object);
