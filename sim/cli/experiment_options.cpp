/*
 * Turns the experiment options of the command line into a checked description of many simulation
 * runs. The readers in the option table parse one value at a time into TSim_Options, and a bad
 * value comes back as a refusal that names the option. Once the options are read, Complete_Design
 * fills the design from written rows, a file or a seeded draw. Check_Experiment_Options must come
 * after it, because it counts runs from the design's rows and compares the design's keys with
 * those of --set. Check_Report_Options judges the output options, and Until_Met tests the stop
 * condition against measured figures.
 */
#include "sim/cli/experiment_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "host_qt/command_line.h"
#include "sim/cli/sim_option.h"
#include "sim/cli/sim_options.h"
#include "sim/experiment/decimal_text.h"
#include "sim/experiment/design_file.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/latin_hypercube.h"
#include "sim/experiment/sensitivity_design.h"
#include "sim/experiment/survival.h"
#include "sim/platform/input_file.h"
#include "sim/run/chart_format.h"
#include "sim/run/metrics.h"
#include "world/ini_file.h"
#include "world/settings_keys.h"

namespace {
// Bounds the values of one --vary, the points of --sample and the runs of the whole experiment. It
// is small enough that the product of two numbers within it fits easily in 64 bits, which the run
// counting relies on. The refusal texts spell the number out, so they must change together with
// it.
constexpr uint64_t Max_Runs = 1000000;

// Marks the failure as a usage error. Callers test the result as a bool: a refusal is false, and
// the empty TResult returned with {} is success.
TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

// At most 19 digits: counts and bounds stay far below the largest unsigned number.
constexpr auto Parse_Count = TOption_Reader::Parse_Count;

// A count of at least 1 for an option whose absence means its default.
bool Read_Positive(TOption_Reader& read, std::optional<uint64_t>& out) {
    // Read into a local first, so that out stays empty when the read fails; an empty optional is
    // what stands for the default.
    uint64_t n = 0;
    if (!read.Count(n, true)) return false;
    out = n;
    return true;
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, and a plain char above 127 may be negative.
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// A value of the varied setting key as a 32-bit integer, or the refusal that names it.
TResult Vary_Number(const std::string& key, const std::string& v, int32_t& out) {
    const std::optional<int32_t> n = Profile_To_Int(v);
    if (!n)
        return Refused("option --vary: value of " + key + " is not a 32-bit integer: '" + v + "'");
    out = *n;
    return {};
}

// "LOW..HIGH": the two ends of a range, not its values.
TResult Parse_Vary_Range(const std::string& values_text, size_t dots, TExperiment_Vary& vary) {
    // dots is the position of the "..", so the upper end starts two characters later: "-5..20" has
    // dots = 2 and gives "-5" and "20".
    int32_t low = 0, high = 0;
    TResult read = Vary_Number(vary.Key, values_text.substr(0, dots), low);
    // The second end is read only when the first one parsed, so the refusal names the first bad
    // value.
    if (read) read = Vary_Number(vary.Key, values_text.substr(dots + 2), high);
    if (!read) return read;
    // Equal ends pass: KEY=5..5 is a valid range here, though a sensitivity design refuses it
    // later.
    if (low > high)
        return Refused("option --vary: the range of " + vary.Key + " runs from " +
                       std::to_string(low) + " down to " + std::to_string(high));
    // Range must be set along with the two values, since {low, high} alone would look like a list
    // of two settings. Complete_Design tests the flag to tell the two apart.
    vary.Values = {low, high};
    vary.Range = true;
    vary.Canonical = vary.Key + "=" + std::to_string(low) + ".." + std::to_string(high);
    return {};
}

// The pieces of text between the colons, empty ones too.
std::vector<std::string> Colon_Parts(const std::string& values_text) {
    // There is at least one part even for empty text, so callers may read parts[0] without a test.
    // "5:" gives "5" and "", and "1:2:3" gives three parts.
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t c; (c = values_text.find(':', from)) != std::string::npos; from = c + 1)
        parts.push_back(values_text.substr(from, c - from));
    parts.push_back(values_text.substr(from));
    return parts;
}

// "FIRST:STEP:LAST": every value from FIRST to LAST by STEP, refused when there are too many.
TResult Parse_Vary_Steps(const std::string& values_text, TExperiment_Vary& vary) {
    // Empty pieces are kept by the split, so "1::9" still has three parts and fails on its empty
    // step rather than on the number of parts.
    const std::vector<std::string> parts = Colon_Parts(values_text);
    int32_t first = 0, step = 0, last = 0;
    if (parts.size() != 3) {
        return Refused("option --vary: a range of " + vary.Key + " is FIRST:STEP:LAST, not '" +
                       values_text + "'");
    }
    TResult read = Vary_Number(vary.Key, parts[0], first);
    if (read) read = Vary_Number(vary.Key, parts[1], step);
    if (read) read = Vary_Number(vary.Key, parts[2], last);
    if (!read) return read;
    // A zero step must be refused before the count below divides by it.
    if (step == 0) {
        return Refused("option --vary: the range of " + vary.Key + " has step 0");
    }
    // A step must point from FIRST towards LAST. When the two are equal either sign is accepted,
    // and the range is the single value FIRST.
    if ((last > first && step < 0) || (last < first && step > 0)) {
        return Refused("option --vary: the range of " + vary.Key + " steps away from its end " +
                       std::to_string(last));
    }
    // The division rounds down, so LAST is included only when the steps land on it: 10:3:20 gives
    // 10 / 3 + 1 = 4 values, namely 10, 13, 16 and 19. The difference is taken in 64 bits because
    // two 32-bit ends can lie up to 4294967295 apart.
    const uint64_t count = static_cast<uint64_t>(std::abs(int64_t(last) - int64_t(first))) /
                               static_cast<uint64_t>(std::abs(int64_t(step))) +
                           1;
    // Checked before the values are stored, so a range such as 0:1:2000000000 is refused without
    // filling memory.
    if (count > Max_Runs) {
        return Refused("option --vary: the range of " + vary.Key + " has more than 1000000 values");
    }
    // The sum is formed in 64 bits. The result lies between FIRST and LAST, both 32-bit numbers,
    // so the cast back loses nothing.
    for (uint64_t n = 0; n < count; ++n)
        vary.Values.push_back(static_cast<int32_t>(int64_t(first) + int64_t(n) * step));
    vary.Canonical = vary.Key + "=" + std::to_string(first) + ":" + std::to_string(step) + ":" +
                     std::to_string(last);
    return {};
}

// "V1,V2,..." or "FIRST:STEP:LAST" into values and canonical text.
TResult Parse_Vary(const std::string& text, TExperiment_Vary& vary) {
    // Only the first '=' separates the key from its values; a later one stays in the values and is
    // judged there.
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        return Refused("option --vary takes KEY=V1,V2,... or KEY=FIRST:STEP:LAST, not '" + text +
                       "'");
    }
    const std::string key = text.substr(0, eq), values_text = text.substr(eq + 1);
    const TSetting_Key* k = Find_Setting_Key(key);
    if (!k) {
        return Refused("option --vary: " + Unknown_Setting_Text(key));
    }
    // Takes the spelling of the settings table rather than the typed one, so the later comparisons
    // of keys, such as the test for a key varied twice, work on one form.
    vary.Key = k->Key;
    // The form is chosen by its separator: ".." is looked for first, then ':', and what has
    // neither is read as a comma list. Each of the two helpers writes its own Values and
    // Canonical.
    if (const size_t dots = values_text.find(".."); dots != std::string::npos)
        return Parse_Vary_Range(values_text, dots, vary);
    if (values_text.find(':') != std::string::npos) return Parse_Vary_Steps(values_text, vary);
    // "V1,V2,...": the values in the order given, none of them empty.
    size_t from = 0;
    // Canonical is rebuilt from the parsed numbers, not copied from the text, so it shows the
    // values as std::to_string writes them.
    vary.Canonical = vary.Key + "=";
    for (;;) {
        const size_t comma = values_text.find(',', from);
        const std::string item =
            values_text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // Catches a doubled, leading or trailing comma as well as an empty list: in "1,,3" the
        // second item is empty, and in "1,2," the last one is.
        if (item.empty()) {
            return Refused("option --vary: the list of " + vary.Key + " has an empty value");
        }
        int32_t v = 0;
        if (TResult read = Vary_Number(vary.Key, item, v); !read) return read;
        if (!vary.Values.empty()) vary.Canonical += ",";
        vary.Canonical += std::to_string(v);
        vary.Values.push_back(v);
        // Tested inside the loop, so an overlong list stops at value 1000001 instead of being read
        // to its end.
        if (vary.Values.size() > Max_Runs) {
            return Refused("option --vary: the list of " + vary.Key +
                           " has more than 1000000 values");
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return {};
}

// Splits the condition into a metric name, an operator and an integer by scanning from the left.
// "Hill_Woods >= 2000" becomes "Hill_Woods>=2000", then the name "hill_woods", the operator ">="
// and the value 2000. A failure may leave until partly filled, so callers use it only after
// success.
TResult Parse_Until(std::string text, TExperiment_Until& until) {
    // Only the space character is removed, wherever it stands; a tab stays and ends up in a part
    // that is refused.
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
    // Takes the whole run of operator characters, including '!', so that "!=" or "==" is reported
    // as one unknown operator instead of leaving a stray character in the value.
    while (m < text.size() && std::string("<>=!").find(text[m]) != std::string::npos)
        ++m;
    until.Op = text.substr(n, m - n);
    // Until_Met handles just these five and treats whatever is left as ">". An operator added here
    // needs its own branch there.
    if (until.Op != "<" && until.Op != "<=" && until.Op != "=" && until.Op != ">=" &&
        until.Op != ">") {
        return Refused("option --until: unknown operator '" + until.Op +
                       "' (one of <, <=, =, >=, >)");
    }
    const std::string value = text.substr(m);
    const bool negative = !value.empty() && value[0] == '-';
    uint64_t v = 0;
    // The sign is taken off first because Parse_Count reads unsigned digits. The magnitude may
    // reach 9223372036854775807 for either sign, so the negation below cannot overflow; the lowest
    // 64-bit number, whose magnitude is one larger, is refused.
    if (!Parse_Count(negative ? value.substr(1) : value, v) || v > uint64_t(INT64_MAX)) {
        return Refused("option --until: '" + value + "' is not an integer");
    }
    until.Value = negative ? -int64_t(v) : int64_t(v);
    return {};
}
} // namespace

// A --design-tags name: a word that no settings key, metric or column of the outputs is, each
// once.
TResult Check_Tag_Name(const std::string& tag, const std::vector<std::string>& tags) {
    // The test for an empty tag has to come first, since tag[0] is read next. The casts keep the
    // character functions defined for bytes above 127.
    const bool word =
        !tag.empty() && tag.size() <= 40 && std::isalpha(static_cast<unsigned char>(tag[0])) &&
        std::all_of(tag.begin(), tag.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    if (!word)
        return Refused("option --design-tags takes names of letters, digits and _ (up to 40, a "
                       "letter first), not '" +
                       tag + "'");
    if (Find_Setting_Key(tag))
        return Refused("option --design-tags: " + tag +
                       " is a settings key, which the design sets; a tag is a column no setting "
                       "reads");
    // The columns of the table, summary, statistics (wide and long) and survival.
    static const char* const columns[] = {
        "run",         "seed",     "tick",  "ticks_run", "stopped_by", "runs", "running",
        "combination", "metric",   "mean",  "sd",        "min",        "max",  "at_risk",
        "events",      "survival", "lower", "upper",     "outcome",    "input"};
    // Column names are compared in lower case, so "Seed" collides with the column "seed".
    const std::string lower = Lower(tag);
    bool taken = Find_Metric(lower) ||
                 std::find(std::begin(columns), std::end(columns), lower) != std::end(columns);
    // Wide statistics have one column per metric and statistic, so these names are built here from
    // the metrics: for a metric named living_ants, the tag "living_ants_mean" is refused. A new
    // statistic column needs its suffix in this list.
    for (const TMetric& m : Metrics)
        for (const char* statistic : {"_mean", "_sd", "_min", "_max"})
            taken |= lower == std::string(m.Name) + statistic;
    if (taken)
        return Refused("option --design-tags: " + tag + " is a column of the outputs already");
    // tags holds the names accepted so far, also compared without regard to case: "Plot" after
    // "plot" counts as named twice.
    for (const std::string& other : tags)
        if (Lower(other) == lower)
            return Refused("option --design-tags: " + tag + " is named twice");
    return {};
}

// Reads WxH or WxH@SCALE. Width and height are written only on success, but scale may already have
// changed when false is returned, so the outputs count only after true.
bool Parse_Plot_Size(const std::string& text, int& width, int& height, double& scale) {
    // In "1600x900@2" x is 4 and at is 8, so the height is the 8 - 4 - 1 = 3 characters after the
    // x. Without '@' the count passed to substr is npos, which takes the rest. An '@' before the x
    // is refused, which also keeps that subtraction from wrapping.
    const size_t at = text.find('@'), x = text.find('x');
    uint64_t w = 0, h = 0;
    if (x == std::string::npos || (at != std::string::npos && at < x) ||
        !Parse_Count(text.substr(0, x), w) ||
        !Parse_Count(text.substr(x + 1, at == std::string::npos ? at : at - x - 1), h))
        return false;
    scale = 1;
    if (at != std::string::npos) {
        const std::string s = text.substr(at + 1);
        // Written as a negated range test so that a NaN would be refused too: it fails both
        // comparisons.
        if (!Parse_Decimal(s, scale) || !(scale >= 1 && scale <= 4)) return false;
    }
    // The sides are bounded before they are multiplied, so w * h is at most 64 million and cannot
    // wrap. The scale counts twice, once for each side: 1600x900@4 is 1.44 million times 16, about
    // 23 million pixels, and passes, while 8000x8000 exceeds 40 million even at scale 1.
    if (w < 320 || w > 8000 || h < 320 || h > 8000 || double(w * h) * scale * scale > 40e6)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

// Compares a measured figure with the condition's value. The last return stands for ">", which is
// sound because Parse_Until admits no operator beyond the five.
bool Until_Met(const TExperiment_Until& until, int64_t v) {
    if (until.Op == "<") return v < until.Value;
    if (until.Op == "<=") return v <= until.Value;
    if (until.Op == "=") return v == until.Value;
    if (until.Op == ">=") return v >= until.Value;
    return v > until.Value;
}

// An absent condition is never met, so callers need not test for --until themselves.
bool Until_Met(const std::optional<TExperiment_Until>& until, const TTick_Figures& f) {
    return until && Until_Met(*until, Metric(f, until->Metric));
}

// Tags are themselves among the design's columns, as the dummy input of a sensitivity design
// shows: it is put into both Keys and Tags. This test tells which columns carry no setting. It
// compares exact case, unlike the check of tag names.
bool TExperiment_Design::Is_Tag(const std::string& key) const {
    return std::find(Tags.begin(), Tags.end(), key) != Tags.end();
}

// Tells whether the command line asks for an experiment rather than a plain run. The chart
// options, --survival-by and --survival-band do not count: they only shape an output, and
// Check_Report_Options refuses them when that output is absent. A new option that implies an
// experiment must be added here.
bool TExperiment_Options::Active() const {
    return !Vary.empty() || Repetitions || Until || Every || Jobs || !Table_Path.empty() ||
           !Stats_Path.empty() || Resume || Shard_Given || Merge || Stats_Long ||
           !Survival_Path.empty() || Same_Seeds || !Design_Path.empty() || Sample_Points ||
           !Design.Keys.empty() || !Survival_Tests_Path.empty() || !Survival_Times_Path.empty() ||
           !Design.Tags.empty() || !Design_Rows_Text.empty() || !Sensitivity_Path.empty();
}

// Builds the table entries that tie an option's name, value name, help text and permitted modes to
// its reader. A reader stores into o.Experiment and returns false when the value was not taken.
// Rules that involve several options are left to the later checks, because the options may come in
// any order.
std::vector<TSim_Option> Experiment_Option_Table() {
    using TRead = TOption_Reader;
    // The reader is a plain function pointer, so the lambdas below cannot capture anything;
    // whatever they need must come through read and o.
    const auto with = [](const char* name, const char* value_name, const char* text, unsigned modes,
                         bool (*read)(TRead&, TSim_Options&)) {
        return TSim_Option{{name}, value_name, text, read, TOption_Reader::TWording::Short, modes};
    };
    return {
        with("vary", "KEY=LIST",
             "varies a setting: KEY=V1,V2,... or KEY=FIRST:STEP:LAST; KEY=LOW..HIGH for --sample",
             Mode_Runs_Experiment,
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 TExperiment_Vary vary;
                 if (!read.Value(v)) return false;
                 if (const TResult parsed = Parse_Vary(v, vary); !parsed)
                     return read.Refuse(parsed.Message());
                 // Each --vary adds one factor to the experiment. A repeated key is refused
                 // because one combination could not hold two values of the same setting.
                 for (const TExperiment_Vary& other : o.Experiment.Vary)
                     if (other.Key == vary.Key)
                         return read.Refuse("option --vary: " + vary.Key + " is varied twice");
                 o.Experiment.Vary.push_back(vary);
                 return true;
             }),
        with("repetitions", "R", "runs each combination R times (default 1)", Mode_Runs_Experiment,
             [](TRead& read, TSim_Options& o) {
                 return Read_Positive(read, o.Experiment.Repetitions);
             }),
        with("until", "CONDITION", "ends a run early, e.g. living_ants=0 or hill_woods>=2000",
             Mode_Runs,
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 TExperiment_Until until;
                 if (!read.Value(v)) return false;
                 if (const TResult parsed = Parse_Until(v, until); !parsed)
                     return read.Refuse(parsed.Message());
                 // Stored only once the whole condition has parsed, so a refused one leaves no
                 // half-filled Until behind.
                 o.Experiment.Until = until;
                 return true;
             }),
        with("every", "N", "measures every N ticks (default: the last tick only)",
             Mode_Runs_Experiment,
             [](TRead& read, TSim_Options& o) { return read.Count(o.Experiment.Every, true); }),
        with("jobs", "J", "runs J runs at a time (default: the processor cores)",
             Mode_Runs_Experiment | Mode_Rerun,
             [](TRead& read, TSim_Options& o) { return Read_Positive(read, o.Experiment.Jobs); }),
        with("table", "PATH", "writes one row per run and measured tick", Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Experiment.Table_Path); }),
        with("stats", "PATH", "writes statistics per combination and measured tick",
             Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Experiment.Stats_Path); }),
        with("resume", nullptr, "runs only the runs an interrupted experiment has not finished",
             Mode_Runs_Experiment | Mode_Rerun,
             [](TRead&, TSim_Options& o) { return o.Experiment.Resume = true; }),
        with("shard", "I/N", "runs only the I-th of N shares of the experiment",
             Mode_Shard | Mode_Resume | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 if (!read.Value(v)) return false;
                 const size_t slash = v.find('/');
                 uint64_t index = 0, total = 0;
                 // Shares are numbered from 1: "3/8" is the third of eight, while "0/8" and "9/8"
                 // are refused. The slash is tested first, since the substr calls depend on its
                 // position.
                 if (slash == std::string::npos || !Parse_Count(v.substr(0, slash), index) ||
                     !Parse_Count(v.substr(slash + 1), total) || total == 0 || index == 0 ||
                     index > total)
                     return read.Refuse("option --shard takes I/N with 1 <= I <= N, not '" + v +
                                        "'");
                 o.Experiment.Shard_Index = index;
                 o.Experiment.Shard_Count = total;
                 // Kept apart from the numbers so that --shard 1/1, a single share holding the
                 // whole experiment, still counts as given.
                 o.Experiment.Shard_Given = true;
                 return true;
             }),
        // The value is the first part; the words after the options are the others.
        with("merge", "PARTS...",
             "merges the parts of a sharded experiment, or draws a finished table again",
             Mode_Merge_Parts | Mode_Merge_Table,
             [](TRead& read, TSim_Options& o) {
                 // Merge is set before the value is read; it is what lets the later checks skip
                 // the rules for an experiment that has yet to run.
                 o.Experiment.Merge = true;
                 std::string first;
                 if (read.Value(first)) o.Experiment.Merge_Parts.push_back(first);
                 if (o.Experiment.Merge_Parts.empty())
                     return read.Refuse("option --merge needs the parts to merge");
                 return true;
             }),
        // How the statistics, survival and chart are written.
        with("stats-format", "wide|long",
             "--stats with one column per metric and statistic (wide, the default) or one row "
             "per metric (long)",
             Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 if (!read.Value(v)) return false;
                 if (v != "wide" && v != "long")
                     return read.Refuse("option --stats-format takes wide or long, not '" + v +
                                        "'");
                 // Only the long form leaves a mark; wide is the default and keeps the flag false.
                 o.Experiment.Stats_Long = v == "long";
                 return true;
             }),
        with("survival", "PATH",
             "writes the Kaplan-Meier estimate of the --until condition per combination",
             Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Experiment.Survival_Path); }),
        with("plot-metrics", "LIST",
             "the experiment chart's panels, e.g. living_ants,hill_woods,hill_size (the default)",
             Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 if (!read.Value(v)) return false;
                 std::vector<size_t>& chosen = o.Experiment.Plot_Metrics;
                 // The list starts afresh, so metrics chosen earlier do not mix with these.
                 chosen.clear();
                 size_t from = 0;
                 for (;;) {
                     const size_t comma = v.find(',', from);
                     // For the last name comma is npos, and npos - from is still at least the
                     // length that remains, so substr takes the rest of the text.
                     const std::string name = Lower(v.substr(from, comma - from));
                     const std::optional<size_t> metric = Find_Metric(name);
                     if (!metric)
                         return read.Refuse("option --plot-metrics: unknown metric '" + name +
                                            "' (one of " + Metric_Names(", ") + ")");
                     if (std::find(chosen.begin(), chosen.end(), *metric) != chosen.end())
                         return read.Refuse("option --plot-metrics: " + name + " is named twice");
                     chosen.push_back(*metric);
                     if (comma == std::string::npos) return true;
                     from = comma + 1;
                 }
             }),
        with("band", "sd|ci|minmax",
             "the experiment chart's band: mean +- one standard deviation (sd, the default), "
             "95 % confidence interval of the mean (ci) or minimum to maximum",
             Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 // An empty Band means that the option was not given, which Check_Report_Options
                 // relies on; an explicitly empty value is refused by the test below.
                 if (!read.Value(o.Experiment.Band)) return false;
                 const std::string& b = o.Experiment.Band;
                 if (b != "sd" && b != "ci" && b != "minmax")
                     return read.Refuse("option --band takes sd, ci or minmax, not '" + b + "'");
                 return true;
             }),
        with("plot-size", "WxH[@SCALE]",
             "the experiment chart's size, 1600x900 by default; @SCALE (up to 4) multiplies "
             "a PNG's pixels for a higher DPI; a size too small for the chart is refused, "
             "naming the smallest that works",
             Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 if (!read.Value(v)) return false;
                 TExperiment_Options& e = o.Experiment;
                 if (!Parse_Plot_Size(v, e.Plot_Width, e.Plot_Height, e.Plot_Scale))
                     return read.Refuse("option --plot-size takes WxH or WxH@SCALE, W and H from "
                                        "320 to 8000, SCALE from 1 to 4, at most 40 million "
                                        "pixels, not '" +
                                        v + "'");
                 // The text is kept beside the parsed numbers because a non-empty Plot_Size is how
                 // Check_Report_Options knows that a size was asked for.
                 e.Plot_Size = v;
                 return true;
             }),
        with("same-seeds", nullptr,
             "gives every combination the seeds S .. S+R-1: repetition r uses S + r - 1",
             Mode_Runs_Experiment,
             [](TRead&, TSim_Options& o) { return o.Experiment.Same_Seeds = true; }),
        with("design", "FILE.csv",
             "runs one combination per row: a header of settings keys, rows of integers",
             Mode_Runs_Experiment,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Experiment.Design_Path); }),
        with("sample", "KIND:N",
             "runs N points of a Latin hypercube (lhs:N), R Morris trajectories on LEVELS levels "
             "(morris:R[:LEVELS], default 4) or a Saltelli design of N base points (sobol:N) over "
             "the --vary KEY=LOW..HIGH ranges, drawn from --seed",
             Mode_Runs_Experiment,
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 if (!read.Value(v)) return false;
                 // "morris:10:6" gives the kind, 10 trajectories and 6 levels; with "morris:10"
                 // levels keeps its default of 4. parts[0] exists even for an empty value.
                 const std::vector<std::string> parts = Colon_Parts(v);
                 uint64_t n = 0, levels = 4;
                 // Capping n at Max_Runs also bounds the later product of points and runs per
                 // point, which is formed before it is compared with the limit.
                 const bool counted =
                     parts.size() >= 2 && Parse_Count(parts[1], n) && n > 0 && n <= Max_Runs;
                 if (parts[0] == "lhs" && (parts.size() != 2 || !counted))
                     return read.Refuse(
                         "option --sample takes lhs:N with N from 1 to 1000000, not '" + v + "'");
                 // The number of parts is tested before parts[2] is read. An odd number of levels
                 // is refused, so morris:10:5 fails while morris:10:6 passes.
                 if (parts[0] == "morris" &&
                     (parts.size() > 3 || !counted ||
                      (parts.size() == 3 && (!Parse_Count(parts[2], levels) || levels < 2 ||
                                             levels > 1000 || levels % 2 != 0))))
                     return read.Refuse("option --sample takes morris:R or morris:R:LEVELS with R "
                                        "from 1 to 1000000 and LEVELS an even number from 2 to "
                                        "1000, not '" +
                                        v + "'");
                 if (parts[0] == "sobol" && (parts.size() != 2 || !counted))
                     return read.Refuse("option --sample takes sobol:N with N from 1 to 1000000, "
                                        "not '" +
                                        v + "'");
                 // The known kinds with a bad count were refused above with their own message;
                 // this one catches an unknown kind.
                 if (parts[0] != "lhs" && parts[0] != "morris" && parts[0] != "sobol")
                     return read.Refuse(
                         "option --sample takes lhs:N, morris:R[:LEVELS] or sobol:N, not '" + v +
                         "'");
                 // Sample_Points is above 0 for whatever gets this far, so 0 can stand for "no
                 // --sample" in the later checks. Levels have a meaning for morris alone and are 0
                 // for the other kinds.
                 o.Experiment.Sample_Points = n;
                 o.Experiment.Sample_Method = parts[0];
                 o.Experiment.Sample_Levels = parts[0] == "morris" ? levels : 0;
                 return true;
             }),
        with("design-rows", "KEYS;ROW;...",
             "runs the combinations written out, KEY,KEY;V,V;V,V (a journal's form of a design)",
             Mode_Runs_Experiment,
             [](TRead& read, TSim_Options& o) {
                 // Read once every option is, when the columns that are tags are known.
                 if (!read.Value(o.Experiment.Design_Rows_Text)) return false;
                 // Empty text means elsewhere that the option is absent, so an empty value has to
                 // be refused here or it would be silently ignored.
                 if (o.Experiment.Design_Rows_Text.empty())
                     return read.Refuse(
                         "option --design-rows is empty: it needs a header of settings keys");
                 return true;
             }),
        // Survival finished: pooled curves, log-rank tests, median and restricted mean, the band.
        with("survival-by", "KEY,...",
             "pools the Kaplan-Meier curves over the other keys: one curve per value of these",
             Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 if (!read.Value(v)) return false;
                 std::vector<std::string>& keys = o.Experiment.Survival_By;
                 keys.clear();
                 for (size_t from = 0;;) {
                     const size_t comma = v.find(',', from);
                     const std::string name = v.substr(from, comma - from);
                     const TSetting_Key* key = Find_Setting_Key(name);
                     if (!key)
                         return read.Refuse("option --survival-by: " + Unknown_Setting_Text(name));
                     // Compares and stores the settings table's spelling, so the list holds one
                     // form of each key.
                     if (std::find(keys.begin(), keys.end(), key->Key) != keys.end())
                         return read.Refuse("option --survival-by: " + std::string(key->Key) +
                                            " is named twice");
                     keys.push_back(key->Key);
                     if (comma == std::string::npos) return true;
                     from = comma + 1;
                 }
             }),
        with("survival-tests", "PATH",
             "writes the log-rank test of each varied key: key,groups,chi_square,df,p",
             Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 return read.Path(o.Experiment.Survival_Tests_Path);
             }),
        with("survival-times", "PATH",
             "writes each Kaplan-Meier curve's median and restricted mean survival time with "
             "their 95 % intervals",
             Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 return read.Path(o.Experiment.Survival_Times_Path);
             }),
        with("survival-band", "plain|loglog",
             "the Kaplan-Meier curves' 95 % band: Greenwood's on the plain scale (plain) or the "
             "complementary log-log one (loglog, the default), which stays inside (0, 1)",
             Mode_Reports | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 // As with --band, an empty string stands for "not given", and the refusal below
                 // keeps an explicit empty value from passing for it.
                 if (!read.Value(o.Experiment.Survival_Band)) return false;
                 const std::string& b = o.Experiment.Survival_Band;
                 if (b != "plain" && b != "loglog")
                     return read.Refuse("option --survival-band takes plain or loglog, not '" + b +
                                        "'");
                 return true;
             }),
        // Sensitivity designs and their indices.
        with("design-tags", "KEY,...",
             "columns of the --design file that are no settings keys: carried into the table, "
             "summary and statistics, never set",
             Mode_Runs_Experiment,
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 if (!read.Value(v)) return false;
                 // The list is not cleared, so names are added to those already there, and the
                 // check for duplicates covers them as well.
                 std::vector<std::string>& tags = o.Experiment.Design.Tags;
                 size_t from = 0;
                 for (;;) {
                     const size_t comma = v.find(',', from);
                     const std::string tag = v.substr(from, comma - from);
                     if (TResult named = Check_Tag_Name(tag, tags); !named)
                         return read.Refuse(named.Message());
                     tags.push_back(tag);
                     if (comma == std::string::npos) return true;
                     from = comma + 1;
                 }
             }),
        with("sensitivity", "PATH",
             "writes the Morris or Sobol indices of each outcome (every metric at the last tick, "
             "ticks_run with --until) for each input of --sample morris or sobol",
             (Mode_Reports & ~unsigned(Mode_Shard)) | Mode_Rerun,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Experiment.Sensitivity_Path); }),
    };
}

