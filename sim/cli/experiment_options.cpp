#include "sim/cli/experiment_options.h"

#include <algorithm>
#include <cctype>

#include "sim/cli/sim_options.h"
#include "sim/run/metrics.h"
#include "world/command_line.h"
#include "world/ini_file.h"
#include "world/settings_keys.h"

namespace {
constexpr uint64_t Max_Runs = 1000000;

// At most 19 digits: counts and bounds stay far below the largest unsigned number.
bool Parse_Count(const std::string& text, uint64_t& value) {
    return text.size() <= 19 && Parse_Unsigned(text, value);
}

std::string Lower(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// "V1,V2,..." or "FIRST:STEP:LAST" into values and canonical text.
bool Parse_Vary(const std::string& text, TExperiment_Vary& vary, std::string& error) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        error = "option --vary takes KEY=V1,V2,... or KEY=FIRST:STEP:LAST, not '" + text + "'";
        return false;
    }
    const std::string key = text.substr(0, eq), values_text = text.substr(eq + 1);
    const TSetting_Key* k = Find_Setting_Key(key);
    if (!k) {
        error = "option --vary: unknown settings key '" + key + "'";
        return false;
    }
    vary.Key = k->Key;
    auto number = [&](const std::string& v, int32_t& out) {
        const std::optional<int32_t> n = Profile_To_Int(v);
        if (!n) {
            error = "option --vary: value of " + vary.Key + " is not a 32-bit integer: '" + v + "'";
            return false;
        }
        out = *n;
        return true;
    };
    if (values_text.find(':') != std::string::npos) {
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t c; (c = values_text.find(':', from)) != std::string::npos; from = c + 1)
            parts.push_back(values_text.substr(from, c - from));
        parts.push_back(values_text.substr(from));
        int32_t first = 0, step = 0, last = 0;
        if (parts.size() != 3) {
            error = "option --vary: a range of " + vary.Key + " is FIRST:STEP:LAST, not '" +
                    values_text + "'";
            return false;
        }
        if (!number(parts[0], first) || !number(parts[1], step) || !number(parts[2], last))
            return false;
        if (step == 0) {
            error = "option --vary: the range of " + vary.Key + " has step 0";
            return false;
        }
        if ((last > first && step < 0) || (last < first && step > 0)) {
            error = "option --vary: the range of " + vary.Key + " steps away from its end " +
                    std::to_string(last);
            return false;
        }
        const uint64_t count = static_cast<uint64_t>(std::abs(int64_t(last) - int64_t(first))) /
                                   static_cast<uint64_t>(std::abs(int64_t(step))) +
                               1;
        if (count > Max_Runs) {
            error = "option --vary: the range of " + vary.Key + " has more than 1000000 values";
            return false;
        }
        for (uint64_t n = 0; n < count; ++n)
            vary.Values.push_back(static_cast<int32_t>(int64_t(first) + int64_t(n) * step));
        vary.Canonical = vary.Key + "=" + std::to_string(first) + ":" + std::to_string(step) + ":" +
                         std::to_string(last);
        return true;
    }
    size_t from = 0;
    vary.Canonical = vary.Key + "=";
    for (;;) {
        const size_t comma = values_text.find(',', from);
        const std::string item =
            values_text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (item.empty()) {
            error = "option --vary: the list of " + vary.Key + " has an empty value";
            return false;
        }
        int32_t v = 0;
        if (!number(item, v)) return false;
        if (!vary.Values.empty()) vary.Canonical += ",";
        vary.Canonical += std::to_string(v);
        vary.Values.push_back(v);
        if (vary.Values.size() > Max_Runs) {
            error = "option --vary: the list of " + vary.Key + " has more than 1000000 values";
            return false;
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return true;
}

bool Parse_Until(std::string text, TExperiment_Until& until, std::string& error) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    size_t n = 0;
    while (n < text.size() && (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_'))
        ++n;
    const std::string name = Lower(text.substr(0, n));
    const std::optional<size_t> metric = Find_Metric(name);
    if (!metric) {
        error = "option --until: unknown metric '" + name + "' (one of " + Metric_Names(", ") + ")";
        return false;
    }
    until.Metric = int(*metric);
    size_t m = n;
    while (m < text.size() && std::string("<>=!").find(text[m]) != std::string::npos)
        ++m;
    until.Op = text.substr(n, m - n);
    if (until.Op != "<" && until.Op != "<=" && until.Op != "=" && until.Op != ">=" &&
        until.Op != ">") {
        error = "option --until: unknown operator '" + until.Op + "' (one of <, <=, =, >=, >)";
        return false;
    }
    const std::string value = text.substr(m);
    const bool negative = !value.empty() && value[0] == '-';
    uint64_t v = 0;
    if (!Parse_Count(negative ? value.substr(1) : value, v) || v > uint64_t(INT64_MAX)) {
        error = "option --until: '" + value + "' is not an integer";
        return false;
    }
    until.Value = negative ? -int64_t(v) : int64_t(v);
    return true;
}
} // namespace

const std::vector<std::string>& Experiment_Metric_Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const TMetric& m : Metrics)
            all.emplace_back(m.Name);
        return all;
    }();
    return names;
}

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

