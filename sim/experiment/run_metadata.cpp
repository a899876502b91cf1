#include "sim/experiment/run_metadata.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <map>

#include "sim/experiment/design_file.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/platform/machine_info.h"
#include "sim/platform/output_target.h"
#include "sim/run/metrics.h"
#include "sim/run/output_paths.h"
#include "world/command_line.h"

namespace {
QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// A count as a JSON number while a double holds it exactly, as text beyond.
QJsonValue Count(uint64_t n) {
    if (n <= (uint64_t(1) << 53)) return QJsonValue(double(n));
    return QJsonValue(Text(std::to_string(n)));
}

QJsonArray Texts(const std::vector<std::string>& list) {
    QJsonArray array;
    for (const std::string& s : list)
        array.append(Text(s));
    return array;
}

// What the runs' --until and --every were, for both kinds of runs.
void Add_Measuring(const TSim_Options& o, QJsonObject& runs) {
    const TExperiment_Options& e = o.Experiment;
    runs["ticks"] = Count(o.Ticks);
    runs["until"] = e.Until ? QJsonValue(Text(std::string(Metrics[e.Until->Metric].Name) +
                                              e.Until->Op + std::to_string(e.Until->Value)))
                            : QJsonValue();
    runs["every"] = Count(e.Every);
}
} // namespace

TRun_Metadata::TRun_Metadata(const TSim_Options& options)
    : Options_(options), Begin_(std::chrono::steady_clock::now()) {}

std::string TRun_Metadata::Path_Beside(const std::string& first_output) {
    return first_output + ".meta.json";
}

std::string TRun_Metadata::Path_Beside_First_File(const std::vector<std::string>& outputs) {
    const std::string first = First_File_Output(outputs);
    return first.empty() ? "" : Path_Beside(first);
}

QJsonObject TRun_Metadata::Options_Object(const std::vector<TGiven_Option>& given) {
    std::map<std::string, int> times;
    for (const TGiven_Option& g : given)
        ++times[g.Name];
    // Each list is built apart and put in once: appending to one inside the object copies it.
    std::map<std::string, QJsonArray> lists;
    QJsonObject object;
    for (const TGiven_Option& g : given) {
        if (g.Flag)
            object[Text(g.Name)] = true;
        else if (g.List || times[g.Name] > 1)
            lists[g.Name].append(Text(g.Value));
        else
            object[Text(g.Name)] = Text(g.Value);
    }
    for (auto& [name, values] : lists)
        object[Text(name)] = std::move(values);
    return object;
}

void TRun_Metadata::Add_Combination(const TSettings& file_settings,
                                    const std::vector<std::pair<std::string, int32_t>>& sets) {
    QJsonObject settings;
    for (const auto& [key, value] : file_settings)
        settings[Text(key)] = value;
    // --set and --vary come after the settings file, in the order the runs apply them.
    for (const auto& [key, value] : sets)
        settings[Text(key)] = value;
    Combinations_.push_back(settings);
}

void TRun_Metadata::Set_Experiment(const TExperiment_Plan& plan, const TSettings& file_settings) {
    Combinations_.clear();
    uint64_t first = UINT64_MAX, last = 0, combination = UINT64_MAX, repetitions = 0;
    for (uint64_t r = 1; r <= plan.Runs(); ++r) {
        first = std::min(first, plan.Seed(r));
        last = std::max(last, plan.Seed(r));
        if (plan.Combination(r) == combination) continue;
        combination = plan.Combination(r);
        Add_Combination(file_settings, plan.Run_Options(r).Sets);
    }
    repetitions = plan.Runs() / std::max<uint64_t>(1, Combinations_.size());
    // Whether every combination starts from the same seed tells the rule apart.
    const bool same_seeds = plan.Runs() > repetitions && plan.Seed(1 + repetitions) == plan.Seed(1);
    Add_Measuring(plan.Options(), Runs_);
    Runs_["runs"] = Count(plan.Runs());
    Runs_["repetitions"] = Count(repetitions);
    Runs_["seed_rule"] = same_seeds ? "repetition r of every combination uses seed S + r - 1"
                                    : "run r uses seed S + r - 1, combination by combination";
    Runs_["seeds"] =
        QJsonObject{{"first", Text(std::to_string(first))}, {"last", Text(std::to_string(last))}};
}

void TRun_Metadata::Set_Single(const TSettings& file_settings) {
    Combinations_.clear();
    Add_Combination(file_settings, Options_.Sets);
    Add_Measuring(Options_, Runs_);
    Runs_["runs"] = Count(Options_.Runs);
    Runs_["repetitions"] = Count(Options_.Runs);
    if (Options_.Seed) {
        Runs_["seed_rule"] = "run k uses seed S + k - 1";
        Runs_["seeds"] =
            QJsonObject{{"first", Text(std::to_string(*Options_.Seed))},
                        {"last", Text(std::to_string(*Options_.Seed + (Options_.Runs - 1)))}};
    } else {
        Runs_["seed_rule"] = "no seed: the real clock, so the runs cannot be made again";
        Runs_["seeds"] = QJsonValue();
    }
}

void TRun_Metadata::Set_Parts(const std::vector<std::string>& parts) {
    Parts_ = parts;
}

QJsonObject TRun_Metadata::Program() const {
    std::vector<std::string> command{"velbor-sim"};
    command.insert(command.end(), Options_.Arguments.begin(), Options_.Arguments.end());
    return QJsonObject{{"version", Version_Text},
                       {"arithmetic", Arithmetic_Text},
                       {"command_line", Texts(command)}};
}

QJsonObject TRun_Metadata::Machine() const {
    const TMachine_Info machine = Machine_Info();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin_).count();
    return QJsonObject{
        {"date", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {"host", Text(machine.Host)},
        {"processor", Text(machine.Processor)},
        {"cores", int(machine.Cores)},
        {"wall_seconds", wall},
        {"processor_seconds", Processor_Seconds()},
    };
}

TResult TRun_Metadata::Write(const std::string& path, TOutput_File& out) const {
    if (TResult prepared = Prepare(path, out); !prepared) return prepared;
    return out.Commit();
}

TResult TRun_Metadata::Prepare(const std::string& path, TOutput_File& out) const {
    QJsonArray combinations;
    for (const QJsonObject& c : Combinations_)
        combinations.append(c);
    QJsonObject options = Options_Object(Options_.Given);
    // The rows themselves, not the file's name: the record re-runs the design after the file
    // has moved or changed.
    if (!Options_.Experiment.Design_Path.empty()) {
        options.remove(QStringLiteral("design"));
        options[QStringLiteral("design-rows")] =
            Text(TDesign_File::Rows_Text(Options_.Experiment.Design));
    }
    QJsonObject record{{"program", Program()},
                       {"options", options},
                       {"runs", Runs_},
                       {"combinations", combinations},
                       {"made", Machine()}};
    if (Options_.Experiment.Merge) record["merged_parts"] = Texts(Parts_);
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Indented);
    if (TResult opened = out.Open(path); !opened) return opened.As(TFailure_Kind::Failed);
    out.Write(std::string_view(bytes.constData(), size_t(bytes.size())));
    return out.Finish();
}