// Copies how reports are shaped, not which are written or what was run: the output paths, the
// condition and the design in into stay untouched. A new option that only shapes a report needs a
// line here, or its value is lost in the copy.
void Take_Report_Options(TExperiment_Options& into, const TExperiment_Options& from) {
    into.Stats_Long = from.Stats_Long;
    into.Plot_Metrics = from.Plot_Metrics;
    into.Band = from.Band;
    into.Plot_Size = from.Plot_Size;
    into.Plot_Width = from.Plot_Width;
    into.Plot_Height = from.Plot_Height;
    into.Plot_Scale = from.Plot_Scale;
    into.Survival_By = from.Survival_By;
    into.Survival_Band = from.Survival_Band;
}

// Checks that the options shaping an output come with that output. It works from what was given on
// the command line and does not look at the design.
TResult Check_Report_Options(const TSim_Options& o) {
    const TExperiment_Options& e = o.Experiment;
    const bool experiment = e.Active();
    if (!o.Plot_Path.empty()) {
        const std::optional<TChart_Format> format = Chart_Format_Of(o.Plot_Path);
        if (!format)
            return Refused("option --plot writes a .png, .svg or .pdf file, not '" + o.Plot_Path +
                           "'");
    }
    // The empty defaults of these three fields mark an option as absent, which is why their
    // readers refuse empty values or store the text as given.
    const bool chart_options = !e.Plot_Metrics.empty() || !e.Band.empty() || !e.Plot_Size.empty();
    if (chart_options && (o.Plot_Path.empty() || !experiment))
        return Refused("options --plot-metrics, --band and --plot-size shape an experiment's "
                       "--plot");
    if (e.Stats_Long && e.Stats_Path.empty()) return Refused("option --stats-format needs --stats");
    // A merge is exempt: it may write survival outputs without repeating --until on its own
    // command line.
    if (!e.Survival_Path.empty() && !e.Until && !e.Merge)
        return Refused("option --survival needs --until: it estimates when the condition is met");
    // The pairs hold pointers to the paths, so one loop covers both options without copying the
    // strings.
    for (const auto& [path, name] : {std::pair{&e.Survival_Tests_Path, "--survival-tests"},
                                     std::pair{&e.Survival_Times_Path, "--survival-times"}})
        if (!path->empty() && !e.Until && !e.Merge)
            return Refused(std::string("option ") + name +
                           " needs --until: it compares when the condition is met");
    // The log-rank tests draw no curve, so they satisfy --survival-by, which pools runs into
    // groups, but not --survival-band, which shapes a curve's interval.
    const bool curves = !e.Survival_Path.empty() || !e.Survival_Times_Path.empty();
    if (!e.Survival_By.empty() && !curves && e.Survival_Tests_Path.empty())
        return Refused("option --survival-by shapes --survival, --survival-times and "
                       "--survival-tests: give one of them");
    if (!e.Survival_Band.empty() && !curves)
        return Refused("option --survival-band shapes --survival and --survival-times: give one "
                       "of them");
    return {};
}

