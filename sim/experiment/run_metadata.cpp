#include "sim/experiment/run_metadata.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <map>

#include "host_qt/command_line.h"
#include "sim/experiment/decimal_text.h"
#include "sim/experiment/design_file.h"
#include "sim/experiment/experiment_codec.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/seed_correlation.h"
#include "sim/platform/machine_info.h"
#include "sim/platform/output_target.h"
#include "sim/run/metrics.h"
#include "sim/run/output_paths.h"

namespace {
QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// A count as a JSON number while a double holds it exactly, as text beyond.
QJsonValue Count(uint64_t n) {
    // Above 2^53 neighbouring integers share a double: 2^53 + 1 would be stored as 2^53.
    if (n <= (uint64_t(1) << 53)) return QJsonValue(double(n));
    return QJsonValue(Text(std::to_string(n)));
}

// Writes a document's bytes with long texts put into their members, which the document holds
// as "NAME": "": through QJsonDocument a text of a million combinations would be held three
// times over. Only the member itself can look so in the bytes, as quotes inside texts are
// escaped; the texts (settings keys, whole numbers, commas and semicolons) need no escaping.
void Write_With_Texts(TOutput_File& out, const QByteArray& bytes,
                      std::vector<std::pair<QByteArray, const std::string*>> texts) {
    std::vector<std::pair<qsizetype, const std::string*>> places;
    for (const auto& [name, text] : texts) {
        const QByteArray member = "\"" + name + "\": \"";
        const qsizetype at = bytes.indexOf(member + '"');
        if (at >= 0) places.emplace_back(at + member.size(), text);
    }
    std::sort(places.begin(), places.end());
    qsizetype from = 0;
    for (const auto& [at, text] : places) {
        out.Write(std::string_view(bytes.constData() + from, size_t(at - from)));
        out.Write(*text);
        from = at;
    }
    out.Write(std::string_view(bytes.constData() + from, size_t(bytes.size() - from)));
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
    const std::optional<TExperiment_Until>& until = e.Until ? e.Until : o.Until;
    runs["ticks"] = Count(o.Ticks);
    runs["until"] = until ? QJsonValue(Text(std::string(Metrics[until->Metric].Name) + until->Op +
                                            std::to_string(until->Value)))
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
    // The empty path is passed on as it is, since adding the suffix would turn "no file" into a
    // file called ".meta.json".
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

void TRun_Metadata::Set_Shared(const TSettings& file_settings, const TSettings& sets,
                               const std::vector<std::string>& varied) {
    Shared_ = QJsonObject();
    // --set comes after the settings file, in the order the runs apply it; a varied key is the
    // combinations' own.
    for (const TSettings* from : {&file_settings, &sets})
        for (const auto& [key, value] : *from)
            if (std::find(varied.begin(), varied.end(), key) == varied.end())
                Shared_[Text(key)] = value;
}

void TRun_Metadata::Set_Experiment(const TExperiment_Plan& plan, const TSettings& file_settings) {
    Set_Shared(file_settings, plan.Options().Sets, plan.Keys());
    Combination_Count_ = plan.Combinations();
    Rows_.clear();
    const TExperiment_Design& design = plan.Options().Experiment.Design;
    Rows_Are_Design_ = !plan.Is_Grid() && design.Keys == Options_.Experiment.Design.Keys &&
                       design.Values == Options_.Experiment.Design.Values;
    if (!plan.Is_Grid()) {
        Rows_ = TDesign_File::Rows_Text(design);
    } else if (!plan.Keys().empty()) {
        std::vector<int32_t> values;
        Rows_ = TDesign_File::Rows_Text(plan.Keys(), Combination_Count_, [&](size_t c) {
            values = plan.Values(c);
            return std::span<const int32_t>(values);
        });
    }
    uint64_t first = UINT64_MAX, last = 0;
    for (uint64_t r = 1; r <= plan.Runs(); ++r) {
        first = std::min(first, plan.Seed(r));
        last = std::max(last, plan.Seed(r));
    }
    const uint64_t repetitions = plan.Runs() / std::max<uint64_t>(1, Combination_Count_);
    // Whether every combination starts from the same seed tells the rule apart.
    const bool same_seeds = plan.Runs() > repetitions && plan.Seed(1 + repetitions) == plan.Seed(1);
    Add_Measuring(plan.Options(), Runs_);
    Runs_["runs"] = Count(plan.Runs());
    // 2: the table, summary, statistics and survival have a combination column; a record
    // without it is of format 1, which had none.
    Runs_["table_format"] = Table_Format;
    Runs_["repetitions"] = Count(repetitions);
    Runs_["seed_rule"] = same_seeds ? "repetition r of every combination uses seed S + r - 1"
                                    : "run r uses seed S + r - 1, combination by combination";
    Runs_["seeds"] =
        QJsonObject{{"first", Text(std::to_string(first))}, {"last", Text(std::to_string(last))}};
}

void TRun_Metadata::Set_Single(const TSettings& file_settings) {
    Set_Shared(file_settings, Options_.Sets, {});
    Combination_Count_ = 1;
    Rows_.clear();
    Rows_Are_Design_ = false;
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

void TRun_Metadata::Set_Seed_Correlation(const TSeed_Correlation& seeds) {
    QJsonObject outcomes;
    for (size_t o = 0; o < seeds.Outcomes(); ++o) {
        // Six decimals, the digits std::to_chars rounds to; 0 rather than -0.
        double rho = 0;
        if (const std::optional<double> r = seeds.Correlation(o))
            Parse_Decimal(Fixed_Text(*r, 6), rho);
        outcomes[Text(seeds.Outcome_Name(o))] =
            seeds.Correlation(o) ? QJsonValue(rho == 0 ? 0.0 : rho) : QJsonValue();
    }
    Runs_["same_seeds_correlation"] = QJsonObject{
        {"pairs", Count(seeds.Pairs())}, {"seeds", Count(seeds.Seeds())}, {"outcomes", outcomes}};
}

QJsonObject TRun_Metadata::Program() const {
    // The name is a fixed word, so the path the program was started by is not recorded here.
    std::vector<std::string> command{"velbor-sim"};
    command.insert(command.end(), Options_.Arguments.begin(), Options_.Arguments.end());
    return QJsonObject{{"version", Version_Text},
                       {"arithmetic", Arithmetic_Text},
                       {"command_line", Texts(command)}};
}

QJsonObject TRun_Metadata::Machine() const {
    const TMachine_Info machine = Machine_Info();
    // Read when the record is prepared, so the wall time leaves out writing and committing the
    // record itself.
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
    // A record that could not be prepared returns before Commit, so it is not put in place.
    if (TResult prepared = Prepare(path, out); !prepared) return prepared;
    return out.Commit();
}

TResult TRun_Metadata::Prepare(const std::string& path, TOutput_File& out) const {
    // The rows go in as the bytes are written (Write_With_Texts); here they are empty texts.
    std::vector<std::pair<QByteArray, const std::string*>> texts;
    QJsonObject combinations{{"count", Count(Combination_Count_)}, {"settings", Shared_}};
    if (!Rows_.empty()) {
        combinations["rows"] = "";
        texts.emplace_back("rows", &Rows_);
    }
    // What made the results, typed, which --experiment reads back; a design's rows themselves,
    // not the file's name, so that it runs again after the file has moved or changed.
    QJsonObject experiment = Encode_Record(Options_, true);
    std::string design_rows;
    if (experiment.contains(QStringLiteral("design-rows"))) {
        // The same text as the combinations' rows when they are this design's: held once.
        if (!Rows_Are_Design_) design_rows = TDesign_File::Rows_Text(Options_.Experiment.Design);
        texts.emplace_back("design-rows", Rows_Are_Design_ ? &Rows_ : &design_rows);
    }
    QJsonObject record{{"program", Program()},
                       {"experiment", experiment},
                       {"options", Options_Object(Options_.Given)},
                       {"runs", Runs_},
                       {"combinations", combinations},
                       {"made", Machine()}};
    if (Options_.Experiment.Merge) record["merged_parts"] = Texts(Parts_);
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Indented);
    if (TResult opened = out.Open(path); !opened) return opened.As(TFailure_Kind::Failed);
    Write_With_Texts(out, bytes, texts);
    return out.Finish();
}
