#include "sim/experiment/experiment.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "sim/experiment/experiment_report.h"
#include "sim/platform/output_target.h"
#include "sim/platform/stop_signals.h"
#include "sim/platform/worker_processes.h"
#include "sim/run/output_paths.h"
#include "world/settings_keys.h"

namespace {
constexpr int Part_Shift = 44;
constexpr uint64_t Offset_Mask = (uint64_t(1) << Part_Shift) - 1;

// What the runs take from outside the command line (the defaults and the settings file), as
// the journal's settings line.
std::string Settings_Line(const std::vector<std::pair<std::string, int32_t>>& settings) {
    std::vector<std::string> tokens;
    for (const auto& [key, value] : settings)
        tokens.push_back(key + "=" + std::to_string(value));
    return "settings " + TExperiment_Journal::Join(tokens);
}

std::vector<std::string> Header_For(const TExperiment_Plan& plan, const std::string& settings) {
    return {"experiment " + TExperiment_Journal::Join(plan.Experiment_Tokens()),
            "shard " + plan.Shard_Text(),
            "outputs " + TExperiment_Journal::Join(plan.Output_Tokens()),
            "runs " + std::to_string(plan.Runs()), settings};
}

// A journal's settings line. One from before settings were recorded stands for the defaults
// when its experiment read no settings file, and is unknown otherwise.
std::string Settings_Of(const std::vector<std::string>& header) {
    if (header[4] != TExperiment_Journal::Unknown_Settings ||
        header[0].find(" --ini ") != std::string::npos)
        return header[4];
    std::vector<std::pair<std::string, int32_t>> defaults;
    for (const TSetting_Key& k : Setting_Keys())
        defaults.emplace_back(k.Key, k.Default);
    return Settings_Line(defaults);
}

// The first setting in which two settings lines differ, as "<ours> where <whose> has <theirs>";
// empty when they agree.
std::string Settings_Difference(const std::string& ours, const std::string& theirs,
                                const std::string& whose) {
    if (ours == theirs) return "";
    if (theirs == TExperiment_Journal::Unknown_Settings)
        return whose + " comes from an earlier velbor-sim, which did not record the settings "
                       "file's values";
    if (ours == TExperiment_Journal::Unknown_Settings)
        return "it comes from an earlier velbor-sim, which did not record the settings file's "
               "values";
    const auto a = TExperiment_Journal::Split(ours.substr(9));
    const auto b = TExperiment_Journal::Split(theirs.substr(std::min<size_t>(9, theirs.size())));
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "nothing", y = i < b.size() ? b[i] : "nothing";
        if (x != y) return x + " where " + whose + " has " + y;
    }
    return "";
}

// The options of a journal's header, shard and outputs included, as tokens.
std::vector<std::string> Header_Tokens(const std::vector<std::string>& header, bool whole) {
    auto after = [](const std::string& line, const char* word) {
        const std::string w = std::string(word) + " ";
        return line.rfind(w, 0) == 0 ? line.substr(w.size()) : std::string("?");
    };
    std::vector<std::string> t = TExperiment_Journal::Split(after(header[0], "experiment"));
    if (!whole) return t;
    t.insert(t.end(), {"--shard", after(header[1], "shard")});
    for (const std::string& o : TExperiment_Journal::Split(after(header[2], "outputs")))
        t.push_back(o);
    return t;
}