namespace {
// Draws a Morris or Saltelli design over the ranges, with the dummy as its last input.
TResult Complete_Sensitivity_Design(TSim_Options& o, std::vector<TInteger_Range> ranges) {
    // Two lists must stay in step: ranges, from which the values are drawn, and Sample_Ranges,
    // from which the column names are taken. Both follow the order of --vary and end with the
    // dummy, so column i of the drawn values belongs to key i.
    TExperiment_Options& e = o.Experiment;
    const std::string sample = "option --sample " + e.Sample_Method;
    for (const TExperiment_Vary& v : e.Vary) {
        e.Sample_Ranges.push_back({v.Key, v.Values[0], v.Values[1]});
        // The effect of an input is measured by moving it, and a range such as 5..5 leaves nothing
        // to move. The Latin hypercube branch has no such rule.
        if (v.Values[0] == v.Values[1])
            return Refused(sample + ": the range " + v.Canonical +
                           " is one value; an input of a sensitivity design needs two or more");
    }
    // The dummy is no setting of the simulation; being a tag, it is carried along but not set. It
    // is an input like the others in the count below, so it adds to the number of runs.
    e.Sample_Ranges.push_back({Dummy_Input, Dummy_Range.first, Dummy_Range.second});
    ranges.push_back(Dummy_Range);
    // Counted before they are drawn: a million trajectories of eight points are not.
    const uint64_t per_point = ranges.size() + (e.Sample_Method == "sobol" ? 2 : 1);
    if (e.Sample_Points * per_point > Max_Runs)
        return Refused("the experiment has more than 1000000 runs");
    // Without a seed the ranges are recorded but Design.Keys stays empty; outside a merge,
    // Check_Experiment_Options refuses the missing seed.
    if (!o.Seed) return {};
    for (const TSample_Range& r : e.Sample_Ranges)
        e.Design.Keys.push_back(r.Key);
    // Replaces the tags outright. Nothing given is lost, because Complete_Design has already
    // refused --design-tags together with --sample.
    e.Design.Tags = {Dummy_Input};
    e.Design.Values = e.Sample_Method == "morris"
                          ? TMorris_Design::Draw(*o.Seed, e.Sample_Points, e.Sample_Levels, ranges)
                          : TSaltelli_Design::Draw(*o.Seed, e.Sample_Points, ranges);
    return {};
}
} // namespace

