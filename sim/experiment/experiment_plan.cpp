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
        values[k] = vary[k].Values[combination % vary[k].Values.size()];
        combination /= vary[k].Values.size();
    }
    return values;
}

bool TExperiment_Plan::In_Shard(uint64_t run) const {
    const TExperiment_Options& e = Options_.Experiment;
    return (run - 1) % e.Shard_Count == e.Shard_Index - 1;
}

TSim_Options TExperiment_Plan::Run_Options(uint64_t run) const {
    TSim_Options o;
    o.Ticks = Options_.Ticks;
    o.Seed = Seed(run);
    o.Ini_Path = Options_.Ini_Path;
    o.Sets = Options_.Sets;
    const std::vector<int32_t> values = Values(Combination(run));
    for (size_t k = 0; k < values.size(); ++k)
        o.Sets.emplace_back(Keys_[k], values[k]);
    o.No_Draw = true;
    o.Check_Invariants = Options_.Check_Invariants;
    o.Check_Every = Options_.Check_Every;
    return o;
}

std::vector<std::string> TExperiment_Plan::Experiment_Tokens() const {
    const TExperiment_Options& e = Options_.Experiment;
    std::vector<std::string> t = {"--seed", std::to_string(*Options_.Seed), "--ticks",
                                  std::to_string(Options_.Ticks)};
    if (!Options_.Ini_Path.empty()) t.insert(t.end(), {"--ini", Options_.Ini_Path});
    for (const auto& [key, value] : Options_.Sets)
        t.insert(t.end(), {"--set", key + "=" + std::to_string(value)});
    // A design's rows themselves, so that a changed file or another draw is another experiment.
    if (Is_Grid())
        for (const TExperiment_Vary& v : e.Vary)
            t.insert(t.end(), {"--vary", v.Canonical});
    else
        t.insert(t.end(), {"--design-rows", TDesign_File::Rows_Text(e.Design)});
    t.insert(t.end(), {"--repetitions", std::to_string(Repetitions_)});
    if (e.Same_Seeds) t.push_back("--same-seeds");
    if (e.Until)
        t.insert(t.end(), {"--until", std::string(Metrics[e.Until->Metric].Name) + e.Until->Op +
                                          std::to_string(e.Until->Value)});
    if (e.Every) t.insert(t.end(), {"--every", std::to_string(e.Every)});
    if (Options_.Check_Invariants)
        t.insert(t.end(),
                 {"--check-invariants", "--check-every", std::to_string(Options_.Check_Every)});
    return t;
}

std::string TExperiment_Plan::Shard_Text() const {
    const TExperiment_Options& e = Options_.Experiment;
    return std::to_string(e.Shard_Index) + "/" + std::to_string(e.Shard_Count);
}

std::vector<std::string> TExperiment_Plan::Output_Tokens() const {
    std::vector<std::string> t;
    auto add = [&](const char* option, const std::string& path) {
        if (!path.empty()) t.insert(t.end(), {option, path});
    };
    add("--table", Options_.Experiment.Table_Path);
    add("--summary", Options_.Summary_Path);
    add("--stats", Options_.Experiment.Stats_Path);
    add("--plot", Options_.Plot_Path);
    for (std::string& option : Report_Option_Tokens(Options_.Experiment))
        t.push_back(std::move(option));
    return t;
}
