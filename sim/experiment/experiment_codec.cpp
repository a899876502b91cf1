/*
 * Turns the options of an experiment, a merge or a single run into JSON members and back, so that
 * a stored record can be decoded into options or compared member by member with another command.
 * Encode_Record picks one of three shapes and leaves out members that hold a default;
 * Decode_Record starts from fresh options, sorts the members by name into outputs and runs, and
 * hands the runs to the member readers. Those readers write straight into the options they are
 * given, so options are fit for use only after a decode has succeeded. Member order matters,
 * because a design's tags must be read before its rows, and Members supplies that order. The drawn
 * rows of a sensitivity design are checked last, once seed, sample and rows are all known.
 */
#include "sim/experiment/experiment_codec.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <charconv>

#include "host_qt/command_line.h"
#include "sim/cli/experiment_options.h"
#include "sim/cli/result_files.h"
#include "sim/experiment/decimal_text.h"
#include "sim/experiment/design_file.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/sensitivity_design.h"
#include "sim/run/metrics.h"
#include "world/settings_keys.h"

namespace {
TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

// Every member, in the order the encoders write them and a difference is looked for.
const std::vector<std::string>& Member_Order() {
    // Both tables are function statics, built on the first call and shared afterwards. The lambda
    // below copies this one, so it must stay declared first.
    static const std::vector<std::string> order = {
        "seed", "ticks", "ini", "set", "vary", "design-rows", "repetitions", "same-seeds", "until",
        "every", "check-every", "shard", "table", "summary", "stats", "plot", "stats-format",
        "survival", "plot-metrics", "band", "plot-size",
        // Survival finished.
        "survival-by", "survival-tests", "survival-times", "survival-band"};
    // Sensitivity designs: the method before the rows it draws, the tags before the rows they
    // are columns of, so that a difference reads as the option that made it.
    static const std::vector<std::string> with_sensitivity = [] {
        std::vector<std::string> o = order;
        // Gives "sample", "design-tags", "design-rows" in that sequence. Decoding relies on it:
        // Read_Member refuses tags once the design has its keys, so moving the rows ahead of the
        // tags would make tagged designs unreadable.
        o.insert(std::find(o.begin(), o.end(), "design-rows"), {"sample", "design-tags"});
        o.push_back("sensitivity");
        return o;
    }();
    return with_sensitivity;
}

// A whole number as text: a double would not hold 64 bits.
QJsonValue Number(uint64_t n) {
    return QString::fromStdString(std::to_string(n));
}

// The whole text must be digits that fit 64 bits: "12" is read, while "12x", "-1" and " 12" are
// refused, as is a JSON number. For "12x" n already holds 12 when false comes back, so a caller
// must not use n after a failure.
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

// No experiment has more runs, nor a grid more values of one key.
constexpr int64_t Most_Values = 1000000;

// A varied setting: its values, or for three or more evenly spaced ones their first, step and
// last, so that a grid of a million values takes a few bytes.
QJsonObject Encode_Vary(const TExperiment_Vary& v) {
    QJsonObject x{{"key", QString::fromStdString(v.Key)}};
    const std::vector<int32_t>& values = v.Values;
    // The difference of the first two values is the candidate step, taken in 64 bits because two
    // 32-bit values can lie further apart than 32 bits hold. With fewer than three values it is 0,
    // which selects the plain list.
    const int64_t step = values.size() >= 3 ? int64_t(values[1]) - values[0] : 0;
    // Only rising values are written as a range; falling or equal ones keep the list form, since
    // Decode_Vary refuses a step of 0 or less. For 10, 20, 30 the step is 10 and the loop finds it
    // again between 20 and 30; for 10, 20, 35 it stops at 15.
    bool even = step > 0;
    for (size_t i = 1; even && i < values.size(); ++i)
        even = int64_t(values[i]) - values[i - 1] == step;
    if (even) {
        x["first"] = values.front();
        // Three evenly spaced 32-bit values span at most 4294967295, so the step is at most
        // 2147483647 and Read_Int32 can read it back.
        x["step"] = double(step);
        x["last"] = values.back();
        return x;
    }
    QJsonArray list;
    for (int32_t value : values)
        list.append(value);
    x["values"] = list;
    return x;
}

// Reads what Encode_Vary wrote; false when it is not of its kind.
bool Decode_Vary(const QJsonObject& x, TExperiment_Vary& vary) {
    // The key must be in the settings table, and the table's own spelling is kept rather than the
    // record's text.
    const TSetting_Key* key = Find_Setting_Key(x.value("key").toString().toStdString());
    if (!key) return false;
    vary.Key = key->Key;
    std::string text;
    // The member count tells the two forms apart: key, first, step and last make four, key and
    // values make two. Another count falls into the list branch and is refused there.
    if (x.size() == 4) {
        int32_t first = 0, step = 0, last = 0;
        // The range is checked before it is expanded, so a small record cannot ask for a huge
        // list. The number of values is the quotient plus one: 0, 1, 999999 gives quotient 999999
        // and exactly a million values, which passes, while a last of 1000000 is refused. The step
        // is tested before it divides.
        if (!Read_Int32(x.value("first"), first) || !Read_Int32(x.value("step"), step) ||
            !Read_Int32(x.value("last"), last) || step <= 0 || last < first ||
            (int64_t(last) - first) / step >= Most_Values)
            return false;
        // The counter has 64 bits so that adding the step near the largest 32-bit value goes past
        // last and ends the loop instead of wrapping.
        for (int64_t value = first; value <= last; value += step)
            vary.Values.push_back(int32_t(value));
        // Together with the key this becomes a text such as KEY=10:10:30, where the list form
        // below gives KEY=10,20,35.
        text = std::to_string(first) + ":" + std::to_string(step) + ":" + std::to_string(last);
    } else {
        const QJsonArray values = x.value("values").toArray();
        if (x.size() != 2 || values.isEmpty() || values.size() > Most_Values) return false;
        for (const QJsonValue& value : values) {
            int32_t v = 0;
            if (!Read_Int32(value, v)) return false;
            // The comma depends on Values still being empty for the first value, so the text must
            // be extended before the value is pushed.
            text += (vary.Values.empty() ? "" : ",") + std::to_string(v);
            vary.Values.push_back(v);
        }
    }
    vary.Canonical = vary.Key + "=" + text;
    return true;
}

// A Morris or Saltelli design: its method, size and the ranges of its inputs, the dummy's last.
QJsonObject Encode_Sample(const TExperiment_Options& e) {
    // The ranges keep their order, which Decode_Sample and Rows_Drawn both depend on: the dummy
    // has to be last, and the design's columns must match the ranges one for one.
    QJsonArray ranges;
    for (const TSample_Range& r : e.Sample_Ranges)
        ranges.append(
            QJsonObject{{"key", QString::fromStdString(r.Key)}, {"low", r.Low}, {"high", r.High}});
    QJsonObject x{{"method", QString::fromStdString(e.Sample_Method)}, {"ranges", ranges}};
    // The same field, Sample_Points, is written as "trajectories" for Morris and as "points"
    // otherwise; the levels exist for Morris alone.
    if (e.Sample_Method == "morris") {
        x["trajectories"] = Number(e.Sample_Points);
        x["levels"] = Number(e.Sample_Levels);
    } else {
        x["points"] = Number(e.Sample_Points);
    }
    return x;
}

// Reads what Encode_Sample wrote; false when it is not of its kind.
bool Decode_Sample(const QJsonObject& x, TExperiment_Options& e) {
    // A method other than the two known ones is refused before its members are looked at, because
    // the method decides which members there must be.
    e.Sample_Method = x.value("method").toString().toStdString();
    const bool morris = e.Sample_Method == "morris";
    if (!morris && e.Sample_Method != "sobol") return false;
    // Morris has method, ranges, trajectories and levels, four members; Sobol has method, ranges
    // and points, three. Testing the exact count refuses a stray member, such as levels beside a
    // Sobol design.
    if (x.size() != (morris ? 4 : 3) ||
        !Read_Number(x.value(morris ? "trajectories" : "points"), e.Sample_Points) ||
        e.Sample_Points == 0 || e.Sample_Points > uint64_t(Most_Values))
        return false;
    // Levels must be an even number from 2 to 1000, so 4 passes while 5 and 1002 are refused.
    if (morris && (!Read_Number(x.value("levels"), e.Sample_Levels) || e.Sample_Levels < 2 ||
                   e.Sample_Levels > 1000 || e.Sample_Levels % 2 != 0))
        return false;
    const QJsonArray ranges = x.value("ranges").toArray();
    // Two ranges are the least, one setting and the dummy. A Saltelli design takes two dimensions
    // for each input, hence half of Dimensions as the upper limit; the same limit is applied to
    // Morris.
    if (ranges.size() < 2 || size_t(ranges.size()) > TSaltelli_Design::Dimensions / 2) return false;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const QJsonObject r = ranges[i].toObject();
        const std::string name = r.value("key").toString().toStdString();
        const TSetting_Key* key = Find_Setting_Key(name);
        // A name missing from the settings table is kept as written for now, because the dummy
        // input is compared by name below.
        TSample_Range range{key ? key->Key : name, 0, 0};
        if (r.size() != 3 || !Read_Int32(r.value("low"), range.Low) ||
            !Read_Int32(r.value("high"), range.High) || range.Low >= range.High)
            return false;
        const bool dummy = i + 1 == ranges.size();
        // The last range must equal the dummy's name, low and high exactly, and each range before
        // it must name a known setting. Without this the dummy could stand in another column than
        // the one the drawn rows give it.
        if (dummy ? range != TSample_Range{Dummy_Input, Dummy_Range.first, Dummy_Range.second}
                  : !key)
            return false;
        e.Sample_Ranges.push_back(range);
    }
    return true;
}

