/*
 * Turns the words of the command line into TSim_Options and refuses, with one line, what does not
 * go together. One table of options drives Qt's parser, the list in --help, the reading of each
 * value and the check of which modes an option fits. Parse_Sim_Options reads the values in the
 * order given and records each in Given; the mode and the checks that follow rely on that record.
 * Apply_Option reads a single named option through the same table, and Sim_Answer makes the text
 * for the options that only print something.
 */
#include "sim/cli/sim_options.h"

#include <QCommandLineParser>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "host_qt/command_line.h"
#include "sim/cli/sim_option.h"
#include "sim/experiment/decimal_text.h"
#include "sim/experiment/finished_table.h"
#include "sim/run/metrics.h"
#include "world/ini_file.h"
#include "world/settings_keys.h"

// Written by hand, unlike the option list below it in --help, which comes from the table: a new
// option has to be added here as well to appear in the usage.
const char* Sim_Usage() {
    return "usage: velbor-sim [--ticks N] [--seed S] [--ini PATH] [--set KEY=VALUE]... "
           "[--trace PATH|-] [--no-draw] [--csv PATH] [--png PATH] [--plot PATH] "
           "[--video FILE.gif|FILE.mp4 [--video-every N] [--video-scale 0.1..4]] [--runs K "
           "--summary PATH] [--check-invariants [--check-every N]]\n"
           "       velbor-sim --seed S [--ticks N] [--set KEY=VALUE]... [--vary KEY=V1,V2,...|"
           "KEY=FIRST:STEP:LAST]... [--repetitions R | --runs K] [--until METRIC<OP>INT] "
           "[--every N] [--jobs J] [--table PATH] [--summary PATH] [--stats PATH] [--plot PATH] "
           "[--resume] [--shard I/N] [--same-seeds] [--design FILE.csv [--design-tags KEY,...] | "
           "--sample lhs:N|morris:R[:LEVELS]|sobol:N --vary KEY=LOW..HIGH... [--sensitivity "
           "PATH]]\n"
           "       velbor-sim --merge PARTS... [--table PATH] [--summary PATH] [--stats PATH] "
           "[--plot PATH]";
}

namespace {
using TRead = TOption_Reader;

// An option of one name; a flag (no value_name) reads as setting itself and succeeding.
TSim_Option With(const char* name, const char* value_name, const char* text, unsigned modes,
                 bool (*read)(TRead&, TSim_Options&)) {
    return {{name}, value_name, text, read, TOption_Reader::TWording::Names_Option, modes};
}

} // namespace

