#include "sim/experiment/experiment_file.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "sim/cli/result_files.h"
#include "sim/experiment/experiment_codec.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/platform/input_file.h"
#include "world/names.h"

namespace {
using TGiven = std::vector<TGiven_Option>;

// Room for the largest record an experiment writes: a design's rows twice (options and
// combinations), from a design file of up to 64 MiB, and the rest.
constexpr size_t Largest_Record_MiB = 256;

TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

// One value of the file as the command line would give it: text, or a whole number.
bool Value_Text(const QJsonValue& value, std::string& text) {
    if (value.isString()) {
        text = value.toString().toStdString();
        return true;
    }
    // A double holds whole numbers exactly up to 2^53; larger ones are written as text.
    const double d = value.toDouble();
    if (!value.isDouble() || d != std::floor(d) || std::fabs(d) > 9007199254740992.0) return false;
    text = std::to_string(static_cast<long long>(d));
    return true;
}

// The file's options object as options given, in the order of their names.
TResult File_Options(const QJsonObject& object, const std::string& where, TGiven& given) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string name = it.key().toStdString();
        const QJsonValue value = it.value();
        if (name == "experiment")
            return Refused(where + ": option experiment cannot name another experiment file");
        if (value.isBool()) {
            if (!value.toBool())
                return Refused(where + ": option " + name + " is a flag: true or left out");
            given.push_back({name, "", true, false});
            continue;
        }
        const QJsonArray values = value.isArray() ? value.toArray() : QJsonArray{value};
        // Dropped, it would leave the option out unseen; the command line has no option
        // without its value either.
        if (values.isEmpty())
            return Refused(where + ": option " + name +
                           " is an empty list: give it a value, or leave it out");
        for (const QJsonValue& v : values) {
            std::string text;
            if (!Value_Text(v, text))
                return Refused(where + ": option " + name +
                               " takes a text, a whole number (beyond 2^53 as a text), true or "
                               "a list of texts and numbers");
            given.push_back({name, text, false, value.isArray()});
        }
    }
    return {};
}

// The name and its value become two separate words, so a value with spaces stays one word and
// needs no quoting.
std::vector<std::string> Words(const TGiven& given) {
    std::vector<std::string> words;
    for (const TGiven_Option& g : given) {
        words.push_back("--" + g.Name);
        if (!g.Flag) words.push_back(g.Value);
    }
    return words;
}

std::set<std::string> Names(const TGiven& given) {
    std::set<std::string> names;
    for (const TGiven_Option& g : given)
        names.insert(g.Name);
    return names;
}

// The given options without those named in drop.
TGiven Without(const TGiven& given, const std::set<std::string>& drop) {
    TGiven kept;
    std::copy_if(given.begin(), given.end(), std::back_inserter(kept),
                 [&](const TGiven_Option& g) { return !drop.contains(g.Name); });
    return kept;
}

// The options that name files the results go to: a single run's, or an experiment's.
std::set<std::string> Output_Paths(const TSim_Options& o) {
    std::set<std::string> names;
    for (const TResult_File& f : o.Experiment.Active() ? Experiment_Files() : Single_Run_Files())
        names.insert(f.Option);
    return names;
}

// Leaves the options with no file to write.
void Clear_Outputs(TSim_Options& o) {
    for (const auto files : {Single_Run_Files(), Experiment_Files()})
        for (const TResult_File& f : files)
            f.Path(o).clear();
}

// Starts from default options, because Read_Experiment_File may parse into the same object twice
// and nothing of the first pass may remain.
TResult Parse(const TGiven& given, const std::string& where, TSim_Options& out) {
    out = TSim_Options();
    if (TResult parsed = Parse_Sim_Options(Words(given), out); !parsed)
        return Refused(where + ": " + parsed.Message());
    return {};
}