// Whether a sensitivity design's rows are the points its method draws from the seed, so that
// its indices are computed from the design they assume.
bool Rows_Drawn(const TSim_Options& o) {
    // Needs a seed, which it dereferences unchecked; Decode_Experiment calls it only after
    // refusing a record without one.
    const TExperiment_Options& e = o.Experiment;
    std::vector<std::string> keys;
    std::vector<TInteger_Range> ranges;
    for (const TSample_Range& r : e.Sample_Ranges) {
        keys.push_back(r.Key);
        ranges.emplace_back(r.Low, r.High);
    }
    // The dummy counts as an input here. With three ranges and 100 points, Sobol has 3 + 2 rows a
    // point and so 500 rows, while Morris has 3 + 1 points a trajectory and so 400.
    const uint64_t per_point = ranges.size() + (e.Sample_Method == "sobol" ? 2 : 1);
    // The design must have a column for each range in the same order, the dummy included, and the
    // dummy must be its one tag. Comparing the row count first means that the points are drawn
    // again only when the record really holds that many rows.
    if (e.Design.Keys != keys || e.Design.Tags != std::vector<std::string>{Dummy_Input} ||
        e.Design.Rows() != e.Sample_Points * per_point)
        return false;
    // Compares the values exactly, so the drawing methods must keep giving the same points for the
    // same seed; a change in them would make stored sensitivity records fail here.
    return e.Design.Values ==
           (e.Sample_Method == "morris"
                ? TMorris_Design::Draw(*o.Seed, e.Sample_Points, e.Sample_Levels, ranges)
                : TSaltelli_Design::Draw(*o.Seed, e.Sample_Points, ranges));
}