// Builds a new table on each call, so pointers into it last only as long as the caller's copy. The
// order is the one --help shows: the run's options, the experiment's, then those that only print
// an answer. The last name of an entry is its key in Given and in Find_Option.
std::vector<TSim_Option> Sim_Option_Table() {
    std::vector<TSim_Option> table = {
        With("ticks", "N", "ticks of each run (default 1000)", Mode_Runs,
             [](TRead& read, TSim_Options& o) { return read.Number(o.Ticks, false); }),
        With("seed", "S", "seed of the reseed clock; run k of several uses S + k - 1", Mode_Runs,
             [](TRead& read, TSim_Options& o) {
                 // Read into a local first, so that Seed stays empty unless a valid number was
                 // given; Check_Together tells a missing seed by that.
                 uint64_t s = 0;
                 if (!read.Number(s, false)) return false;
                 o.Seed = s;
                 return true;
             }),
        With("ini", "PATH", "settings file to read (default: none, the built-in defaults)",
             Mode_Runs | Mode_Rerun,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Ini_Path); }),
        With("set", "KEY=VALUE", "a setting for this run, after --ini (repeatable)", Mode_Runs,
             [](TRead& read, TSim_Options& o) {
                 std::string kv;
                 if (!read.Value(kv)) return false;
                 const TSetting_Key* k = nullptr;
                 int32_t v = 0;
                 if (const TResult parsed = Parse_Setting(kv, k, v); !parsed)
                     return read.Refuse(parsed.Message());
                 // A key given twice is kept twice, in order: --set A=1 --set A=2 leaves both
                 // pairs, and Setting_Notes goes by the last.
                 o.Sets.emplace_back(k->Key, v);
                 return true;
             }),
        With("trace", "PATH|-", "writes every ant's state each tick", Mode_Single | Mode_Rerun,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Trace_Path); }),
        With("no-draw", nullptr, "runs without drawing the field", Mode_Single | Mode_Rerun,
             [](TRead&, TSim_Options& o) { return o.No_Draw = true; }),
        With("csv", "PATH|-", "writes the colony's figures each tick", Mode_Single | Mode_Rerun,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Csv_Path); }),
        With("png", "PATH", "writes a picture of the field at the last tick",
             Mode_Single | Mode_Rerun,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Png_Path); }),
        With("plot", "PATH", "writes a chart of the run (or of the experiment)", Mode_Any,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Plot_Path); }),
        With("video", "FILE.gif|FILE.mp4", "writes an animation of the field through ffmpeg",
             Mode_Single | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 if (!read.Path(o.Video_Path)) return false;
                 // The endings are compared with case, so FILE.GIF is refused.
                 if (!o.Video_Path.ends_with(".gif") && !o.Video_Path.ends_with(".mp4"))
                     return read.Refuse("option --video writes FILE.gif or FILE.mp4, not '" +
                                        o.Video_Path + "'");
                 return true;
             }),
        With("video-every", "N", "one animation frame every N ticks (default 2)",
             Mode_Single | Mode_Rerun,
             [](TRead& read, TSim_Options& o) { return read.Number(o.Video_Every, true); }),
        With("video-scale", "F", "scales the animation's frames by F, from 0.1 to 4 (default 1)",
             Mode_Single | Mode_Rerun,
             [](TRead& read, TSim_Options& o) {
                 std::string v;
                 if (!read.Value(v)) return false;
                 // The range is tested as a negated "inside", so that a NaN, for which both
                 // comparisons are false, would be refused as well.
                 if (!Parse_Decimal(v, o.Video_Scale) ||
                     !(o.Video_Scale >= 0.1 && o.Video_Scale <= 4))
                     return read.Refuse("option --video-scale takes a number from 0.1 to 4, not '" +
                                        v + "'");
                 return true;
             }),
        With("runs", "K", "K runs with seeds S, S+1, ... (needs --seed and --summary)", Mode_Runs,
             [](TRead& read, TSim_Options& o) { return read.Number(o.Runs, true); }),
        With("summary", "PATH|-", "writes one row per run", Mode_Any,
             [](TRead& read, TSim_Options& o) { return read.Path(o.Summary_Path); }),
        With("check-invariants", nullptr, "checks the world's invariants while running", Mode_Runs,
             [](TRead&, TSim_Options& o) { return o.Check_Invariants = true; }),
        With("check-every", "N", "checks the invariants every N ticks (default 1000)", Mode_Runs,
             [](TRead& read, TSim_Options& o) { return read.Number(o.Check_Every, true); }),
        With("quiet", nullptr, "shows no progress line (on a terminal or, every 10 s, in a log)",
             Mode_Any, [](TRead&, TSim_Options& o) { return o.Quiet = true; }),
        With("experiment", "FILE.json",
             "runs again what a .meta.json (or {\"options\": {...}} by hand) describes; "
             "beside it only outputs (a file replaces all its files), --jobs, --shard, "
             "--resume, --quiet, --ini",
             Mode_Rerun, [](TRead& read, TSim_Options& o) { return read.Path(o.Experiment_File); }),
    };
    for (TSim_Option& option : Experiment_Option_Table())
        table.push_back(std::move(option));
    const std::vector<TSim_Option> answers = {
        With("list-keys", nullptr, "prints the settings keys, one a line", Mode_Any,
             [](TRead&, TSim_Options& o) { return o.List_Keys = true; }),
        With("list-metrics", nullptr, "prints the metrics of --until and the tables, one a line",
             Mode_Any, [](TRead&, TSim_Options& o) { return o.List_Metrics = true; }),
        With("list-settings", nullptr,
             "prints each settings key: default, the range for studies (the Settings "
             "dialog's), the range a run accepts (the world's), the dialog's label, meaning",
             Mode_Any, [](TRead&, TSim_Options& o) { return o.List_Settings = true; }),
        {{"h", "help"},
         nullptr,
         "prints this help",
         [](TRead&, TSim_Options& o) { return o.Help = true; }},
        With("version", nullptr, "prints the version", Mode_Any,
             [](TRead&, TSim_Options& o) { return o.Version = true; }),
    };
    table.insert(table.end(), answers.begin(), answers.end());
    return table;
}

