#include "sim/experiment/experiment_codec.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <charconv>

#include "sim/experiment/design_file.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/run/metrics.h"
#include "world/command_line.h"
#include "world/settings_keys.h"

namespace {
TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

// Every member, in the order the encoders write them and a difference is looked for.
const std::vector<std::string>& Member_Order() {
    static const std::vector<std::string> order = {
        "seed",         "ticks",      "ini",      "set",   "vary",         "design-rows",
        "repetitions",  "same-seeds", "until",    "every", "check-every",  "shard",
        "table",        "summary",    "stats",    "plot",  "stats-format", "survival",
        "plot-metrics", "band",       "plot-size"};
    return order;
}

// A whole number as text: a double would not hold 64 bits.
QJsonValue Number(uint64_t n) {
    return QString::fromStdString(std::to_string(n));
}

bool Read_Number(const QJsonValue& value, uint64_t& n) {
    if (!value.isString()) return false;
    const std::string text = value.toString().toStdString();
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool Read_Int32(const QJsonValue& value, int32_t& v) {
    const double d = value.toDouble();
    if (!value.isDouble() || d != double(int32_t(d)) || d < INT32_MIN || d > INT32_MAX)
        return false;
    v = int32_t(d);
    return true;
}

// A path's bytes, kept whole though they be no UTF-8.
QJsonValue Path(const std::string& path) {
    return Argument_Text(path);
}

// Reads one member of an experiment; false when its value is not of its kind.
bool Read_Member(const std::string& name, const QJsonValue& v, TSim_Options& o) {
    TExperiment_Options& e = o.Experiment;
    uint64_t n = 0;
    if (name == "seed") return Read_Number(v, n) && (o.Seed = n, true);
    if (name == "ticks") return Read_Number(v, o.Ticks);
    if (name == "ini") return v.isString() && (o.Ini_Path = Argument_Bytes(v.toString()), true);
    if (name == "set") {
        TSetting_Values sets;
        if (!Decode_Settings(v, "", sets)) return false;
        o.Sets = std::move(sets);
        return true;
    }
    if (name == "vary") {
        if (!v.isArray() || v.toArray().isEmpty()) return false;
        for (const QJsonValue& item : v.toArray()) {
            const QJsonObject one = item.toObject();
            const TSetting_Key* key = Find_Setting_Key(one.value("key").toString().toStdString());
            const QJsonArray values = one.value("values").toArray();
            if (!key || values.isEmpty() || one.size() != 2) return false;
            TExperiment_Vary vary{key->Key, {}, std::string(key->Key) + "=", false};
            for (const QJsonValue& value : values) {
                int32_t x = 0;
                if (!Read_Int32(value, x)) return false;
                vary.Canonical += (vary.Values.empty() ? "" : ",") + std::to_string(x);
                vary.Values.push_back(x);
            }
            e.Vary.push_back(std::move(vary));
        }
        return true;
    }
    if (name == "design-rows")
        return v.isString() && TDesign_File::Parse_Rows(v.toString().toStdString(), e.Design);
    if (name == "repetitions") return Read_Number(v, n) && n > 0 && (e.Repetitions = n, true);
    if (name == "same-seeds") return v.isBool() && v.toBool() && (e.Same_Seeds = true);
    if (name == "until") {
        const QJsonObject u = v.toObject();
        const std::optional<size_t> metric =
            Find_Metric(u.value("metric").toString().toStdString());
        const std::string op = u.value("op").toString().toStdString();
        const std::string value = u.value("value").toString().toStdString();
        int64_t x = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), x);
        static constexpr std::string_view ops[] = {"<", "<=", "=", ">=", ">"};
        if (!metric || u.size() != 3 || ec != std::errc() || end != value.data() + value.size() ||
            value.empty() || std::find(std::begin(ops), std::end(ops), op) == std::end(ops))
            return false;
        e.Until = TExperiment_Until{*metric, op, x};
        return true;
    }
    if (name == "every") return Read_Number(v, e.Every) && e.Every > 0;
    if (name == "check-every")
        return Read_Number(v, o.Check_Every) && o.Check_Every > 0 && (o.Check_Invariants = true);
    return false;
}
} // namespace

QJsonObject Encode_Experiment(const TExperiment_Plan& plan) {
    const TSim_Options& o = plan.Options();
    const TExperiment_Options& e = o.Experiment;
    QJsonObject x{{"seed", Number(*o.Seed)}, {"ticks", Number(o.Ticks)}};
    if (!o.Ini_Path.empty()) x["ini"] = Path(o.Ini_Path);
    if (!o.Sets.empty()) x["set"] = Encode_Settings(o.Sets);
    // A design's rows themselves, so that a changed file or another draw is another experiment.
    if (plan.Is_Grid()) {
        QJsonArray vary;
        for (const TExperiment_Vary& v : e.Vary) {
            QJsonArray values;
            for (int32_t value : v.Values)
                values.append(value);
            vary.append(
                QJsonObject{{"key", QString::fromLatin1(v.Key.c_str())}, {"values", values}});
        }
        if (!vary.isEmpty()) x["vary"] = vary;
    } else {
        x["design-rows"] = QString::fromStdString(TDesign_File::Rows_Text(e.Design));
    }
    x["repetitions"] = Number(plan.Runs() / plan.Combinations());
    if (e.Same_Seeds) x["same-seeds"] = true;
    if (e.Until)
        x["until"] = QJsonObject{{"metric", QString::fromLatin1(Metrics[e.Until->Metric].Name)},
                                 {"op", QString::fromStdString(e.Until->Op)},
                                 {"value", QString::fromStdString(std::to_string(e.Until->Value))}};
    if (e.Every) x["every"] = Number(e.Every);
    if (o.Check_Invariants) x["check-every"] = Number(o.Check_Every);
    return x;
}

