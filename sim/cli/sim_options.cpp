#include "sim/cli/sim_options.h"

#include <QCommandLineParser>
#include <cctype>
#include <cstdlib>
#include <map>

#include "sim/run/metrics.h"
#include "world/command_line.h"
#include "world/ini_file.h"
#include "world/settings_keys.h"

namespace {

bool Ends_With(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

const char* Sim_Usage() {
    return "usage: velbor-sim [--ticks N] [--seed S] [--ini PATH] [--set KEY=VALUE]... "
           "[--trace PATH|-] [--no-draw] [--csv PATH] [--png PATH] [--plot PATH] "
           "[--video FILE.gif|FILE.mp4 [--video-every N] [--video-scale 0.1..4]] [--runs K "
           "--summary PATH] [--check-invariants [--check-every N]]\n"
           "       velbor-sim --seed S [--ticks N] [--set KEY=VALUE]... [--vary KEY=V1,V2,...|"
           "KEY=FIRST:STEP:LAST]... [--repetitions R | --runs K] [--until METRIC<OP>INT] "
           "[--every N] [--jobs J] [--table PATH] [--summary PATH] [--stats PATH] [--plot PATH] "
           "[--resume] [--shard I/N]\n"
           "       velbor-sim --merge PARTS... [--table PATH] [--summary PATH] [--stats PATH] "
           "[--plot PATH]";
}

namespace {
// Every option of the runner, in the order --help lists them.
QList<QCommandLineOption> Sim_Option_List() {
    const auto with = Value_Option;
    const auto flag = Flag_Option;
    return {
        with("ticks", "N", "ticks of each run (default 1000)"),
        with("seed", "S", "seed of the reseed clock; run k of several uses S + k - 1"),
        with("ini", "PATH", "settings file to read (default: none, the built-in defaults)"),
        with("set", "KEY=VALUE", "a setting for this run, after --ini (repeatable)"),
        with("trace", "PATH|-", "writes every ant's state each tick"),
        flag({"no-draw"}, "runs without drawing the field"),
        with("csv", "PATH|-", "writes the colony's figures each tick"),
        with("png", "PATH", "writes a picture of the field at the last tick"),
        with("plot", "PATH", "writes a chart of the run (or of the experiment)"),
        with("video", "FILE.gif|FILE.mp4", "writes an animation of the field through ffmpeg"),
        with("video-every", "N", "one animation frame every N ticks (default 2)"),
        with("video-scale", "F", "scales the animation's frames by F, from 0.1 to 4 (default 1)"),
        with("runs", "K", "K runs with seeds S, S+1, ... (needs --seed and --summary)"),
        with("summary", "PATH|-", "writes one row per run"),
        flag({"check-invariants"}, "checks the world's invariants while running"),
        with("check-every", "N", "checks the invariants every N ticks (default 1000)"),
        with("vary", "KEY=LIST", "varies a setting: KEY=V1,V2,... or KEY=FIRST:STEP:LAST"),
        with("repetitions", "R", "runs each combination R times (default 1)"),
        with("until", "CONDITION", "ends a run early, e.g. living_ants=0 or hill_woods>=2000"),
        with("every", "N", "measures every N ticks (default: the last tick only)"),
        with("jobs", "J", "runs J runs at a time (default: the processor cores)"),
        with("table", "PATH", "writes one row per run and measured tick"),
        with("stats", "PATH", "writes statistics per combination and measured tick"),
        flag({"resume"}, "runs only the runs an interrupted experiment has not finished"),
        with("shard", "I/N", "runs only the I-th of N shares of the experiment"),
        with("merge", "PARTS...", "merges the parts of a sharded experiment"),
        flag({"list-keys"}, "prints the settings keys, one a line"),
        flag({"list-metrics"}, "prints the metrics of --until and the tables, one a line"),
        flag({"h", "help"}, "prints this help"),
        flag({"version"}, "prints the version"),
    };
}

// Qt's parser splits the words (--key=value, missing values, unknown options);
// the result is one "--name" [value] pair per option in the order given, with
// the parts of --merge after it, so each value is checked below as written.
bool Canonical_Arguments(const std::vector<std::string>& given, std::vector<std::string>& args,
                         std::string& error) {
    const QList<QCommandLineOption> list = Sim_Option_List();
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(list);
    QStringList words{QStringLiteral("velbor-sim")};
    for (size_t i = 0; i < given.size(); ++i) {
        std::string g = given[i];
        // --until also takes three words, METRIC OP INT: one value to the parser.
        if (i > 0 && given[i - 1] == "--until" && i + 2 < given.size() &&
            g.find_first_of("<>=!") == std::string::npos &&
            given[i + 1].find_first_of("<>=!") == 0 && given[i + 2].rfind("--", 0) != 0) {
            g += given[i + 1] + given[i + 2];
            i += 2;
        }
        // Bytes kept: a file name need not be UTF-8.
        words << Argument_Text(g);
    }
    if (!parser.parse(words)) {
        error = parser.errorText().simplified().toStdString();
        return false;
    }
    std::map<QString, qsizetype> taken;
    QStringList positional = parser.positionalArguments();
    for (const QString& name : parser.optionNames()) {
        const QCommandLineOption* option = nullptr;
        for (const QCommandLineOption& o : list)
            if (o.names().contains(name)) option = &o;
        const QString canonical = option->names().constLast();
        args.push_back("--" + canonical.toStdString());
        if (option->valueName().isEmpty()) continue;
        const QStringList values = parser.values(canonical);
        args.push_back(Argument_Bytes(values.value(taken[canonical]++)));
        if (canonical == QLatin1String("merge")) {
            for (const QString& p : positional)
                args.push_back(Argument_Bytes(p));
            positional.clear();
        }
    }
    if (!positional.isEmpty()) {
        error = "unexpected argument '" + Argument_Bytes(positional.first()) + "'";
        return false;
    }
    return true;
}
} // namespace

std::string Sim_Help() {
    return Command_Line_Help(QString::fromLatin1(Sim_Usage()), Sim_Option_List()).toStdString();
}

std::string Sim_Answer(const TSim_Options& options) {
    if (options.Help) return Sim_Help();
    if (options.Version) return std::string(Version_Text) + '\n' + Arithmetic_Text + '\n';
    std::string text;
    if (options.List_Keys) text += Setting_Key_Lines();
    if (options.List_Metrics) text += Metric_Names("\n") + '\n';
    return text;
}

bool Parse_Sim_Options(const std::vector<std::string>& given, TSim_Options& out,
                       std::string& error) {
    std::vector<std::string> args;
    if (!Canonical_Arguments(given, args, error)) return false;
    bool check_every = false;
    bool video_options = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            if (args[i + 1].rfind("--", 0) == 0) {
                error = "option " + a + " needs a value, not the option " + args[i + 1];
                return false;
            }
            v = args[++i];
            return true;
        };
        auto number = [&](uint64_t& n, bool positive) {
            std::string v;
            if (!value(v)) return false;
            if (!Parse_Unsigned(v, n)) {
                error = "option " + a +
                        " takes a whole number from 0 to 18446744073709551615, not '" + v + "'";
                return false;
            }
            if (positive && n == 0) {
                error = "option " + a + " takes a number of at least 1, not '" + v + "'";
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
        if (a == "--ticks") {
            if (!number(out.Ticks, false)) return false;
        } else if (a == "--seed") {
            uint64_t s = 0;
            if (!number(s, false)) return false;
            out.Seed = s;
        } else if (a == "--ini") {
            if (!path(out.Ini_Path)) return false;
        } else if (a == "--set") {
            std::string kv;
            if (!value(kv)) return false;
            const TSetting_Key* k = nullptr;
            int32_t v = 0;
            if (!Parse_Setting(kv, k, v, error)) return false;
            out.Sets.emplace_back(k->Key, v);
        } else if (a == "--trace") {
            if (!path(out.Trace_Path)) return false;
        } else if (a == "--no-draw") {
            out.No_Draw = true;
        } else if (a == "--csv") {
            if (!path(out.Csv_Path)) return false;
        } else if (a == "--png") {
            if (!path(out.Png_Path)) return false;
        } else if (a == "--plot") {
            if (!path(out.Plot_Path)) return false;
        } else if (a == "--video") {
            if (!path(out.Video_Path)) return false;
            if (!Ends_With(out.Video_Path, ".gif") && !Ends_With(out.Video_Path, ".mp4")) {
                error = "option --video writes FILE.gif or FILE.mp4, not '" + out.Video_Path + "'";
                return false;
            }
        } else if (a == "--video-every") {
            if (!number(out.Video_Every, true)) return false;
            video_options = true;
        } else if (a == "--video-scale") {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            out.Video_Scale = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !(out.Video_Scale >= 0.1 && out.Video_Scale <= 4)) {
                error = "option --video-scale takes a number from 0.1 to 4, not '" + v + "'";
                return false;
            }
            video_options = true;
        } else if (a == "--runs") {
            if (!number(out.Runs, true)) return false;
        } else if (a == "--summary") {
            if (!path(out.Summary_Path)) return false;
        } else if (a == "--check-invariants") {
            out.Check_Invariants = true;
        } else if (a == "--check-every") {
            if (!number(out.Check_Every, true)) return false;
            check_every = true;
        } else if (a == "--help") {
            out.Help = true;
        } else if (a == "--version") {
            out.Version = true;
        } else if (a == "--list-keys") {
            out.List_Keys = true;
        } else if (a == "--list-metrics") {
            out.List_Metrics = true;
        } else if (const int taken = Parse_Experiment_Option(args, i, out.Experiment, error)) {
            if (taken < 0) return false;
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    if (check_every && !out.Check_Invariants) {
        error = "option --check-every needs --check-invariants";
        return false;
    }
    if (video_options && out.Video_Path.empty()) {
        error = "options --video-every and --video-scale need --video";
        return false;
    }
    if (!out.Video_Path.empty() && (out.Experiment.Active() || out.Runs > 1)) {
        error = "option --video records a single run";
        return false;
    }
    if (!out.Video_Path.empty() && out.Ticks < out.Video_Every) {
        error = "option --video: " + std::to_string(out.Ticks) + " ticks hold no frame every " +
                std::to_string(out.Video_Every) + " ticks";
        return false;
    }
    if (out.Experiment.Active()) return Check_Experiment_Options(out, error);
    if (out.Runs > 1 && !out.Seed) {
        error = "option --runs needs --seed S (run k uses seed S + k)";
        return false;
    }
    if (out.Runs > 1 && out.Summary_Path.empty()) {
        error = "option --runs needs --summary PATH";
        return false;
    }
    if (out.Seed && out.Runs - 1 > UINT64_MAX - *out.Seed) {
        error = "seeds " + std::to_string(*out.Seed) + " to " + std::to_string(*out.Seed) + " + " +
                std::to_string(out.Runs - 1) + " would pass 18446744073709551615";
        return false;
    }
    return true;
}