// Settles where the combinations come from: written rows, a sample, a design file or the plain
// product of the --vary lists. It must run once, after all options are read. Repeating it after a
// sample was drawn would find both Sample_Points and Design.Keys set and refuse them as two
// sources.
TResult Complete_Design(TSim_Options& o) {
    TExperiment_Options& e = o.Experiment;
    // Parsed before the sources are counted, because the keys it fills in are what marks
    // --design-rows as given in the next test.
    if (!e.Design_Rows_Text.empty())
        if (TResult parsed = TDesign_File::Parse_Rows(e.Design_Rows_Text, e.Design); !parsed)
            return parsed;
    if (int(!e.Design_Path.empty()) + int(e.Sample_Points > 0) + int(!e.Design.Keys.empty()) > 1)
        return Refused("give one of --design, --sample and --design-rows");
    if (!e.Design.Tags.empty() && e.Design_Path.empty() && e.Design_Rows_Text.empty())
        return Refused("option --design-tags names columns of a --design file" +
                       std::string(e.Sample_Points ? "; --sample adds its dummy itself" : ""));
    if (e.Sample_Points) {
        if (e.Vary.empty())
            return Refused("option --sample needs the ranges to sample: --vary KEY=LOW..HIGH");
        std::vector<std::pair<int32_t, int32_t>> ranges;
        for (const TExperiment_Vary& v : e.Vary) {
            // A list or a stepped range has no LOW and HIGH to draw between, and the two reads of
            // Values below depend on the flag.
            if (!v.Range)
                return Refused("option --sample takes --vary KEY=LOW..HIGH, not '" + v.Canonical +
                               "'");
            ranges.emplace_back(v.Values[0], v.Values[1]);
        }
        if (e.Sensitivity_Design()) return Complete_Sensitivity_Design(o, std::move(ranges));
        // Without a seed there is nothing to draw from; the check of the experiment says so.
        if (!o.Seed) return {};
        // Keys are added in the same order as the ranges were, so the drawn columns match their
        // names.
        for (const TExperiment_Vary& v : e.Vary)
            e.Design.Keys.push_back(v.Key);
        e.Design.Values = TLatin_Hypercube::Draw(*o.Seed, e.Sample_Points, ranges);
        return {};
    }
    for (const TExperiment_Vary& v : e.Vary) {
        // A range holds just its two ends in Values; without --sample it would run as two separate
        // values, so it is refused rather than misread.
        if (v.Range)
            return Refused("option --vary: " + v.Canonical + " is a range for --sample lhs:N");
        if (!e.Design_Path.empty())
            return Refused("option --design gives the combinations itself; leave out --vary");
        if (!e.Design.Keys.empty())
            return Refused("option --design-rows gives the combinations itself; leave out --vary");
    }
    // Nothing is left to do for written rows or plain --vary lists. The latter leave Design.Keys
    // empty, which later tells the run count to multiply the lists.
    if (e.Design_Path.empty()) return {};
    std::string text;
    if (TResult read = Read_Whole_Input(e.Design_Path, text, "design file"); !read) return read;
    return TDesign_File::Parse(text, e.Design_Path, e.Design);
}