// What the file says the results were made of, into recorded: the typed description a record
// holds, or else the options object one written by hand holds, read as the command line is.
// The options it lists go into listed; the settings of its first combination into settings
// when it records them.
TResult Read_File(const std::string& path, TSim_Options& recorded, TGiven& listed,
                  TSettings* settings) {
    const std::string where = "experiment file " + path;
    std::string text;
    if (TResult read = Read_Whole_Input(path, text, "experiment file", Largest_Record_MiB); !read)
        return read;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(text.data(), qsizetype(text.size())), &error);
    std::string().swap(text); // the document holds what it needs
    if (document.isNull())
        return Refused(where + " is not JSON: " + error.errorString().toStdString() + " at byte " +
                       std::to_string(error.offset));
    const QJsonObject root = document.object();
    const bool typed = root.value("experiment").isObject();
    if (!document.isObject() || (!typed && !root.value("options").isObject()))
        return Refused(where + " holds no \"options\" object");
    if (settings) {
        // The settings every combination shares; an earlier record wrote each combination
        // whole, and the first one's settings serve, its varied values replaced by the runs'.
        const QJsonValue combinations = root.value("combinations");
        const QJsonObject shared = combinations.isArray()
                                       ? combinations.toArray().first().toObject()
                                       : combinations.toObject().value("settings").toObject();
        for (auto it = shared.begin(); it != shared.end(); ++it)
            if (it.value().isDouble())
                settings->emplace_back(it.key().toStdString(), it.value().toInt());
    }
    if (TResult read = File_Options(root.value("options").toObject(), where, listed); !read)
        return read;
    if (!typed) return Parse(listed, where, recorded);
    if (TResult decoded = Decode_Record(root.value("experiment").toObject(), where, recorded);
        !decoded)
        return decoded;
    if (TResult checked = Check_Sim_Options(recorded); !checked)
        return Refused(where + ": " + checked.Message());
    return {};
}
} // namespace

TResult Read_Experiment_Options(const std::string& path, TSim_Options& options,
                                TSettings& settings) {
    TGiven listed;
    return Read_File(path, options, listed, &settings);
}

TResult Read_Experiment_File(TSim_Options& options) {
    const std::string& path = options.Experiment_File;
    const std::string where = "experiment file " + path;
    TSim_Options recorded;
    TGiven listed;
    TSettings settings;
    if (TResult read = Read_File(path, recorded, listed, &settings); !read) return read;
    TGiven beside;
    for (const TGiven_Option& g : options.Given)
        if (g.Name != "experiment") beside.push_back(g);

    // What the record holds decides what may be given beside it.
    TSim_Mode mode = Mode_Of(recorded);
    // A recorded experiment may be run in shards or resumed.
    if (mode == Mode_Experiment)
        for (const TGiven_Option& g : beside)
            mode = g.Name == "resume"                         ? Mode_Resume
                   : g.Name == "shard" && mode != Mode_Resume ? Mode_Shard
                                                              : mode;
    if (TResult modes = Check_Option_Modes(beside, mode, recorded); !modes)
        return Refused(where + ": " + modes.Message());
    const std::string with_beside = beside.empty() ? where : where + " with the options beside it";
    // The options beside replace the record's of the same name; any file to write beside it
    // replaces every file of the record.
    TSim_Options merged = recorded;
    std::set<std::string> replaced = Names(beside);
    const std::set<std::string> outputs = Output_Paths(recorded);
    if (std::any_of(beside.begin(), beside.end(),
                    [&](const TGiven_Option& g) { return outputs.contains(g.Name); })) {
        Clear_Outputs(merged);
        replaced.insert(outputs.begin(), outputs.end());
    }
    for (const TGiven_Option& g : beside)
        if (TResult applied = Apply_Option(merged, g); !applied)
            return Refused(with_beside + ": " + applied.Message());
    // What the new record lists: what was run.
    merged.Given = Without(listed, replaced);
    merged.Given.insert(merged.Given.end(), beside.begin(), beside.end());
    merged.Arguments = options.Arguments;
    // Still read by the run: none of its outputs may be this file.
    merged.Experiment_File = options.Experiment_File;
    merged.Recorded_Settings = std::move(settings);
    if (TResult checked = Check_Sim_Options(merged); !checked)
        return Refused(with_beside + ": " + checked.Message());
    options = std::move(merged);
    return {};
}

TResult Check_Recorded_Settings(const TSim_Options& options, const TSettings& file_settings) {
    const TExperiment_Options& e = options.Experiment;
    for (const auto& [key, recorded] : options.Recorded_Settings) {
        // What the runs vary is theirs; the rest is the settings file's, after --set.
        const auto varied = [&key = key](const std::string& k) { return Same_Name(k, key); };
        if (std::any_of(e.Vary.begin(), e.Vary.end(),
                        [&](const TExperiment_Vary& v) { return varied(v.Key); }) ||
            std::any_of(e.Design.Keys.begin(), e.Design.Keys.end(), varied))
            continue;
        std::optional<int32_t> now;
        for (const auto& [k, v] : file_settings)
            if (Same_Name(k, key)) now = v;
        for (const auto& [k, v] : options.Sets)
            if (Same_Name(k, key)) now = v;
        if (now && *now != recorded)
            return Refused("option --experiment: " + key + " is " + std::to_string(*now) +
                           " now where the record " + options.Experiment_File + " has " +
                           std::to_string(recorded) + ": " +
                           (options.Ini_Path.empty() ? std::string("the defaults")
                                                     : "settings file " + options.Ini_Path) +
                           " changed since it was made");
    }
    return {};
}
