#include "sim/cli/setting_notes.h"

#include <algorithm>
#include <map>

#include "sim/cli/sim_options.h"
#include "world/settings_keys.h"

namespace {
// The values a run may take for one key from one source.
struct TGiven {
    std::string Source, Key;
    std::vector<int32_t> Values;
};

// Longer lists are cut: the note is a warning, not a listing.
constexpr size_t Values_Shown = 5;

void Add_Notes(const TGiven& given, std::vector<std::string>& notes) {
    const TSetting_Key& key = *Find_Setting_Key(given.Key);
    // Values clamped to the same end share a note; each value is named once, the first few in
    // the order given. Counted by sorting, so that a million values take no quadratic time.
    std::map<int32_t, std::vector<int32_t>> by_used;
    for (const int32_t v : given.Values)
        if (const int32_t used = World_Value(key, v); used != v) by_used[used].push_back(v);
    for (auto& [used, values] : by_used) {
        std::vector<int32_t> shown;
        for (size_t i = 0; i < values.size() && shown.size() < Values_Shown; ++i)
            if (std::find(shown.begin(), shown.end(), values[i]) == shown.end())
                shown.push_back(values[i]);
        std::sort(values.begin(), values.end());
        const size_t distinct = size_t(std::unique(values.begin(), values.end()) - values.begin());
        std::string list;
        for (size_t i = 0; i < shown.size(); ++i)
            list += (i ? "," : "") + std::to_string(shown[i]);
        if (distinct > Values_Shown) list += ",... (" + std::to_string(distinct) + " values)";
        notes.push_back("note: " + given.Source + " " + key.Key + "=" + list +
                        (distinct > 1 ? " are" : " is") + " outside " +
                        std::to_string(key.World_Min) + ".." + std::to_string(key.World_Max) +
                        ", the range the world uses; " + std::to_string(used) + " is used");
    }
}
} // namespace

std::vector<std::string>
Setting_Notes(const TSim_Options& options,
              const std::vector<std::pair<std::string, int32_t>>& file_settings) {
    const TExperiment_Options& e = options.Experiment;
    std::vector<TGiven> given;
    // Only what a run uses: the last --set of a key, the file's value of a key nothing replaces.
    std::map<std::string, int32_t> sets;
    for (const auto& [key, value] : options.Sets)
        sets[key] = value;
    std::vector<std::string> replaced;
    for (const auto& [key, value] : sets)
        replaced.push_back(key);
    for (const TExperiment_Vary& v : e.Vary)
        replaced.push_back(v.Key);
    for (const std::string& key : e.Design.Keys)
        replaced.push_back(key);
    if (!options.Ini_Path.empty())
        for (const auto& [key, value] : file_settings)
            if (std::find(replaced.begin(), replaced.end(), key) == replaced.end())
                given.push_back({"settings file " + options.Ini_Path + ":", key, {value}});
    for (const auto& [key, value] : sets)
        given.push_back({"--set", key, {value}});
    // A design's keys come from its rows; --sample's ranges are only their bounds.
    if (e.Design.Keys.empty())
        for (const TExperiment_Vary& v : e.Vary)
            given.push_back({"--vary", v.Key, v.Values});
    const std::string design = !e.Design_Path.empty() ? "--design " + e.Design_Path
                               : e.Sample_Points      ? std::string("--sample")
                                                      : std::string("--design-rows");
    for (size_t k = 0; k < e.Design.Keys.size(); ++k) {
        if (e.Design.Is_Tag(e.Design.Keys[k])) continue; // no setting, so no range
        TGiven column{design, e.Design.Keys[k], {}};
        for (size_t r = 0; r < e.Design.Rows(); ++r)
            column.Values.push_back(e.Design.Row(r)[k]);
        given.push_back(std::move(column));
    }
    std::vector<std::string> notes;
    for (const TGiven& g : given)
        Add_Notes(g, notes);
    return notes;
}