std::string Clock(double seconds) {
    const long s = long(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// The closing line on standard output, checked like any output.
int Report_Line(const std::string& line) {
    errno = 0;
    if (std::fputs(line.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    std::fprintf(stderr, "velbor-sim: cannot write standard output: %s\n",
                 std::strerror(errno ? errno : EIO));
    return 1;
}

// Which shard should have held a missing run, when the parts were split the same way.
std::string Missing_Shard(uint64_t run,
                          const std::vector<std::unique_ptr<TExperiment_Journal>>& parts,
                          const std::vector<std::string>& names) {
    uint64_t count = 0;
    for (const auto& part : parts) {
        const std::string& line = part->Header()[1];
        const size_t slash = line.find('/');
        uint64_t n = 0;
        if (slash == std::string::npos) return "";
        const auto [end, ec] =
            std::from_chars(line.data() + slash + 1, line.data() + line.size(), n);
        if (ec != std::errc() || end != line.data() + line.size() || n == 0 ||
            (count && n != count))
            return "";
        count = n;
    }
    const std::string shard =
        "shard " + std::to_string((run - 1) % count + 1) + "/" + std::to_string(count);
    for (size_t p = 0; p < parts.size(); ++p)
        if (parts[p]->Header()[1] == shard)
            return ": " + names[p] + " (" + shard +
                   ") lacks it, so that shard did not finish; run it again with --resume";
    return ": " + shard + " is not among them";
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}
} // namespace

int TExperiment::Run() {
    std::string error;
    if (!Check_Outputs(error)) {
        std::fprintf(stderr, "velbor-sim: %s\n", error.c_str());
        return 2;
    }
    return Options_.Experiment.Merge ? Run_Merge() : Run_Runs();
}

bool TExperiment::Check_Outputs(std::string& error) const {
    const std::vector<TNamed_Output> outputs = {{"--table", Options_.Experiment.Table_Path},
                                                {"--summary", Options_.Summary_Path},
                                                {"--stats", Options_.Experiment.Stats_Path},
                                                {"--plot", Options_.Plot_Path}};
    std::vector<TNamed_Output> given;
    for (const TNamed_Output& o : outputs) {
        if (o.Path == "-" || Is_Standard_Output(o.Path)) {
            error = "option " + o.Option + ": an experiment writes files, not standard output";
            return false;
        }
        if (!o.Path.empty()) given.push_back(o);
    }
    // Nothing the experiment reads or keeps may be written over: its journal, or the parts of a
    // merge (as given and as their journals).
    std::vector<TNamed_Output> kept;
    if (Options_.Experiment.Merge) {
        for (const std::string& part : Options_.Experiment.Merge_Parts)
            kept.insert(kept.end(),
                        {{"the part", part}, {"the part's journal", part + ".journal"}});
    } else {
        kept.push_back({"the experiment's journal", Journal_Path()});
    }
    const TResult checked = Check_Output_Paths(given, Options_.Ini_Path, kept);
    if (!checked) error = checked.Message();
    return bool(checked);
}

std::string TExperiment::Journal_Path() const {
    const TExperiment_Options& e = Options_.Experiment;
    const std::string& first = !e.Table_Path.empty()            ? e.Table_Path
                               : !Options_.Summary_Path.empty() ? Options_.Summary_Path
                               : !e.Stats_Path.empty()          ? e.Stats_Path
                                                                : Options_.Plot_Path;
    return first + ".journal";
}

std::string TExperiment::First_Difference(const std::vector<std::string>& ours,
                                          const std::vector<std::string>& theirs,
                                          const char* where_theirs) {
    auto groups = [](const std::vector<std::string>& t) {
        std::vector<std::string> g;
        for (const std::string& s : t)
            if (s.rfind("--", 0) == 0 || g.empty())
                g.push_back(s);
            else
                g.back() += " " + s;
        return g;
    };
    const std::vector<std::string> a = groups(ours), b = groups(theirs);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? "'" + a[i] + "'" : "nothing";
        const std::string y = i < b.size() ? "'" + b[i] + "'" : "nothing";
        if (x != y) return "this command has " + x + " where " + where_theirs + " has " + y;
    }
    return "";
}

int TExperiment::Run_One(const TExperiment_Plan& plan, uint64_t run, TSim_Runner& runner,
                         std::string& result) {
    // The runner keeps the settings file it read once; only the run's own options change.
    const TSim_Options options = plan.Run_Options(run);
    const TExperiment_Options& e = plan.Options().Experiment;
    TRun_Record record;
    record.Run = run;
    runner.On_Figures = [&](const TTick_Figures& f) {
        const bool stop = e.Until && Until_Met(*e.Until, Metric(f, size_t(e.Until->Metric)));
        if (stop || f.Tick == options.Ticks || (e.Every && f.Tick % e.Every == 0))
            record.Rows.push_back(f);
        record.By_Until = stop;
        return !stop;
    };
    if (const TResult ran = runner.Run(options, options.Seed); !ran) {
        result = ran.Message();
        return 1;
    }
    record.Ticks_Run = record.Rows.back().Tick;
    result = record.Encode();
    return 0;
}

int TExperiment::Run_Runs() {
    const TExperiment_Plan plan(Options_);
    const TExperiment_Options& e = Options_.Experiment;
    const std::string journal_path = Journal_Path();
    const uint64_t runs = plan.Runs();
    std::string error;
    auto fail = [&](int status) {
        std::fprintf(stderr, "velbor-sim: %s\n", error.c_str());
        return status;
    };

    // The settings file is read once, here, so that it may be a pipe.
    TSim_Runner runner(Options_.Ini_Path);
    if (const TResult read = runner.Read_Settings_File(); !read) {
        error = read.Message();
        return fail(read.Kind() == TFailure_Kind::Stopped ? 130 : 2);
    }
    const std::vector<std::string> header = Header_For(plan, Settings_Line(runner.File_Settings()));

    // The runs this process owns and which of them the journal already holds.
    std::vector<uint8_t> done(runs + 1, 0);
    uint64_t owned = 0, done_before = 0;
    for (uint64_t r = e.Shard_Index; r <= runs; r += e.Shard_Count)
        ++owned;
    TExperiment_Journal journal;
    if (e.Resume && !Exists(journal_path)) {
        error = "nothing to resume: there is no journal " + journal_path;
        return fail(2);
    }
    // A journal cut before its header was whole recorded no run: it is started again, with or
    // without --resume. One being resumed is held before it is read.
    if (e.Resume && !TExperiment_Journal::Holds_Only_Header_Start(journal_path, header)) {
        if (!journal.Take(journal_path, error) || !journal.Open(journal_path, error))
            return fail(2);
        const std::vector<std::string> ours = Header_Tokens(header, true);
        const std::string diff =
            First_Difference(ours, Header_Tokens(journal.Header(), true), "the journal");
        if (!diff.empty()) {
            error = "--resume: " + diff;
            return fail(2);
        }
        const std::string changed =
            Settings_Difference(header[4], Settings_Of(journal.Header()), "the journal");
        if (!changed.empty()) {
            error = "--resume: the settings changed since the journal was started: " +
                    (Options_.Ini_Path.empty() ? "the defaults give "
                                               : "settings file " + Options_.Ini_Path + " gives ") +
                    changed;
            return fail(2);
        }
        const bool scanned = journal.Scan(
            [&](uint64_t run, uint64_t, std::string& why) {
                if (run > runs || !plan.In_Shard(run) || done[run]) {
                    why = "journal " + journal_path + " holds run " + std::to_string(run) +
                          " twice or from another experiment";
                    return false;
                }
                done[run] = 1;
                ++done_before;
                return true;
            },
            error);
        if (!scanned) return fail(2);
        if (!journal.Start_Appending(error)) return fail(1);
    } else if (!journal.Create(journal_path, header, error)) {
        return fail(2);
    }

    // The runs, on the workers.
    const auto begin = std::chrono::steady_clock::now();
    const uint64_t todo = owned - done_before;
    uint64_t failed = 0, next_run = e.Shard_Index;
    bool stopped = false;
    std::string journal_error;
    if (todo > 0) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned jobs = unsigned(std::min<uint64_t>(e.Jobs.value_or(cores), todo));
        const bool terminal = TWorker_Processes::Stderr_Is_Terminal();
        Install_Stop_Signals();
        TWorker_Processes workers;
        const auto end = workers.Run(
            jobs,
            [&](uint64_t run, std::string& result) { return Run_One(plan, run, runner, result); },
            [&](uint64_t& run) {
                while (next_run <= runs && done[next_run])
                    next_run += e.Shard_Count;
                if (next_run > runs) return false;
                run = next_run;
                next_run += e.Shard_Count;
                return true;
            },
            [&](uint64_t run, int status, const std::string& result) {
                if (status == 0) return journal.Append(result, journal_error);
                if (run == 0) {
                    journal_error = result;
                    return false;
                }
                ++failed;
                std::fprintf(stderr, "%svelbor-sim: run %llu (seed %llu) failed: %s\n",
                             terminal ? "\r\033[K" : "", static_cast<unsigned long long>(run),
                             static_cast<unsigned long long>(plan.Seed(run)), result.c_str());
                return true;
            },
            [&](uint64_t finished, unsigned running) {
                if (!terminal) return;
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                const std::string left =
                    finished > 0
                        ? ", about " + Clock(elapsed / double(finished) * double(todo - finished)) +
                              " left"
                        : "";
                std::fprintf(stderr, "\r\033[Kruns %llu of %llu done, %u running, %s elapsed%s",
                             static_cast<unsigned long long>(done_before + finished),
                             static_cast<unsigned long long>(owned), running,
                             Clock(elapsed).c_str(), left.c_str());
                std::fflush(stderr);
            });
        if (terminal) std::fprintf(stderr, "\r\033[K");
        stopped = end == TWorker_Processes::TEnd::Stopped;
        if (end == TWorker_Processes::TEnd::Refused) {
            error = journal_error;
            std::string ignored;
            journal.Close(ignored);
            return fail(1);
        }
    }
    if (!journal.Close(error)) return fail(1);
    if (stopped) {
        error = "stopped; the journal " + journal_path +
                " keeps the finished runs: run the same command with --resume to finish";
        fail(130);
        return 130;
    }
    if (failed > 0) {
        error = std::to_string(failed) + " of " + std::to_string(owned) +
                " runs failed, so no output was written; the journal " + journal_path +
                " keeps the others";
        return fail(1);
    }

    // The outputs, from the journal in run order.
    std::vector<std::unique_ptr<TExperiment_Journal>> parts;
    parts.push_back(std::make_unique<TExperiment_Journal>());
    std::vector<uint64_t> where(runs + 1, 0);
    if (!parts[0]->Open(journal_path, error) ||
        !parts[0]->Scan(
            [&](uint64_t run, uint64_t offset, std::string&) {
                where[run] = offset;
                return true;
            },
            error) ||
        !Build(plan, Options_, where, parts, error))
        return fail(1);
    parts.clear();
    if (e.Shard_Count == 1 && std::remove(journal_path.c_str()) != 0) {
        error = "cannot remove the finished journal " + journal_path;
        return fail(1);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    char line[128];
    std::snprintf(line, sizeof line, "runs=%llu ran=%llu seconds=%.3f\n",
                  static_cast<unsigned long long>(owned), static_cast<unsigned long long>(todo),
                  seconds);
    return Report_Line(line);
}

bool TExperiment::Build(const TExperiment_Plan& plan, const TSim_Options& outputs,
                        const std::vector<uint64_t>& where,
                        std::vector<std::unique_ptr<TExperiment_Journal>>& parts,
                        std::string& error) {
    TExperiment_Report report(plan, {outputs.Experiment.Table_Path, outputs.Summary_Path,
                                     outputs.Experiment.Stats_Path, outputs.Plot_Path});
    if (!report.Open(error)) return false;
    TRun_Record record;
    for (uint64_t r = 1; r < where.size(); ++r) {
        if (!where[r]) continue;
        if (!parts[where[r] >> Part_Shift]->Read(where[r] & Offset_Mask, record, error) ||
            !report.Add(record, error))
            return false;
    }
    return report.Finish(error);
}

int TExperiment::Run_Merge() {
    std::string error;
    auto fail = [&](int status) {
        std::fprintf(stderr, "velbor-sim: %s\n", error.c_str());
        return status;
    };
    std::vector<std::unique_ptr<TExperiment_Journal>> parts;
    std::vector<std::string> names;
    for (const std::string& given : Options_.Experiment.Merge_Parts) {
        const std::string path =
            TExperiment_Journal::Looks_Like_Journal(given) || !Exists(given + ".journal")
                ? given
                : given + ".journal";
        if (!Exists(path)) {
            error = "--merge: part " + given + " is missing" +
                    (given.ends_with(".journal") ? "" : " (there is no " + given + ".journal)");
            return fail(2);
        }
        parts.push_back(std::make_unique<TExperiment_Journal>());
        if (!parts.back()->Open(path, error)) return fail(2);
        if (parts.size() > 1) {
            const std::string diff = First_Difference(Header_Tokens(parts.back()->Header(), false),
                                                      Header_Tokens(parts[0]->Header(), false),
                                                      ("part " + names[0]).c_str());
            if (!diff.empty()) {
                error = "--merge: part " + path + " is of another experiment: " + diff;
                return fail(2);
            }
            const std::string changed =
                Settings_Difference(Settings_Of(parts.back()->Header()),
                                    Settings_Of(parts[0]->Header()), "part " + names[0]);
            if (!changed.empty()) {
                error = "--merge: part " + path + " ran with other settings: " + changed;
                return fail(2);
            }
        }
        names.push_back(path);
    }
    if (parts.size() >= (size_t(1) << (64 - Part_Shift))) {
        error = "--merge: too many parts";
        return fail(2);
    }
    // The experiment itself comes from the parts, the outputs from this command.
    std::vector<std::string> args = Header_Tokens(parts[0]->Header(), false);
    for (const auto& [option, path] : {std::pair{"--table", Options_.Experiment.Table_Path},
                                       std::pair{"--summary", Options_.Summary_Path},
                                       std::pair{"--stats", Options_.Experiment.Stats_Path},
                                       std::pair{"--plot", Options_.Plot_Path}})
        if (!path.empty()) args.insert(args.end(), {option, path});
    TSim_Options options;
    if (const TResult parsed = Parse_Sim_Options(args, options); !parsed) {
        error = "--merge: part " + names[0] +
                " has a header this program cannot read: " + parsed.Message();
        return fail(2);
    }
    const TExperiment_Plan plan(options);
    std::vector<uint64_t> where(plan.Runs() + 1, 0);
    for (size_t p = 0; p < parts.size(); ++p) {
        const bool scanned = parts[p]->Scan(
            [&](uint64_t run, uint64_t offset, std::string& why) {
                if (run > plan.Runs()) {
                    why = "--merge: " + names[p] + " holds run " + std::to_string(run) +
                          " of only " + std::to_string(plan.Runs());
                    return false;
                }
                if (where[run]) {
                    why = "--merge: run " + std::to_string(run) + " is in both " +
                          names[where[run] >> Part_Shift] + " and " + names[p];
                    return false;
                }
                if (offset > Offset_Mask) {
                    why = "--merge: " + names[p] + " is too large";
                    return false;
                }
                where[run] = (uint64_t(p) << Part_Shift) | offset;
                return true;
            },
            error);
        if (!scanned) return fail(2);
    }
    for (uint64_t r = 1; r <= plan.Runs(); ++r)
        if (!where[r]) {
            error = "--merge: run " + std::to_string(r) + " (seed " + std::to_string(plan.Seed(r)) +
                    ") is in none of the parts" + Missing_Shard(r, parts, names);
            // A record lost at the end of a part is the likely reason; say where.
            for (size_t p = 0; p < parts.size(); ++p)
                if (parts[p]->Last_Dropped())
                    error += "; " + names[p] + " ends in a record cut short or damaged";
            return fail(2);
        }
    if (!Build(plan, options, where, parts, error)) return fail(1);
    return Report_Line("runs=" + std::to_string(plan.Runs()) + " merged from " +
                       std::to_string(parts.size()) + " parts\n");
}