// Reads one member of an experiment; false when its value is not of its kind.
bool Read_Member(const std::string& name, const QJsonValue& v, TSim_Options& o) {
    // Members that add to a list, such as vary and design-tags, append to what the options hold,
    // so the options should be fresh. After false they may be partly filled and are to be dropped.
    TExperiment_Options& e = o.Experiment;
    uint64_t n = 0;
    // The comma expression stores the value only once it has been read and then yields true; the
    // members below use the same form.
    if (name == "seed") return Read_Number(v, n) && (o.Seed = n, true);
    if (name == "ticks") return Read_Number(v, o.Ticks);
    if (name == "ini") return v.isString() && (o.Ini_Path = Argument_Bytes(v.toString()), true);
    if (name == "set") {
        // Decoded into a local list so that o.Sets stays as it was when a later pair is bad. The
        // text of that failure is dropped, since the caller words its own, which is why the place
        // passed is empty.
        TSetting_Values sets;
        if (!Decode_Settings(v, "", sets)) return false;
        o.Sets = std::move(sets);
        return true;
    }
    if (name == "vary") {
        if (!v.isArray() || v.toArray().isEmpty()) return false;
        for (const QJsonValue& item : v.toArray()) {
            TExperiment_Vary vary;
            if (!Decode_Vary(item.toObject(), vary)) return false;
            e.Vary.push_back(std::move(vary));
        }
        return true;
    }
    // Fills the design that may already hold the tags, so that the parser can tell tag columns
    // from settings.
    if (name == "design-rows")
        return v.isString() && TDesign_File::Parse_Rows(v.toString().toStdString(), e.Design);
    if (name == "design-tags") {
        // Read before the rows, whose columns they name.
        if (!v.isArray() || v.toArray().isEmpty() || !e.Design.Keys.empty()) return false;
        for (const QJsonValue& tag : v.toArray()) {
            if (!tag.isString() || !Check_Tag_Name(tag.toString().toStdString(), e.Design.Tags))
                return false;
            e.Design.Tags.push_back(tag.toString().toStdString());
        }
        return true;
    }
    if (name == "sample") return v.isObject() && Decode_Sample(v.toObject(), e);
    if (name == "repetitions") return Read_Number(v, n) && n > 0 && (e.Repetitions = n, true);
    // Only true is accepted, because the encoder leaves the member out when the option is off; a
    // stored false is not something it writes.
    if (name == "same-seeds") return v.isBool() && v.toBool() && (e.Same_Seeds = true);
    if (name == "until") {
        // A value that is no object gives an empty one here, which then fails the test for exactly
        // three members.
        const QJsonObject u = v.toObject();
        const std::optional<size_t> metric =
            Find_Metric(u.value("metric").toString().toStdString());
        const std::string op = u.value("op").toString().toStdString();
        const std::string value = u.value("value").toString().toStdString();
        int64_t x = 0;
        // The threshold is signed and kept as text to hold all 64 bits. As in Read_Number, the
        // number must reach the end of the text, so "10%" is refused.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), x);
        static constexpr std::string_view ops[] = {"<", "<=", "=", ">=", ">"};
        if (!metric || u.size() != 3 || ec != std::errc() || end != value.data() + value.size() ||
            value.empty() || std::find(std::begin(ops), std::end(ops), op) == std::end(ops))
            return false;
        e.Until = TExperiment_Until{*metric, op, x};
        return true;
    }
    // Zero means that the option was not given, and the encoder then writes no member, so a stored
    // zero is refused.
    if (name == "every") return Read_Number(v, e.Every) && e.Every > 0;
    // The interval also switches the checks on, since the encoder writes this member only when
    // Check_Invariants is set.
    if (name == "check-every")
        return Read_Number(v, o.Check_Every) && o.Check_Every > 0 && (o.Check_Invariants = true);
    return false;
}
} // namespace

