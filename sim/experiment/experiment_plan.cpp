/*
 * Numbers the runs of an experiment and turns a run number into the options for that run alone.
 * The constructor fixes the repetitions, the combination count and the keys. Everything else is
 * worked out on demand: a run number gives its combination, that gives its values, and these pair
 * with the keys by index.
 */
#include "sim/experiment/experiment_plan.h"

#include "sim/experiment/design_file.h"
#include "sim/run/metrics.h"

TExperiment_Plan::TExperiment_Plan(const TSim_Options& options) : Options_(options) {
    Repetitions_ = options.Experiment.Repetitions.value_or(options.Runs);
    if (!Is_Grid()) {
        Combinations_ = options.Experiment.Design.Rows();
        Keys_ = options.Experiment.Design.Keys;
        return;
    }
    // Without --vary the product stays 1 and there are no keys, leaving one combination that is
    // only repeated.
    for (const TExperiment_Vary& v : options.Experiment.Vary) {
        Combinations_ *= v.Values.size();
        Keys_.push_back(v.Key);
    }
}

std::vector<int32_t> TExperiment_Plan::Values(uint64_t combination) const {
    if (!Is_Grid()) {
        const std::span<const int32_t> row = Options_.Experiment.Design.Row(combination);
        return {row.begin(), row.end()};
    }
    const auto& vary = Options_.Experiment.Vary;
    std::vector<int32_t> values(vary.size());
    // The last key varies fastest.
    for (size_t k = vary.size(); k-- > 0;) {
        // With lists of 2 and 3 values, combination 4 takes index 4 % 3 = 1 of the last key, then
        // 4 / 3 = 1 of the first.
        values[k] = vary[k].Values[combination % vary[k].Values.size()];
        combination /= vary[k].Values.size();
    }
    return values;
}

bool TExperiment_Plan::In_Shard(uint64_t run) const {
    const TExperiment_Options& e = Options_.Experiment;
    // Runs and shards both count from 1 and runs are dealt in turn: of 3 shards, the second gets
    // runs 2, 5, 8.
    return (run - 1) % e.Shard_Count == e.Shard_Index - 1;
}

TSim_Options TExperiment_Plan::Run_Options(uint64_t run) const {
    TSim_Options o;
    o.Ticks = Options_.Ticks;
    o.Seed = Seed(run);
    o.Ini_Path = Options_.Ini_Path;
    o.Sets = Options_.Sets;
    const std::vector<int32_t> values = Values(Combination(run));
    // A tag (the dummy among them) is carried into the outputs, never set.
    for (size_t k = 0; k < values.size(); ++k)
        if (!Options_.Experiment.Design.Is_Tag(Keys_[k])) o.Sets.emplace_back(Keys_[k], values[k]);
    o.No_Draw = true;
    o.Check_Invariants = Options_.Check_Invariants;
    o.Check_Every = Options_.Check_Every;
    return o;
}

std::string TExperiment_Plan::Shard_Text() const {
    const TExperiment_Options& e = Options_.Experiment;
    return std::to_string(e.Shard_Index) + "/" + std::to_string(e.Shard_Count);
}