TResult Decode_Experiment(const QJsonObject& experiment, const std::string& where,
                          TSim_Options& options) {
    for (auto it = experiment.begin(); it != experiment.end(); ++it) {
        const std::string name = it.key().toStdString();
        if (!Read_Member(name, it.value(), options))
            return Refused(where + ": its experiment's " + name + " is " +
                           (std::find(Member_Order().begin(), Member_Order().end(), name) ==
                                    Member_Order().end()
                                ? std::string("no member this program knows")
                                : "not of its kind: '" + Json_Line(it.value()) + "'"));
    }
    if (!options.Seed || !experiment.contains("ticks") || !experiment.contains("repetitions"))
        return Refused(where + ": its experiment lacks its seed, ticks or repetitions");
    return {};
}

QJsonObject Encode_Outputs(const TSim_Options& o) {
    const TExperiment_Options& e = o.Experiment;
    QJsonObject x;
    for (const auto& [name, path] :
         {std::pair{"table", &e.Table_Path}, std::pair{"summary", &o.Summary_Path},
          std::pair{"stats", &e.Stats_Path}, std::pair{"plot", &o.Plot_Path},
          std::pair{"survival", &e.Survival_Path}})
        if (!path->empty()) x[name] = Path(*path);
    if (e.Stats_Long) x["stats-format"] = "long";
    if (!e.Plot_Metrics.empty()) {
        QJsonArray names;
        for (size_t m : e.Plot_Metrics)
            names.append(QString::fromLatin1(Metrics[m].Name));
        x["plot-metrics"] = names;
    }
    if (!e.Band.empty() && e.Band != "sd") x["band"] = QString::fromStdString(e.Band);
    if (!e.Plot_Size.empty()) x["plot-size"] = QString::fromStdString(e.Plot_Size);
    return x;
}

const std::vector<std::string>& Output_Option_Names() {
    static const std::vector<std::string> names = {"table",        "summary",  "stats",
                                                   "plot",         "survival", "stats-format",
                                                   "plot-metrics", "band",     "plot-size"};
    return names;
}

QJsonArray Encode_Settings(const TSetting_Values& settings) {
    QJsonArray array;
    for (const auto& [key, value] : settings)
        array.append(QJsonArray{QString::fromStdString(key), value});
    return array;
}

TResult Decode_Settings(const QJsonValue& settings, const std::string& where,
                        TSetting_Values& out) {
    const TResult bad = Refused(where + ": its settings are not [[KEY, VALUE], ...]: '" +
                                Json_Line(settings) + "'");
    if (!settings.isArray()) return bad;
    for (const QJsonValue& item : settings.toArray()) {
        const QJsonArray pair = item.toArray();
        const TSetting_Key* key = Find_Setting_Key(pair.at(0).toString().toStdString());
        int32_t value = 0;
        if (pair.size() != 2 || !key || !Read_Int32(pair.at(1), value)) return bad;
        out.emplace_back(key->Key, value);
    }
    return {};
}

std::string Json_Line(const QJsonValue& value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    // A lone value as the element of an array, without its brackets.
    const std::string line =
        QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
    return line.substr(1, line.size() - 2);
}

TResult Parse_Json_Line(const std::string& line, const std::string& where, QJsonValue& value) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (document.isNull())
        return Refused(where + " is damaged: " + error.errorString().toStdString() + " at byte " +
                       std::to_string(error.offset));
    value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    return {};
}

std::vector<std::pair<std::string, QJsonValue>> Members(const QJsonObject& object) {
    std::vector<std::pair<std::string, QJsonValue>> members;
    for (const std::string& name : Member_Order())
        if (object.contains(QString::fromStdString(name)))
            members.emplace_back(name, object.value(QString::fromStdString(name)));
    // Members this program does not know come last, so that they still count as differences.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(Member_Order().begin(), Member_Order().end(), it.key().toStdString()) ==
            Member_Order().end())
            members.emplace_back(it.key().toStdString(), it.value());
    return members;
}

std::string First_Difference(const std::vector<std::pair<std::string, QJsonValue>>& ours,
                             const std::vector<std::pair<std::string, QJsonValue>>& theirs,
                             const std::string& whose) {
    const auto text = [](const std::pair<std::string, QJsonValue>& m) {
        const std::string value = m.second.isString() ? Argument_Bytes(m.second.toString())
                                  : m.second.isBool() ? std::string()
                                                      : Json_Line(m.second);
        return "'--" + m.first + (value.empty() ? "" : " " + value) + "'";
    };
    for (size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
        const std::string x = i < ours.size() ? text(ours[i]) : "nothing";
        const std::string y = i < theirs.size() ? text(theirs[i]) : "nothing";
        if (x != y) return "this command has " + x + " where " + whose + " has " + y;
    }
    return "";
}