// The options of the plan must have a seed, which is dereferenced here. Optional members are
// written only when set, so that two commands meaning the same experiment give the same object.
QJsonObject Encode_Experiment(const TExperiment_Plan& plan, bool rows_left_out) {
    const TSim_Options& o = plan.Options();
    const TExperiment_Options& e = o.Experiment;
    QJsonObject x{{"seed", Number(*o.Seed)}, {"ticks", Number(o.Ticks)}};
    if (!o.Ini_Path.empty()) x["ini"] = Path(o.Ini_Path);
    if (!o.Sets.empty()) x["set"] = Encode_Settings(o.Sets);
    // A design's rows themselves, so that a changed file or another draw is another experiment.
    if (plan.Is_Grid()) {
        QJsonArray vary;
        for (const TExperiment_Vary& v : e.Vary)
            vary.append(Encode_Vary(v));
        if (!vary.isEmpty()) x["vary"] = vary;
    } else {
        // With rows_left_out the member stays, holding an empty text, so the object still shows
        // that the experiment is a design and not a grid.
        x["design-rows"] =
            rows_left_out ? QString() : QString::fromStdString(TDesign_File::Rows_Text(e.Design));
        if (!e.Design.Tags.empty()) {
            QJsonArray tags;
            for (const std::string& tag : e.Design.Tags)
                tags.append(QString::fromStdString(tag));
            x["design-tags"] = tags;
        }
        if (e.Sensitivity_Design()) x["sample"] = Encode_Sample(e);
    }
    // Worked out from the plan instead of copied from the options: 60 runs over 12 combinations
    // record 5. It is written without condition, and Decode_Record tells an experiment from a
    // single run by its presence.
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
    // In the encoders' order, which reads a design's tags before its rows.
    for (const auto& [name, value] : Members(experiment)) {
        // A false from Read_Member is worded in two ways: a name outside Member_Order is unknown
        // to the program, while a known name has a value of the wrong kind, which the message
        // quotes.
        if (!Read_Member(name, value, options))
            return Refused(where + ": its experiment's " + name + " is " +
                           (std::find(Member_Order().begin(), Member_Order().end(), name) ==
                                    Member_Order().end()
                                ? std::string("no member this program knows")
                                : "not of its kind: '" + Json_Line(value) + "'"));
    }
    // This has to come before Rows_Drawn, which needs the seed.
    if (!options.Seed || !experiment.contains("ticks") || !experiment.contains("repetitions"))
        return Refused(where + ": its experiment lacks its seed, ticks or repetitions");
    const TExperiment_Options& e = options.Experiment;
    // Tags come before rows in the reading order, so only after the loop is it certain that no
    // rows followed them.
    if (!e.Design.Tags.empty() && e.Design.Keys.empty())
        return Refused(where + ": its experiment's design-tags name columns of no design-rows");
    // Only a record with a sample member has a method here; an ordinary design file passes with
    // whatever rows it holds.
    if (!e.Sample_Method.empty() && !Rows_Drawn(options))
        return Refused(where + ": its experiment's design-rows are not the points its sample '" +
                       Json_Line(experiment.value("sample")) + "' draws from its seed");
    return {};
}