namespace {

// The value name decides how Qt reads an option: with one, the next word is taken as its value;
// without one, it is a flag. The texts are converted as Latin-1, so the table's descriptions must
// keep to that character set.
QList<QCommandLineOption> Qt_Options(const std::vector<TSim_Option>& table) {
    QList<QCommandLineOption> list;
    for (const TSim_Option& option : table)
        list << (option.Value_Name
                     ? QCommandLineOption(option.Names, QString::fromLatin1(option.Description),
                                          QString::fromLatin1(option.Value_Name))
                     : QCommandLineOption(option.Names, QString::fromLatin1(option.Description)));
    return list;
}

// The words for Qt's parser, with --until's three-word form METRIC OP INT as one value.
QStringList Parser_Words(const std::vector<std::string>& given) {
    // Qt's parser takes the first word for the program's name and skips it; without this word the
    // first real argument would be lost.
    QStringList words{QStringLiteral("velbor-sim")};
    for (size_t i = 0; i < given.size(); ++i) {
        std::string g = given[i];
        // Joined only when the word after --until holds no operator, the next one starts with an
        // operator and the third is no option. So --until M "<=" 50 becomes the one value M<=50,
        // while a value already written as M<=50 is left alone. Without the joining, the parser
        // would take M as the value and the other two as stray words.
        if (i > 0 && given[i - 1] == "--until" && i + 2 < given.size() &&
            g.find_first_of("<>=!") == std::string::npos &&
            given[i + 1].find_first_of("<>=!") == 0 && given[i + 2].rfind("--", 0) != 0) {
            g += given[i + 1] + given[i + 2];
            // Skips the two words just joined; the loop's own step then moves past the metric.
            i += 2;
        }
        // Bytes kept: a file name need not be UTF-8.
        words << Argument_Text(g);
    }
    return words;
}

// How an option was given, for the record of the results.
TGiven_Option Given_Option(const TSim_Option& option, const std::string& value) {
    // The third field marks a flag. The last one is true when the value name contains "KEY=" or
    // "...", as in --set's KEY=VALUE, so the wording of a value name in the table matters beyond
    // --help.
    const std::string value_name = option.Value_Name ? option.Value_Name : "";
    return {option.Names.constLast().toStdString(), value, !option.Value_Name,
            value_name.find("KEY=") != std::string::npos ||
                value_name.find("...") != std::string::npos};
}

// --until makes an experiment of a command line only when nothing else decides: beside a
// single run's outputs, or alone, it ends that one run.
void Settle_Until(TSim_Options& out) {
    if (!out.Experiment.Until) return;
    // Active is asked of a copy without the condition, so that the answer depends on the other
    // options alone.
    TExperiment_Options others = out.Experiment;
    others.Until.reset();
    const bool single_outputs = !out.Trace_Path.empty() || !out.Csv_Path.empty() ||
                                !out.Png_Path.empty() || !out.Video_Path.empty();
    const bool no_outputs = out.Summary_Path.empty() && out.Plot_Path.empty();
    // With --csv, or with no output at all, the condition moves to the single run. With only
    // --summary or --plot it stays with the experiment, since neither says which of the two is
    // meant; --csv and --summary together count as a single run.
    if (others.Active() || out.Runs > 1 || !(single_outputs || no_outputs)) return;
    out.Until = std::move(out.Experiment.Until);
    out.Experiment.Until.reset();
}

// The modes of a mask by name, in the order of their bits, "a single run or an experiment".
std::string Mode_Names(unsigned modes) {
    std::vector<std::string> names;
    // Stops before Mode_Rerun, so that mode is left out of the list. For Mode_Runs the text is "a
    // single run, an experiment, a shard of an experiment or a resumed experiment".
    for (unsigned bit = 1; bit < Mode_Rerun; bit <<= 1)
        if (modes & bit) names.push_back(Mode_Name(TSim_Mode(bit)));
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// The option of the table with this long name.
const TSim_Option* Find_Option(const std::vector<TSim_Option>& table, const std::string& name) {
    // Compares the last name only, so "help" is found and "h" is not. The pointer refers into
    // table, which must outlive it; null means there is no such option.
    for (const TSim_Option& option : table)
        if (option.Names.constLast().toStdString() == name) return &option;
    return nullptr;
}

// What no single option can check: the options against one another.
TResult Check_Together(const TSim_Options& out, bool check_every, bool video_options) {
    // The first conflict found is the one reported. The two flags say whether the options were
    // given at all, which their values cannot show because they have defaults.
    const auto refused = [](std::string message) {
        return TResult::Fail(TFailure_Kind::Usage, std::move(message));
    };
    if (check_every && !out.Check_Invariants)
        return refused("option --check-every needs --check-invariants");
    if (video_options && out.Video_Path.empty())
        return refused("options --video-every and --video-scale need --video");
    if (!out.Video_Path.empty() && (out.Experiment.Active() || out.Runs > 1))
        return refused("option --video records a single run");
    // With the default of one frame every 2 ticks, --ticks 1 would give an animation without a
    // frame.
    if (!out.Video_Path.empty() && out.Ticks < out.Video_Every)
        return refused("option --video: " + std::to_string(out.Ticks) +
                       " ticks hold no frame every " + std::to_string(out.Video_Every) + " ticks");
    if (TResult report = Check_Report_Options(out); !report) return report;
    // An experiment has its own checks and leaves here; the ones below are for single runs and
    // --runs.
    if (out.Experiment.Active()) return Check_Experiment_Options(out);
    if (out.Runs > 1 && !out.Seed)
        return refused("option --runs needs --seed S (run k uses seed S + k)");
    if (out.Runs > 1 && out.Summary_Path.empty())
        return refused("option --runs needs --summary PATH");
    // Compared by subtraction because seed + runs - 1 could itself wrap. With the seed
    // 18446744073709551615, one run passes (0 > 0 is false) and two are refused (1 > 0). Runs must
    // be at least 1, which --runs sees to.
    if (out.Seed && out.Runs - 1 > UINT64_MAX - *out.Seed)
        return refused("seeds " + std::to_string(*out.Seed) + " to " + std::to_string(*out.Seed) +
                       " + " + std::to_string(out.Runs - 1) + " would pass 18446744073709551615");
    return {};
}
} // namespace

std::string Sim_Help() {
    const std::string table = Setting_Table_Text();
    std::string settings;
    // Indents the table line by line, each piece taking its newline along. The text must end in a
    // newline: otherwise find gives npos, and npos + 1 would set from back to 0.
    for (size_t from = 0, end; from < table.size(); from = end + 1) {
        end = table.find('\n', from);
        settings += "  " + table.substr(from, end - from + 1);
    }
    return Command_Line_Help(QString::fromLatin1(Sim_Usage()), Qt_Options(Sim_Option_Table()))
               .toStdString() +
           "\nSettings (the keys of --set, --vary, --design and the settings file; a value "
           "outside the world's range runs as its nearest end):\n" +
           settings;
}

// Help comes before the version, and either one leaves out the lists. The lists add up in a fixed
// order, whatever the order on the command line; the text is empty when none of these options was
// given.
std::string Sim_Answer(const TSim_Options& options) {
    if (options.Help) return Sim_Help();
    if (options.Version) return std::string(Version_Text) + '\n' + Arithmetic_Text + '\n';
    std::string text;
    if (options.List_Keys) text += Setting_Key_Lines();
    if (options.List_Metrics) text += Metric_Names("\n") + '\n';
    if (options.List_Settings) text += Setting_Table_Text();
    return text;
}

// Splits the words with Qt's parser, reads each value through its table entry, then checks the
// command as a whole. Values are written straight into out, so after a refusal it is partly filled
// and should not be used. With --experiment it stops after the mode check, leaving the design and
// the joint checks to be done once the record's options are in.
TResult Parse_Sim_Options(const std::vector<std::string>& given, TSim_Options& out) {
    const auto refused = [](std::string message) {
        return TResult::Fail(TFailure_Kind::Usage, std::move(message));
    };
    const std::vector<TSim_Option> table = Sim_Option_Table();
    QCommandLineParser parser;
    // Makes -ticks mean --ticks; by default Qt would read it as a bundle of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(Qt_Options(table));
    // parse, unlike process, returns on an error instead of ending the program, so the refusal can
    // go the same way as the others; simplified keeps it to one line.
    if (!parser.parse(Parser_Words(given)))
        return refused(parser.errorText().simplified().toStdString());
    // Words after the options are the parts of --merge, and nothing else.
    std::vector<std::string> rest;
    for (const QString& word : parser.positionalArguments())
        rest.push_back(Argument_Bytes(word));
    // Checked before any value is read, so a stray word is reported ahead of a bad value.
    if (!rest.empty() && !parser.isSet(QStringLiteral("merge")))
        return refused("unexpected argument '" + rest.front() + "'");

    // Each option in the order given, its values in turn, so a value is checked as written.
    std::map<QString, qsizetype> taken;
    for (const QString& given_name : parser.optionNames()) {
        // Always finds an entry, since the parser was built from this same table and has already
        // refused unknown names. A short name such as h leads to the entry whose last name is
        // help.
        const auto option = std::find_if(table.begin(), table.end(), [&](const TSim_Option& o) {
            return o.Names.contains(given_name);
        });
        const QString name = option->Names.constLast();
        // optionNames repeats a name for each time it was given, while values returns all its
        // values at once, so taken counts how many were used. For --set A=1 --seed 3 --set B=2 the
        // second set finds taken at 1 and gets B=2.
        const std::string value =
            option->Value_Name ? Argument_Bytes(parser.values(name).value(taken[name]++)) : "";
        TOption_Reader read(name.toStdString(), value, option->Wording);
        if (!option->Read(read, out)) return read.Failure();
        out.Given.push_back(Given_Option(*option, value));
        // The first part is the value of --merge itself; the remaining words follow it here, each
        // recorded as though it had a --merge of its own.
        if (name == QLatin1String("merge") && !rest.empty()) {
            for (const std::string& part : rest) {
                // After a bare "--" Qt passes on even words with dashes as plain arguments, so
                // they have to be caught here.
                if (part.rfind("--", 0) == 0) return refused("unknown option '" + part + "'");
                out.Experiment.Merge_Parts.push_back(part);
                out.Given.push_back(Given_Option(*option, part));
            }
            // Emptied so that a second --merge does not add the same parts again.
            rest.clear();
        }
    }
    out.Arguments = given;
    // With --experiment the whole command is checked once the file's options are added.
    if (!out.Experiment_File.empty()) return Check_Option_Modes(out.Given, Mode_Rerun, out);
    // The order matters: Settle_Until may turn an experiment back into a single run, so it comes
    // before Mode_Of. The modes are checked before Complete_Design, so that a misplaced option is
    // refused before a design is read or drawn, and the joint checks come last, when the design is
    // filled in.
    Settle_Until(out);
    if (TResult modes = Check_Option_Modes(out.Given, Mode_Of(out), out); !modes) return modes;
    if (TResult completed = Complete_Design(out); !completed) return completed;
    return Check_Sim_Options(out);
}

// Finds out from Given which options were written, so Given must be complete before the call.
// Apply_Option does not add to it; a caller that builds the options that way has to record them
// itself.
TResult Check_Sim_Options(const TSim_Options& options) {
    bool check_every = false, video_options = false;
    for (const TGiven_Option& g : options.Given) {
        check_every |= g.Name == "check-every";
        video_options |= g.Name == "video-every" || g.Name == "video-scale";
    }
    return Check_Together(options, check_every, video_options);
}

// Reads one value into options under the rules of the command line, but leaves Given as it is and
// checks neither the mode nor the other options. The name must be the long one, without dashes; a
// flag's value is ignored.
TResult Apply_Option(TSim_Options& options, const TGiven_Option& given) {
    const std::vector<TSim_Option> table = Sim_Option_Table();
    const TSim_Option* option = Find_Option(table, given.Name);
    if (!option)
        return TResult::Fail(TFailure_Kind::Usage, "unknown option '--" + given.Name + "'");
    TOption_Reader read(given.Name, given.Value, option->Wording);
    if (!option->Read(read, options)) return read.Failure();
    return {};
}

std::string Mode_Name(TSim_Mode mode) {
    switch (mode) {
    case Mode_Single:
        return "a single run";
    case Mode_Experiment:
        return "an experiment";
    case Mode_Shard:
        return "a shard of an experiment";
    case Mode_Resume:
        return "a resumed experiment";
    case Mode_Merge_Parts:
        return "a merge of shards";
    case Mode_Merge_Table:
        return "a merge of a finished table";
    case Mode_Rerun:
        return "a run of a record (--experiment)";
    }
    return "?";
}

// The first match wins, so the order sets the precedence: a record, then a merge, then --resume,
// then --shard. A resumed shard thus counts as Mode_Resume, and one finished table among the parts
// is enough for Mode_Merge_Table. Settle_Until must have run, or a lone --until would still count
// as an experiment.
TSim_Mode Mode_Of(const TSim_Options& o) {
    const TExperiment_Options& e = o.Experiment;
    if (!o.Experiment_File.empty()) return Mode_Rerun;
    if (e.Merge)
        return std::any_of(e.Merge_Parts.begin(), e.Merge_Parts.end(),
                           TFinished_Table::Is_Finished_Table)
                   ? Mode_Merge_Table
                   : Mode_Merge_Parts;
    if (e.Resume) return Mode_Resume;
    if (e.Shard_Given) return Mode_Shard;
    return e.Active() ? Mode_Experiment : Mode_Single;
}

// Checks the options in given, but looks for the one to blame in o.Given, the whole command line.
// The first option that does not fit mode ends the check.
TResult Check_Option_Modes(const std::vector<TGiven_Option>& given, TSim_Mode mode,
                           const TSim_Options& o) {
    const std::vector<TSim_Option> table = Sim_Option_Table();
    // In an experiment, the first option that made it one.
    std::string maker;
    for (const TGiven_Option& g : o.Given) {
        const TSim_Option* option = Find_Option(table, g.Name);
        if (maker.empty() && option && !(option->Modes & Mode_Single)) maker = "--" + g.Name;
    }
    // Reached when each option given also fits a single run; the condition left in Experiment by
    // Settle_Until is then what made the experiment.
    if (maker.empty() && o.Experiment.Until) maker = o.Runs > 1 ? "--until with --runs" : "--until";
    for (const TGiven_Option& g : given) {
        const TSim_Option* option = Find_Option(table, g.Name);
        // A name the table does not hold is passed over; Apply_Option is the one that refuses it.
        if (!option || (option->Modes & mode)) continue;
        std::string line = "option --" + g.Name + " means nothing in " + Mode_Name(mode);
        if (mode == Mode_Experiment && !maker.empty()) line += ", which " + maker + " makes this";
        // At most one hint is added. For --csv in a resumed experiment the line ends "means
        // nothing in a resumed experiment; it is for a single run". An option that fits only
        // Mode_Rerun gets no hint, as Mode_Names would have nothing to list.
        if (mode == Mode_Rerun)
            line += ": beside it only outputs, their formats, --jobs, --shard, --resume, --quiet "
                    "and --ini may be given; the record holds the rest";
        else if (mode == Mode_Merge_Parts)
            line += ": the parts hold the experiment";
        else if (mode == Mode_Merge_Table)
            line += ": the table's record holds the experiment";
        else if (option->Modes & ~Mode_Rerun)
            line += "; it is for " + Mode_Names(option->Modes);
        return TResult::Fail(TFailure_Kind::Usage, line);
    }
    return {};
}

// Pairs each path with the words a message can call it by; the list is empty when neither option
// names a file.
std::vector<TNamed_Output> Input_Files(const TSim_Options& options) {
    std::vector<TNamed_Output> inputs;
    // Read from standard input, they are no file an output could be.
    if (!options.Experiment.Design_Path.empty() && options.Experiment.Design_Path != "-")
        inputs.push_back({"the design file", options.Experiment.Design_Path});
    if (!options.Experiment_File.empty() && options.Experiment_File != "-")
        inputs.push_back({"the experiment file", options.Experiment_File});
    return inputs;
}