int Parse_Experiment_Option(const std::vector<std::string>& args, size_t& i,
                            TExperiment_Options& out, std::string& error) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
            error = "option " + a + " needs a value";
            return false;
        }
        v = args[++i];
        return true;
    };
    auto count = [&](uint64_t& n) {
        std::string v;
        if (!value(v)) return false;
        if (!Parse_Count(v, n)) {
            error = "option " + a + " takes a whole number, not '" + v + "'";
            return false;
        }
        return true;
    };
    auto path = [&](std::string& p) {
        if (!value(p)) return false;
        if (p.empty()) {
            error = "option " + a + " needs a non-empty path";
            return false;
        }
        return true;
    };
    uint64_t n = 0;
    std::string v;
    if (a == "--vary") {
        TExperiment_Vary vary;
        if (!value(v) || !Parse_Vary(v, vary, error)) return -1;
        for (const TExperiment_Vary& other : out.Vary)
            if (other.Key == vary.Key) {
                error = "option --vary: " + vary.Key + " is varied twice";
                return -1;
            }
        out.Vary.push_back(vary);
    } else if (a == "--repetitions") {
        if (!count(n)) return -1;
        if (n == 0) {
            error = "option --repetitions takes a number of at least 1";
            return -1;
        }
        out.Repetitions = n;
    } else if (a == "--until") {
        TExperiment_Until until;
        if (!value(v)) return -1;
        if (!Parse_Until(v, until, error)) return -1;
        out.Until = until;
    } else if (a == "--every") {
        if (!count(n)) return -1;
        if (n == 0) {
            error = "option --every takes a number of at least 1";
            return -1;
        }
        out.Every = n;
    } else if (a == "--jobs") {
        if (!count(n)) return -1;
        if (n == 0) {
            error = "option --jobs takes a number of at least 1";
            return -1;
        }
        out.Jobs = n;
    } else if (a == "--table") {
        if (!path(out.Table_Path)) return -1;
    } else if (a == "--stats") {
        if (!path(out.Stats_Path)) return -1;
    } else if (a == "--resume") {
        out.Resume = true;
    } else if (a == "--shard") {
        if (!value(v)) return -1;
        const size_t slash = v.find('/');
        uint64_t index = 0, total = 0;
        if (slash == std::string::npos || !Parse_Count(v.substr(0, slash), index) ||
            !Parse_Count(v.substr(slash + 1), total) || total == 0 || index == 0 || index > total) {
            error = "option --shard takes I/N with 1 <= I <= N, not '" + v + "'";
            return -1;
        }
        out.Shard_Index = index;
        out.Shard_Count = total;
        out.Shard_Given = true;
    } else if (a == "--merge") {
        out.Merge = true;
        while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)
            out.Merge_Parts.push_back(args[++i]);
        if (out.Merge_Parts.empty()) {
            error = "option --merge needs the parts to merge";
            return -1;
        }
    } else {
        return 0;
    }
    return 1;
}

bool Check_Experiment_Options(const TSim_Options& o, std::string& error) {
    const TExperiment_Options& e = o.Experiment;
    if (!o.Trace_Path.empty() || !o.Csv_Path.empty() || !o.Png_Path.empty()) {
        error = "--trace, --csv and --png belong to a single run, not to an experiment";
        return false;
    }
    if (e.Table_Path.empty() && e.Stats_Path.empty() && o.Summary_Path.empty() &&
        o.Plot_Path.empty()) {
        error = "an experiment needs at least one of --table, --summary, --stats, --plot";
        return false;
    }
    if (e.Merge) {
        if (!e.Vary.empty() || e.Repetitions || e.Until || e.Every || e.Shard_Given || e.Resume ||
            o.Seed || !o.Sets.empty() || o.Runs > 1 || !o.Ini_Path.empty()) {
            error = "--merge takes only the parts and the outputs; the parts hold the experiment";
            return false;
        }
        return true;
    }
    if (!o.Seed) {
        error = "an experiment needs --seed S (run r uses seed S + r - 1)";
        return false;
    }
    if (e.Repetitions && o.Runs > 1) {
        error = "give --runs or --repetitions, not both";
        return false;
    }
    for (const TExperiment_Vary& v : e.Vary)
        for (const auto& [key, value] : o.Sets)
            if (key == v.Key) {
                error = "settings key " + key + " is both varied and fixed by --set";
                return false;
            }
    uint64_t runs = e.Repetitions.value_or(o.Runs);
    for (const TExperiment_Vary& v : e.Vary) {
        runs *= v.Values.size();
        if (runs > Max_Runs) break;
    }
    if (runs > Max_Runs) {
        error = "the experiment has more than 1000000 runs";
        return false;
    }
    if (*o.Seed > UINT64_MAX - (runs - 1)) {
        error = "seeds " + std::to_string(*o.Seed) + " onwards for " + std::to_string(runs) +
                " runs would pass 18446744073709551615";
        return false;
    }
    return true;
}