QJsonObject Encode_Outputs(const TSim_Options& o) {
    const TExperiment_Options& e = o.Experiment;
    QJsonObject x;
    // The option name of each file serves as its member name, so a file added to Experiment_Files
    // is recorded without a change here.
    for (const TResult_File& f : Experiment_Files())
        if (!f.Path(o).empty()) x[f.Option] = Path(f.Path(o));
    if (e.Stats_Long) x["stats-format"] = "long";
    if (!e.Plot_Metrics.empty()) {
        QJsonArray names;
        for (size_t m : e.Plot_Metrics)
            names.append(QString::fromLatin1(Metrics[m].Name));
        x["plot-metrics"] = names;
    }
    // "sd" is left out like no band at all, so naming it outright gives the same record as not
    // giving the option.
    if (!e.Band.empty() && e.Band != "sd") x["band"] = QString::fromStdString(e.Band);
    if (!e.Plot_Size.empty()) x["plot-size"] = QString::fromStdString(e.Plot_Size);
    // Survival finished. The band is written when it is loglog, the default since it came: a
    // record from before has none and meant plain.
    if (!e.Survival_By.empty()) {
        QJsonArray keys;
        for (const std::string& key : e.Survival_By)
            keys.append(QString::fromStdString(key));
        x["survival-by"] = keys;
    }
    // Written only when one of the two survival files that use a band is asked for. A plain band
    // leaves no member, and Settle_Survival_Band turns that absence back into plain, so the two
    // must change together.
    if ((!e.Survival_Path.empty() || !e.Survival_Times_Path.empty()) && e.Survival_Band != "plain")
        x["survival-band"] = "loglog";
    return x;
}

const std::vector<std::string>& Output_Option_Names() {
    // Decode_Record uses this list to part outputs from what defines the runs. An option written
    // by Encode_Outputs but absent here would be passed to Read_Member and refused.
    static const std::vector<std::string> names = [] {
        // The files, and the options that say how they are written.
        std::vector<std::string> n = {"stats-format", "plot-metrics", "band",
                                      "plot-size",    "survival-by",  "survival-band"};
        for (const TResult_File& f : Experiment_Files())
            n.emplace_back(f.Option);
        return n;
    }();
    return names;
}

