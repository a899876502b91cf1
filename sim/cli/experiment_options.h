#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "world/result.h"

struct TTick_Figures;

struct TSim_Options;
struct TSim_Option;

// One varied setting: its key as in the settings file, its values in order and
// the way the command line gave them, written back in one canonical form.
struct TExperiment_Vary {
    std::string Key;
    std::vector<int32_t> Values; // for a range, its two ends
    std::string Canonical;
    bool Range = false; // KEY=LOW..HIGH, the range --sample draws from
};

// Combinations given one by one rather than as a grid: --design's rows, --sample's points.
// The rows are kept one after another in one array: a million of them take 4 bytes a value.
struct TExperiment_Design {
    std::vector<std::string> Keys; // settings keys, each once, as in the settings file
    std::vector<int32_t> Values;   // the rows one after another, one value per key in each
    // Keys that are no settings key (--design-tags, a sensitivity design's dummy): carried into
    // the outputs, never set.
    std::vector<std::string> Tags;

    // Whether key is one of the tags.
    bool Is_Tag(const std::string& key) const;

    // How many rows there are.
    size_t Rows() const { return Keys.empty() ? 0 : Values.size() / Keys.size(); }
    // The values of row r.
    std::span<const int32_t> Row(size_t r) const {
        return {Values.data() + r * Keys.size(), Keys.size()};
    }
};

// One input of a sensitivity design: a settings key (or the dummy) and the range it is drawn
// from.
struct TSample_Range {
    std::string Key;
    int32_t Low = 0, High = 0;
    bool operator==(const TSample_Range&) const = default;
};

// A condition on one metric that ends a run early.
struct TExperiment_Until {
    size_t Metric = 0; // index into Metrics
    std::string Op;    // one of < <= = >= >
    int64_t Value = 0;
};

// The experiment part of the runner's command line.
struct TExperiment_Options {
    std::vector<TExperiment_Vary> Vary;
    std::optional<uint64_t> Repetitions;
    std::optional<TExperiment_Until> Until;
    uint64_t Every = 0; // 0: only the last tick is measured
    std::optional<uint64_t> Jobs;
    std::string Table_Path;
    std::string Stats_Path;
    bool Resume = false;
    uint64_t Shard_Index = 1;
    uint64_t Shard_Count = 1;
    bool Shard_Given = false;
    std::vector<std::string> Merge_Parts;
    bool Merge = false;
    // How the statistics, survival and chart are written; none changes a run.
    bool Stats_Long = false; // --stats-format long
    std::string Survival_Path;
    std::vector<size_t> Plot_Metrics; // into Metrics; empty: living ants, hill woods, hill size
    std::string Band;                 // sd (also when empty), ci or minmax
    std::string Plot_Size;            // WxH or WxH@SCALE; empty: 1600x900
    int Plot_Width = 1600, Plot_Height = 900;
    double Plot_Scale = 1;
    bool Same_Seeds = false;    // every combination runs the seeds S .. S + R - 1
    std::string Design_Path;    // --design's file
    uint64_t Sample_Points = 0; // --sample lhs:N; 0 without
    TExperiment_Design Design;  // the combinations of --design, --sample or --design-rows
    // Survival finished: pooled curves, log-rank tests, median and restricted mean, the band.
    std::vector<std::string> Survival_By; // keys of the curves; empty: one per combination
    std::string Survival_Tests_Path;
    std::string Survival_Times_Path;
    std::string Survival_Band; // plain or loglog; empty: loglog

    // Sensitivity designs and their indices: --sample morris:R[:LEVELS] and sobol:N,
    // --design-tags, --sensitivity.
    std::string Sample_Method;  // lhs, morris or sobol; empty without --sample
    uint64_t Sample_Levels = 0; // morris's grid levels
    // A sensitivity design's inputs: the ranges sampled, then the dummy's.
    std::vector<TSample_Range> Sample_Ranges;
    std::string Design_Rows_Text; // --design-rows, read once --design-tags is known
    std::string Sensitivity_Path;
    // Whether the combinations are a Morris or Saltelli design, whose indices can be computed.
    bool Sensitivity_Design() const {
        return Sample_Method == "morris" || Sample_Method == "sobol";
    }

    // Whether any experiment option was given.
    bool Active() const;
};

// The options only experiments take, in the order --help lists them.
std::vector<TSim_Option> Experiment_Option_Table();

// Reads --design's file or draws --sample's points, once every option is read; refused with one
// line when they do not go together or the file cannot be read as a design.
TResult Complete_Design(TSim_Options& options);

// Refuses a --design-tags name that is no word, a settings key, a column of the outputs or one of
// tags again, with one line.
TResult Check_Tag_Name(const std::string& tag, const std::vector<std::string>& tags);

// Checks the whole command line of an experiment; refused with one line.
TResult Check_Experiment_Options(const TSim_Options& options);

// Gives into how from writes its statistics, survival and chart (not which files), the rest kept.
void Take_Report_Options(TExperiment_Options& into, const TExperiment_Options& from);

// Checks the options of the statistics, survival and chart against the others, for a single
// run and an experiment alike.
TResult Check_Report_Options(const TSim_Options& options);

// Reads "WxH" or "WxH@SCALE" within the limits --help gives; false when text is anything else.
bool Parse_Plot_Size(const std::string& text, int& width, int& height, double& scale);

// Whether value v meets the condition.
bool Until_Met(const TExperiment_Until& until, int64_t v);

// Whether a tick's figures meet the condition; never when there is none.
bool Until_Met(const std::optional<TExperiment_Until>& until, const TTick_Figures& f);