// Checks an experiment as a whole before it starts: it has an output and a seed, its options do
// not contradict each other, and its runs and seeds stay within bounds. The order matters, since
// later steps read the seed and the finished design without testing for them again.
TResult Check_Experiment_Options(const TSim_Options& o) {
    const TExperiment_Options& e = o.Experiment;
    if (e.Table_Path.empty() && e.Stats_Path.empty() && o.Summary_Path.empty() &&
        o.Plot_Path.empty() && e.Survival_Path.empty() && e.Survival_Tests_Path.empty() &&
        e.Survival_Times_Path.empty() && e.Sensitivity_Path.empty())
        return Refused("an experiment needs at least one of --table, --summary, --stats, --plot, "
                       "--survival, --survival-tests, --survival-times, --sensitivity");

    // What a merge may be given was checked by mode; the parts hold the rest.
    if (e.Merge) return {};
    if (!o.Seed) return Refused("an experiment needs --seed S (run r uses seed S + r - 1)");
    if (!e.Sensitivity_Path.empty() && !e.Sensitivity_Design())
        return Refused("option --sensitivity needs a sensitivity design: --sample morris:R or "
                       "--sample sobol:N");
    // A single share holds only part of the design's points, while the indices compare points
    // across the whole of it.
    if (!e.Sensitivity_Path.empty() && e.Shard_Count > 1)
        return Refused("option --sensitivity needs every run: give it to the --merge of the "
                       "shards");

    if (e.Repetitions && o.Runs > 1) return Refused("give --runs or --repetitions, not both");

    for (const auto& [key, value] : o.Sets) {
        // With a sampled design the varied keys are in Design.Keys as well, so this test stands
        // back and the loop below reports the clash.
        for (const TExperiment_Vary& v : e.Vary)
            if (key == v.Key && e.Design.Keys.empty())
                return Refused("settings key " + key + " is both varied and fixed by --set");
        for (const std::string& k : e.Design.Keys)
            if (key == k)
                return Refused("settings key " + key + " is both in the design and fixed by --set");
    }

    const uint64_t repetitions = e.Repetitions.value_or(o.Runs);
    // Repetitions multiply the combinations: 5 repetitions of two lists with 3 and 4 values are 5
    // * 3 * 4 = 60 runs.
    uint64_t runs = repetitions;
    // Each factor is checked before it multiplies, so the product never wraps.
    const auto times = [&](uint64_t n) {
        // Once over the limit, the count sticks at Max_Runs + 1 for any further factor of at least
        // 1. Two lists of 2000 values give 4000000, and a third list sets the count to 1000001
        // instead of multiplying on.
        runs = runs > Max_Runs || n > Max_Runs ? Max_Runs + 1 : runs * n;
    };
    // A design brings its combinations as rows, so the lengths of the --vary lists must not be
    // multiplied in as well.
    if (!e.Design.Keys.empty())
        times(e.Design.Rows());
    else
        for (const TExperiment_Vary& v : e.Vary)
            times(v.Values.size());
    if (runs > Max_Runs) return Refused("the experiment has more than 1000000 runs");

    // With --same-seeds the combinations share one block of seeds: 3 combinations of 5 repetitions
    // use 5 seeds, otherwise 15.
    const uint64_t seeds = e.Same_Seeds ? repetitions : runs;
    // The last seed is S + seeds - 1. Comparing by subtraction avoids forming that sum, which
    // could itself wrap around.
    if (*o.Seed > UINT64_MAX - (seeds - 1))
        return Refused("seeds " + std::to_string(*o.Seed) + " onwards for " +
                       std::to_string(seeds) + " runs would pass 18446744073709551615");

    // The plan is built last, once the number of runs and the seeds are known to be within bounds.
    return Check_Survival_Keys(TExperiment_Plan(o));
}