namespace {
// The members of a single run: its runs and its outputs.
QJsonObject Encode_Single(const TSim_Options& o) {
    // Unlike an experiment's, this seed may be absent. No repetitions member is written either,
    // which is how Decode_Record recognises a single run.
    QJsonObject x{{"ticks", Number(o.Ticks)}};
    if (o.Seed) x["seed"] = Number(*o.Seed);
    if (!o.Ini_Path.empty()) x["ini"] = Path(o.Ini_Path);
    if (!o.Sets.empty()) x["set"] = Encode_Settings(o.Sets);
    // One run is left out as the plain case; the reader accepts a stored 1 all the same.
    if (o.Runs > 1) x["runs"] = Number(o.Runs);
    if (o.Until)
        x["until"] = QJsonObject{{"metric", QString::fromLatin1(Metrics[o.Until->Metric].Name)},
                                 {"op", QString::fromStdString(o.Until->Op)},
                                 {"value", QString::fromStdString(std::to_string(o.Until->Value))}};
    if (o.Check_Invariants) x["check-every"] = Number(o.Check_Every);
    if (o.No_Draw) x["no-draw"] = true;
    for (const auto& [name, path] :
         {std::pair{"trace", &o.Trace_Path}, std::pair{"csv", &o.Csv_Path},
          std::pair{"png", &o.Png_Path}, std::pair{"plot", &o.Plot_Path},
          std::pair{"video", &o.Video_Path}, std::pair{"summary", &o.Summary_Path}})
        if (!path->empty()) x[name] = Path(*path);
    // The interval and the scale mean nothing without a video, so they are written only beside its
    // path.
    if (!o.Video_Path.empty()) {
        x["video-every"] = Number(o.Video_Every);
        // Seventeen significant digits are enough to bring a double back unchanged.
        x["video-scale"] = QString::fromStdString(General_Text(o.Video_Scale, 17));
    }
    return x;
}

// Reads a member of a record's outputs, or of a single run, or a merge's parts; false when name
// is none of them or its value is not of its kind.
bool Read_Record_Member(const std::string& name, const QJsonValue& v, TSim_Options& o) {
    // Knows nothing of which kind of record it reads: it would take a video for an experiment or a
    // shard for a merge. Decode_Record refuses such mixtures.
    TExperiment_Options& e = o.Experiment;
    // An empty path is refused, since the encoders leave out a file that was not asked for. The
    // bytes are restored by Argument_Bytes, the counterpart of the Argument_Text used in Path.
    const auto path = [&](std::string& into) {
        return v.isString() && !v.toString().isEmpty() &&
               (into = Argument_Bytes(v.toString()), true);
    };
    if (name == "table") return path(e.Table_Path);
    if (name == "summary") return path(o.Summary_Path);
    if (name == "stats") return path(e.Stats_Path);
    if (name == "plot") return path(o.Plot_Path);
    if (name == "survival") return path(e.Survival_Path);
    if (name == "sensitivity") return path(e.Sensitivity_Path);
    if (name == "trace") return path(o.Trace_Path);
    if (name == "csv") return path(o.Csv_Path);
    if (name == "png") return path(o.Png_Path);
    if (name == "video") return path(o.Video_Path);
    if (name == "stats-format") return v.toString() == "long" && (e.Stats_Long = true);
    if (name == "plot-metrics") {
        // A value that is no array yields an empty one, so the loop does nothing and the test for
        // emptiness after it refuses the member. The survival-by and merge members work the same
        // way.
        for (const QJsonValue& m : v.toArray()) {
            const std::optional<size_t> metric = Find_Metric(m.toString().toStdString());
            if (!metric) return false;
            e.Plot_Metrics.push_back(*metric);
        }
        return !e.Plot_Metrics.empty();
    }
    if (name == "band") {
        e.Band = v.toString().toStdString();
        return e.Band == "ci" || e.Band == "minmax" || e.Band == "sd";
    }
    if (name == "plot-size") {
        e.Plot_Size = v.toString().toStdString();
        // Keeps the text for writing the record again and also fills the width, height and scale
        // derived from it.
        return Parse_Plot_Size(e.Plot_Size, e.Plot_Width, e.Plot_Height, e.Plot_Scale);
    }
    // Survival finished.
    if (name == "survival-tests") return path(e.Survival_Tests_Path);
    if (name == "survival-times") return path(e.Survival_Times_Path);
    if (name == "survival-by") {
        for (const QJsonValue& k : v.toArray()) {
            const TSetting_Key* key = Find_Setting_Key(k.toString().toStdString());
            // A key given twice is refused; the comparison uses the table's spelling, as that is
            // what the list holds.
            if (!key || std::find(e.Survival_By.begin(), e.Survival_By.end(), key->Key) !=
                            e.Survival_By.end())
                return false;
            e.Survival_By.push_back(key->Key);
        }
        return !e.Survival_By.empty();
    }
    if (name == "survival-band") {
        e.Survival_Band = v.toString().toStdString();
        return e.Survival_Band == "plain" || e.Survival_Band == "loglog";
    }
    if (name == "shard") {
        // The form is INDEX/COUNT, counted from 1: "2/5" is the second of five. "0/5" and "6/5"
        // are refused, "1/0" because 1 exceeds 0, and "1/2/3" because "2/3" is no number. The
        // halves are wrapped as JSON text so that Read_Number can apply its strict reading.
        const std::string text = v.toString().toStdString();
        const size_t slash = text.find('/');
        uint64_t index = 0, count = 0;
        if (slash == std::string::npos ||
            !Read_Number(QString::fromStdString(text.substr(0, slash)), index) ||
            !Read_Number(QString::fromStdString(text.substr(slash + 1)), count) || index == 0 ||
            index > count)
            return false;
        e.Shard_Index = index;
        e.Shard_Count = count;
        return e.Shard_Given = true;
    }
    if (name == "merge") {
        for (const QJsonValue& part : v.toArray()) {
            std::string p;
            // Assigns the part's path and tests it for emptiness in one step; an empty path
            // refuses the whole merge.
            if (!part.isString() || (p = Argument_Bytes(part.toString())).empty()) return false;
            e.Merge_Parts.push_back(p);
        }
        return (e.Merge = !e.Merge_Parts.empty());
    }
    if (name == "runs") return Read_Number(v, o.Runs) && o.Runs > 0;
    if (name == "no-draw") return v.isBool() && v.toBool() && (o.No_Draw = true);
    if (name == "video-every") return Read_Number(v, o.Video_Every) && o.Video_Every > 0;
    if (name == "video-scale")
        return v.isString() && Parse_Decimal(v.toString().toStdString(), o.Video_Scale) &&
               o.Video_Scale >= 0.1 && o.Video_Scale <= 4;
    return false;
}
} // namespace

