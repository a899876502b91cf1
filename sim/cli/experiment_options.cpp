#include "sim/cli/experiment_options.h"

#include <algorithm>
#include <cctype>

#include "sim/cli/sim_option.h"
#include "sim/cli/sim_options.h"
#include "sim/run/metrics.h"
#include "world/command_line.h"
#include "world/ini_file.h"
#include "world/settings_keys.h"

namespace {
constexpr uint64_t Max_Runs = 1000000;

TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

// At most 19 digits: counts and bounds stay far below the largest unsigned number.
constexpr auto Parse_Count = TOption_Reader::Parse_Count;

// A count of at least 1 for an option whose absence means its default.
bool Read_Positive(TOption_Reader& read, std::optional<uint64_t>& out) {
    uint64_t n = 0;
    if (!read.Count(n, true)) return false;
    out = n;
    return true;
}

std::string Lower(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// "V1,V2,..." or "FIRST:STEP:LAST" into values and canonical text.
TResult Parse_Vary(const std::string& text, TExperiment_Vary& vary) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        return Refused("option --vary takes KEY=V1,V2,... or KEY=FIRST:STEP:LAST, not '" + text +
                       "'");
    }
    const std::string key = text.substr(0, eq), values_text = text.substr(eq + 1);
    const TSetting_Key* k = Find_Setting_Key(key);
    if (!k) {
        return Refused("option --vary: unknown settings key '" + key + "'");
    }
    vary.Key = k->Key;
    auto number = [&](const std::string& v, int32_t& out) {
        const std::optional<int32_t> n = Profile_To_Int(v);
        if (!n)
            return Refused("option --vary: value of " + vary.Key + " is not a 32-bit integer: '" +
                           v + "'");
        out = *n;
        return TResult();
    };
    if (values_text.find(':') != std::string::npos) {
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t c; (c = values_text.find(':', from)) != std::string::npos; from = c + 1)
            parts.push_back(values_text.substr(from, c - from));
        parts.push_back(values_text.substr(from));
        int32_t first = 0, step = 0, last = 0;
        if (parts.size() != 3) {
            return Refused("option --vary: a range of " + vary.Key + " is FIRST:STEP:LAST, not '" +
                           values_text + "'");
        }
        TResult read = number(parts[0], first);
        if (read) read = number(parts[1], step);
        if (read) read = number(parts[2], last);
        if (!read) return read;
        if (step == 0) {
            return Refused("option --vary: the range of " + vary.Key + " has step 0");
        }
        if ((last > first && step < 0) || (last < first && step > 0)) {
            return Refused("option --vary: the range of " + vary.Key + " steps away from its end " +
                           std::to_string(last));
        }
        const uint64_t count = static_cast<uint64_t>(std::abs(int64_t(last) - int64_t(first))) /
                                   static_cast<uint64_t>(std::abs(int64_t(step))) +
                               1;
        if (count > Max_Runs) {
            return Refused("option --vary: the range of " + vary.Key +
                           " has more than 1000000 values");
        }
        for (uint64_t n = 0; n < count; ++n)
            vary.Values.push_back(static_cast<int32_t>(int64_t(first) + int64_t(n) * step));
        vary.Canonical = vary.Key + "=" + std::to_string(first) + ":" + std::to_string(step) + ":" +
                         std::to_string(last);
        return {};
    }
    size_t from = 0;
    vary.Canonical = vary.Key + "=";
    for (;;) {
        const size_t comma = values_text.find(',', from);
        const std::string item =
            values_text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (item.empty()) {
            return Refused("option --vary: the list of " + vary.Key + " has an empty value");
        }
        int32_t v = 0;
        if (TResult read = number(item, v); !read) return read;
        if (!vary.Values.empty()) vary.Canonical += ",";
        vary.Canonical += std::to_string(v);
        vary.Values.push_back(v);
        if (vary.Values.size() > Max_Runs) {
            return Refused("option --vary: the list of " + vary.Key +
                           " has more than 1000000 values");
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return {};
}

TResult Parse_Until(std::string text, TExperiment_Until& until) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    size_t n = 0;
    while (n < text.size() && (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_'))
        ++n;
    const std::string name = Lower(text.substr(0, n));
    const std::optional<size_t> metric = Find_Metric(name);
    if (!metric) {
        return Refused("option --until: unknown metric '" + name + "' (one of " +
                       Metric_Names(", ") + ")");
    }
    until.Metric = *metric;
    size_t m = n;
    while (m < text.size() && std::string("<>=!").find(text[m]) != std::string::npos)
        ++m;
    until.Op = text.substr(n, m - n);
    if (until.Op != "<" && until.Op != "<=" && until.Op != "=" && until.Op != ">=" &&
        until.Op != ">") {
        return Refused("option --until: unknown operator '" + until.Op +
                       "' (one of <, <=, =, >=, >)");
    }
    const std::string value = text.substr(m);
    const bool negative = !value.empty() && value[0] == '-';
    uint64_t v = 0;
    if (!Parse_Count(negative ? value.substr(1) : value, v) || v > uint64_t(INT64_MAX)) {
        return Refused("option --until: '" + value + "' is not an integer");
    }
    until.Value = negative ? -int64_t(v) : int64_t(v);
    return {};
}
} // namespace

bool Until_Met(const TExperiment_Until& until, int64_t v) {
    if (until.Op == "<") return v < until.Value;
    if (until.Op == "<=") return v <= until.Value;
    if (until.Op == "=") return v == until.Value;
    if (until.Op == ">=") return v >= until.Value;
    return v > until.Value;
}

bool TExperiment_Options::Active() const {
    return !Vary.empty() || Repetitions || Until || Every || Jobs || !Table_Path.empty() ||
           !Stats_Path.empty() || Resume || Shard_Given || Merge;
}

std::vector<TSim_Option> Experiment_Option_Table() {
    using TRead = TOption_Reader;
    const auto with = [](const char* name, const char* value_name, const char* text,
                         bool (*read)(TRead&, TSim_Options&)) {
        return TSim_Option{{name}, value_name, text, read, TOption_Reader::TWording::Short};
    };
    return {
        with("vary", "KEY=LIST", "varies a setting: KEY=V1,V2,... or KEY=FIRST:STEP:LAST",
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 TExperiment_Vary vary;
                 if (!read.Value(v)) return false;
                 if (const TResult parsed = Parse_Vary(v, vary); !parsed)
                     return read.Refuse(parsed.Message());
                 for (const TExperiment_Vary& other : o.Experiment.Vary)
                     if (other.Key == vary.Key)
                         return read.Refuse("option --vary: " + vary.Key + " is varied twice");
                 o.Experiment.Vary.push_back(vary);
                 return true;
             }),
        with("repetitions", "R", "runs each combination R times (default 1)",
             [](TRead& read, TSim_Options& o) {
                 return Read_Positive(read, o.Experiment.Repetitions);
             }),
        with("until", "CONDITION", "ends a run early, e.g. living_ants=0 or hill_woods>=2000",
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 TExperiment_Until until;
                 if (!read.Value(v)) return false;
                 if (const TResult parsed = Parse_Until(v, until); !parsed)
                     return read.Refuse(parsed.Message());
                 o.Experiment.Until = until;
                 return true;
             }),
        with("every", "N", "measures every N ticks (default: the last tick only)",
             [](TRead& read, TSim_Options& o) { return read.Count(o.Experiment.Every, true); }),
        with("jobs", "J", "runs J runs at a time (default: the processor cores)",
             [](TRead& read, TSim_Options& o) { return Read_Positive(read, o.Experiment.Jobs); }),
        with("table", "PATH", "writes one row per run and measured tick",
             [](TRead& read, TSim_Options& o) { return read.Path(o.Experiment.Table_Path); }),
        with("stats", "PATH", "writes statistics per combination and measured tick",
             [](TRead& read, TSim_Options& o) { return read.Path(o.Experiment.Stats_Path); }),
        with("resume", nullptr, "runs only the runs an interrupted experiment has not finished",
             [](TRead&, TSim_Options& o) { return o.Experiment.Resume = true; }),
        with("shard", "I/N", "runs only the I-th of N shares of the experiment",
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 if (!read.Value(v)) return false;
                 const size_t slash = v.find('/');
                 uint64_t index = 0, total = 0;
                 if (slash == std::string::npos || !Parse_Count(v.substr(0, slash), index) ||
                     !Parse_Count(v.substr(slash + 1), total) || total == 0 || index == 0 ||
                     index > total)
                     return read.Refuse("option --shard takes I/N with 1 <= I <= N, not '" + v +
                                        "'");
                 o.Experiment.Shard_Index = index;
                 o.Experiment.Shard_Count = total;
                 o.Experiment.Shard_Given = true;
                 return true;
             }),
        // The value is the first part; the words after the options are the others.
        with("merge", "PARTS...",
             "merges the parts of a sharded experiment, or draws a finished table again",
             [](TRead& read, TSim_Options& o) {
                 o.Experiment.Merge = true;
                 std::string first;
                 if (read.Value(first)) o.Experiment.Merge_Parts.push_back(first);
                 if (o.Experiment.Merge_Parts.empty())
                     return read.Refuse("option --merge needs the parts to merge");
                 return true;
             }),
    };
}