QJsonObject Encode_Record(const TSim_Options& o, bool rows_left_out) {
    const TExperiment_Options& e = o.Experiment;
    // The order of the cases matters: a run that is no experiment has its own shape, and a merge
    // must not reach the plan, since its record names only parts and outputs.
    if (!e.Active()) return Encode_Single(o);
    QJsonObject x = e.Merge ? QJsonObject() : Encode_Experiment(TExperiment_Plan(o), rows_left_out);
    if (e.Merge) {
        QJsonArray parts;
        for (const std::string& part : e.Merge_Parts)
            parts.append(Path(part));
        x["merge"] = parts;
    }
    if (e.Shard_Given)
        x["shard"] = QString::fromStdString(std::to_string(e.Shard_Index) + "/" +
                                            std::to_string(e.Shard_Count));
    // The outputs go into the same flat object as the runs, without a nested member, so
    // Decode_Record has to sort them apart by name.
    const QJsonObject outputs = Encode_Outputs(o);
    for (auto it = outputs.begin(); it != outputs.end(); ++it)
        x[it.key()] = it.value();
    return x;
}

namespace {
// A record with survival curves and no band is from before the band's default became loglog.
void Settle_Survival_Band(const QJsonObject& record, TSim_Options& options) {
    // Must run after the outputs have been read, because it looks at the survival paths they set.
    TExperiment_Options& e = options.Experiment;
    if (!record.contains("survival-band") &&
        (!e.Survival_Path.empty() || !e.Survival_Times_Path.empty()))
        e.Survival_Band = "plain";
}
} // namespace

TResult Decode_Record(const QJsonObject& record, const std::string& where, TSim_Options& options) {
    // Drops whatever the caller's options held, so that nothing outside the record shows up in the
    // result and the appending readers start from empty lists.
    options = TSim_Options();
    // Tested first because a merge has no repetitions and would otherwise be taken for a single
    // run.
    if (record.contains("merge")) {
        // A merge runs nothing: only its parts and outputs.
        for (auto it = record.begin(); it != record.end(); ++it)
            if (!Read_Record_Member(it.key().toStdString(), it.value(), options) ||
                (it.key() != "merge" &&
                 std::find(Output_Option_Names().begin(), Output_Option_Names().end(),
                           it.key().toStdString()) == Output_Option_Names().end()))
                return Refused(where + ": its merge's " + it.key().toStdString() +
                               " is not of its kind: '" + Json_Line(it.value()) + "'");
        Settle_Survival_Band(record, options);
        return {};
    }
    // An experiment always records its repetitions; a single run never does.
    const bool experiment = record.contains("repetitions");
    // Collects what is no output; the decoder it is handed to also refuses the names nobody knows.
    QJsonObject runs;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string name = it.key().toStdString();
        auto names_a_file_of = [&](std::span<const TResult_File> files) {
            return std::ranges::any_of(files,
                                       [&](const TResult_File& f) { return name == f.Option; });
        };
        const bool single_file = names_a_file_of(Single_Run_Files());
        const bool single_option =
            name == "runs" || name == "no-draw" || name == "video-every" || name == "video-scale";
        // A file option that both kinds of run offer is not counted as belonging to the single run
        // only, so an experiment may have it too.
        const bool single_only =
            single_option || (single_file && !names_a_file_of(Experiment_Files()));
        const bool output = std::find(Output_Option_Names().begin(), Output_Option_Names().end(),
                                      name) != Output_Option_Names().end();
        if (experiment && single_only)
            return Refused(where + ": an experiment's record has a single run's " + name);
        // What counts as an output depends on the kind of record. In a single run's record, a file
        // only experiments write, or a shard, is therefore left among the runs, where Read_Member
        // does not know it and refuses it.
        const bool outputs_member =
            experiment ? output || name == "shard" : single_option || single_file;
        if (outputs_member) {
            if (!Read_Record_Member(name, it.value(), options))
                return Refused(where + ": its " + name + " is not of its kind: '" +
                               Json_Line(it.value()) + "'");
            continue;
        }
        runs[it.key()] = it.value();
    }
    if (experiment) {
        Settle_Survival_Band(record, options);
        return Decode_Experiment(runs, where, options);
    }
    // A single run's seed may be left out: it ran on the real clock.
    const bool seeded = runs.contains("seed");
    for (auto it = runs.begin(); it != runs.end(); ++it) {
        const std::string name = it.key().toStdString();
        // Read_Member would accept these members, but they belong to experiments, so they are
        // named here before it is asked. Repetitions need no mention: a record that has them never
        // gets this far.
        if (name == "every" || name == "vary" || name == "design-rows" || name == "same-seeds" ||
            name == "design-tags" || name == "sample" || !Read_Member(name, it.value(), options))
            return Refused(where + ": its run's " + name + " is not of its kind: '" +
                           Json_Line(it.value()) + "'");
    }
    if (!seeded) options.Seed.reset();
    // A single run's --until ends that run.
    options.Until = std::move(options.Experiment.Until);
    // Moving from an optional leaves it engaged, so without this reset the options would still
    // carry an experiment's until.
    options.Experiment.Until.reset();
    return {};
}

// An array of pairs keeps the order of the settings and a key given more than once; a JSON object
// would sort the keys and hold each one once.
QJsonArray Encode_Settings(const TSetting_Values& settings) {
    QJsonArray array;
    for (const auto& [key, value] : settings)
        array.append(QJsonArray{QString::fromStdString(key), value});
    return array;
}

// Appends to out, and pairs read before a bad one stay there, so a caller that needs all or
// nothing passes a list of its own, as Read_Member does.
TResult Decode_Settings(const QJsonValue& settings, const std::string& where,
                        TSetting_Values& out) {
    // Made before the loop so that both refusals quote the whole value and not just the bad pair.
    const TResult bad = Refused(where + ": its settings are not [[KEY, VALUE], ...]: '" +
                                Json_Line(settings) + "'");
    if (!settings.isArray()) return bad;
    for (const QJsonValue& item : settings.toArray()) {
        const QJsonArray pair = item.toArray();
        // Looking up the pair before its size is tested does no harm: at() gives an undefined
        // value beyond the end, and an item that is no array gives an empty one.
        const TSetting_Key* key = Find_Setting_Key(pair.at(0).toString().toStdString());
        int32_t value = 0;
        if (pair.size() != 2 || !key || !Read_Int32(pair.at(1), value)) return bad;
        out.emplace_back(key->Key, value);
    }
    return {};
}

// The compact form has no line breaks, so the result fits in a message or on one line of a file.
std::string Json_Line(const QJsonValue& value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    // A lone value as the element of an array, without its brackets.
    const std::string line =
        QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
    // For 5 the document is "[5]", and dropping the first and last characters leaves "5"; a text
    // keeps its quotation marks.
    return line.substr(1, line.size() - 2);
}

// Takes an object or an array, the two things a JSON document can be. On failure value is left as
// it was, and the message names the byte where parsing stopped.
TResult Parse_Json_Line(const std::string& line, const std::string& where, QJsonValue& value) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (document.isNull())
        return Refused(where + " is damaged: " + error.errorString().toStdString() + " at byte " +
                       std::to_string(error.offset));
    value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    return {};
}

// A JSON object iterates in the order of its keys, so the known names are picked out in
// Member_Order instead. Decoding and First_Difference both depend on this.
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

// Compares the lists position by position, so both should come from Members. If ours has seed and
// ticks and theirs has the same and also every 10, the third position reads "this command has
// nothing where ... has '--every 10'". Equal lists give an empty text.
std::string First_Difference(const std::vector<std::pair<std::string, QJsonValue>>& ours,
                             const std::vector<std::pair<std::string, QJsonValue>>& theirs,
                             const std::string& whose) {
    // Words a member as the option that would be typed: a text without JSON quotation marks, and a
    // true flag as its bare name, such as '--same-seeds'.
    const auto text = [](const std::pair<std::string, QJsonValue>& m) {
        const std::string value = m.second.isString() ? Argument_Bytes(m.second.toString())
                                  : m.second.isBool() ? std::string()
                                                      : Json_Line(m.second);
        return "'--" + m.first + (value.empty() ? "" : " " + value) + "'";
    };
    for (size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
        // The word nothing stands without quotation marks, so it cannot equal the text of a
        // member, and a list that ends early always counts as different.
        const std::string x = i < ours.size() ? text(ours[i]) : "nothing";
        const std::string y = i < theirs.size() ? text(theirs[i]) : "nothing";
        if (x != y) return "this command has " + x + " where " + whose + " has " + y;
    }
    return "";
}