TResult Check_Experiment_Options(const TSim_Options& o) {
    const TExperiment_Options& e = o.Experiment;
    if (!o.Trace_Path.empty() || !o.Csv_Path.empty() || !o.Png_Path.empty())
        return Refused("--trace, --csv and --png belong to a single run, not to an experiment");

    if (e.Table_Path.empty() && e.Stats_Path.empty() && o.Summary_Path.empty() &&
        o.Plot_Path.empty())
        return Refused("an experiment needs at least one of --table, --summary, --stats, --plot");

    if (e.Merge) {
        if (!e.Vary.empty() || e.Repetitions || e.Until || e.Every || e.Shard_Given || e.Resume ||
            o.Seed || !o.Sets.empty() || o.Runs > 1 || !o.Ini_Path.empty())
            return Refused(
                "--merge takes only the parts and the outputs; the parts hold the experiment");

        return {};
    }
    if (!o.Seed) return Refused("an experiment needs --seed S (run r uses seed S + r - 1)");

    if (e.Repetitions && o.Runs > 1) return Refused("give --runs or --repetitions, not both");

    for (const TExperiment_Vary& v : e.Vary)
        for (const auto& [key, value] : o.Sets)
            if (key == v.Key)
                return Refused("settings key " + key + " is both varied and fixed by --set");

    uint64_t runs = e.Repetitions.value_or(o.Runs);
    for (const TExperiment_Vary& v : e.Vary) {
        runs *= v.Values.size();
        if (runs > Max_Runs) break;
    }
    if (runs > Max_Runs) return Refused("the experiment has more than 1000000 runs");

    if (*o.Seed > UINT64_MAX - (runs - 1))
        return Refused("seeds " + std::to_string(*o.Seed) + " onwards for " + std::to_string(runs) +
                       " runs would pass 18446744073709551615");

    return {};
}
