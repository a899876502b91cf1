#include "sim/experiment/experiment.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "sim/cli/result_files.h"
#include "sim/cli/setting_notes.h"
#include "sim/experiment/decimal_text.h"
#include "sim/experiment/experiment_codec.h"
#include "sim/experiment/experiment_file.h"
#include "sim/experiment/experiment_report.h"
#include "sim/experiment/finished_table.h"
#include "sim/experiment/progress_line.h"
#include "sim/experiment/run_metadata.h"
#include "sim/experiment/survival.h"
#include "sim/platform/journal_file.h"
#include "sim/platform/output_target.h"
#include "sim/platform/stop_signals.h"
#include "sim/platform/worker_processes.h"
#include "sim/run/output_paths.h"
#include "world/settings_keys.h"

namespace {
// Refused before any run: the command line or what it names.
TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

// Refuses a chart too small for its size, before anything is run or written.
TResult Check_Plot(const TExperiment_Plan& plan, const TSim_Options& outputs) {
    if (outputs.Plot_Path.empty()) return {};
    // A design's chart draws points, not a band: the option would change nothing.
    if (!plan.Is_Grid() && !outputs.Experiment.Band.empty())
        return Refused("option --band shapes the band of a grid's chart; the chart of a design "
                       "draws each combination as a point");
    return TExperiment_Report::Check_Plot_Size(plan, outputs.Experiment.Survival_Path);
}

// A run, an output or the system failed.
TResult Failed(std::string message) {
    return TResult::Fail(TFailure_Kind::Failed, std::move(message));
}

// A journal's header: the experiment, the shard, the outputs, the runs and the settings the runs
// take from outside the command line (the defaults and the settings file), each encoded once.
std::vector<std::string> Header_For(const TExperiment_Plan& plan, const TSetting_Values& settings) {
    return {"experiment " + Json_Line(Encode_Experiment(plan)), "shard " + plan.Shard_Text(),
            "outputs " + Json_Line(Encode_Outputs(plan.Options())),
            "runs " + std::to_string(plan.Runs()),
            "settings " + Json_Line(Encode_Settings(settings))};
}

// Gives into the outputs from names and how they are written.
void Take_Outputs(TSim_Options& into, const TSim_Options& from) {
    for (const TResult_File& f : Experiment_Files())
        f.Path(into) = f.Path(from);
    Take_Report_Options(into.Experiment, from.Experiment);
}

// The report's paths in the options.
TExperiment_Report::TPaths Report_Paths(const TSim_Options& o) {
    const TExperiment_Options& e = o.Experiment;
    return {e.Table_Path,    o.Summary_Path,        e.Stats_Path,          o.Plot_Path,
            e.Survival_Path, e.Survival_Tests_Path, e.Survival_Times_Path, e.Sensitivity_Path};
}

// What a merge's survival outputs need of the experiment its parts or table ran: --until, and
// the keys --survival-by and --survival-tests name.
TResult Check_Merged_Survival(const TSim_Options& options, const std::string& whose) {
    const TExperiment_Options& e = options.Experiment;
    for (const auto& [path, name] : {std::pair{&e.Survival_Path, "--survival"},
                                     std::pair{&e.Survival_Tests_Path, "--survival-tests"},
                                     std::pair{&e.Survival_Times_Path, "--survival-times"}})
        if (!path->empty() && !e.Until)
            return Refused(std::string("option ") + name + ": " + whose + " has no --until");
    return Check_Survival_Keys(TExperiment_Plan(options));
}

// The value of line of a journal's header, after its word.
TResult Header_Value(const std::vector<std::string>& header, size_t line, const char* word,
                     const std::string& where, QJsonValue& value) {
    const std::string w = std::string(word) + " ";
    if (header[line].rfind(w, 0) != 0)
        return Refused(where + " has a damaged header: no " + word + " line");
    return Parse_Json_Line(header[line].substr(w.size()), where + "'s " + word + " line", value);
}

// The experiment a journal's header holds, with its shard and outputs when whole, member by
// member.
TResult Header_Members(const std::vector<std::string>& header, bool whole, const std::string& where,
                       std::vector<std::pair<std::string, QJsonValue>>& members) {
    QJsonValue experiment, outputs;
    if (TResult read = Header_Value(header, 0, "experiment", where, experiment); !read) return read;
    QJsonObject all = experiment.toObject();
    if (whole) {
        if (TResult read = Header_Value(header, 2, "outputs", where, outputs); !read) return read;
        const QJsonObject o = outputs.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            all[it.key()] = it.value();
        all["shard"] =
            QString::fromStdString(header[1].substr(std::min<size_t>(6, header[1].size())));
    }
    members = Members(all);
    return {};
}

// The settings a journal's header holds.
TResult Header_Settings(const std::vector<std::string>& header, const std::string& where,
                        TSetting_Values& settings) {
    QJsonValue value;
    if (TResult read = Header_Value(header, 4, "settings", where, value); !read) return read;
    return Decode_Settings(value, where, settings);
}

// The first setting in which two lists differ, as "<ours> where <whose> has <theirs>"; empty
// when they agree.
std::string Settings_Difference(const TSetting_Values& ours, const TSetting_Values& theirs,
                                const std::string& whose) {
    const auto text = [](const TSetting_Values& s, size_t i) {
        return i < s.size() ? s[i].first + "=" + std::to_string(s[i].second)
                            : std::string("nothing");
    };
    for (size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i)
        if (text(ours, i) != text(theirs, i))
            return text(ours, i) + " where " + whose + " has " + text(theirs, i);
    return "";
}

// Which shard should have held a missing run, when the parts were split the same way.
std::string Missing_Shard(uint64_t run,
                          const std::vector<std::unique_ptr<TExperiment_Journal>>& parts,
                          const std::vector<std::string>& names) {
    // Stays 0 until the first part is read; after that the other parts must name the same shard
    // count. If they do not, the run cannot be assigned to a shard and the message goes without
    // this hint.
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
    // The inverse of the walk in Open_Journal, where shard i of n owns runs i, i+n, i+2n. Run 8 of
    // 3 shards gives (8-1) % 3 + 1 = 2, so shard 2/3. There must be at least one part, or count
    // would still be 0 here.
    const std::string shard =
        "shard " + std::to_string((run - 1) % count + 1) + "/" + std::to_string(count);
    for (size_t p = 0; p < parts.size(); ++p)
        if (parts[p]->Header()[1] == shard)
            return ": " + names[p] + " (" + shard +
                   ") lacks it, so that shard did not finish; run it again with --resume";
    return ": " + shard + " is not among them";
}

bool Exists(const std::string& path) {
    // With an error code the call does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Runs run r of plan in this process on runner, with its journal line in line.
TResult Run_One(const TExperiment_Plan& plan, uint64_t run, TSim_Runner& runner,
                std::string& line) {
    // The runner keeps the settings file it read once; only the run's own options change.
    const TSim_Options options = plan.Run_Options(run);
    const TExperiment_Options& e = plan.Options().Experiment;
    TRun_Record record;
    record.Run = run;
    runner.On_Figures = [&](const TTick_Figures& f) {
        const bool stop = Until_Met(e.Until, f);
        if (stop || f.Tick == options.Ticks || (e.Every && f.Tick % e.Every == 0))
            record.Rows.push_back(f);
        record.By_Until = stop;
        return !stop;
    };
    if (TResult ran = runner.Run(options, options.Seed); !ran) return ran;
    record.Ticks_Run = record.Rows.back().Tick;
    line = record.Encode();
    return {};
}

// With --same-seeds and every run in (not in a shard), the correlation of paired outcomes, into
// the record; the line that says it.
std::string Seeds_Told(const TExperiment_Report& report, TRun_Metadata& metadata) {
    const TSeed_Correlation* seeds = report.Seed_Correlation();
    if (!seeds || !seeds->Complete()) return "";
    metadata.Set_Seed_Correlation(*seeds);
    return seeds->Line();
}
} // namespace

void TExperiment::Say(const std::string& line) const {
    if (Lines_)
        Lines_->Said.push_back(line);
    else
        std::fprintf(stderr, "velbor-sim: %s\n", line.c_str());
}

void TExperiment::Tell(const std::string& line) const {
    if (Lines_)
        Lines_->Told.push_back(line);
    else
        std::fprintf(stderr, "velbor-sim: %s\n", line.c_str());
}

TResult TExperiment::Report_Line(const std::string& line) const {
    if (Lines_) {
        Lines_->Closing = line;
        return {};
    }
    errno = 0;
    if (std::fputs(line.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return {};
    return Failed(std::string("cannot write standard output: ") +
                  std::strerror(errno ? errno : EIO));
}

TResult TExperiment::Run() {
    // Comes before the choice between running and merging, so a clash of paths is refused before a
    // journal or an output is opened.
    if (TResult checked = Check_Outputs(); !checked) return checked;
    return Options_.Experiment.Merge ? Run_Merge() : Run_Runs();
}

TResult TExperiment::Check_Outputs() const {
    std::vector<TNamed_Output> given;
    for (const TResult_File& f : Experiment_Files()) {
        const TNamed_Output o{std::string("--") + f.Option, f.Path(Options_)};
        if (o.Path == "-" && Lines_ && Lines_->Here) continue;
        if (o.Path == "-" || Is_Standard_Output(o.Path))
            return Refused("option " + o.Option +
                           ": an experiment writes files, not standard output");
        if (!o.Path.empty()) given.push_back(o);
    }
    if (const std::string record = Metadata_Path(); !record.empty())
        given.push_back({"the record of the results", record});
    // Nothing the experiment reads or keeps may be written over: its journal, or the parts of a
    // merge (as given and as their journals).
    std::vector<TNamed_Output> kept;
    if (Options_.Experiment.Merge) {
        for (const std::string& part : Options_.Experiment.Merge_Parts)
            kept.insert(kept.end(), {{"the part", part},
                                     {"the part's journal", part + ".journal"},
                                     {"the part's record", TRun_Metadata::Path_Beside(part)}});
    } else {
        kept.push_back({"the experiment's journal", Journal_Path()});
    }
    for (TNamed_Output& input : Input_Files(Options_))
        kept.push_back(std::move(input));
    if (TResult checked = Check_Output_Paths(given, Options_.Ini_Path, kept); !checked)
        return checked;
    // The journal is written too, even when resumed: no file the runs read may be it.
    if (Options_.Experiment.Merge) return {};
    return Check_Output_Paths({{"the experiment's journal", Journal_Path()}}, Options_.Ini_Path,
                              Input_Files(Options_));
}

std::string TExperiment::First_Output() const {
    const TExperiment_Options& e = Options_.Experiment;
    return First_File_Output({e.Table_Path, Options_.Summary_Path, e.Stats_Path, Options_.Plot_Path,
                              e.Survival_Path, e.Survival_Tests_Path, e.Survival_Times_Path,
                              e.Sensitivity_Path});
}

std::string TExperiment::Journal_Path() const {
    // Beside a device there is no folder of the user's to keep it in.
    const std::string first = First_Output();
    // Opening, running and writing each ask for this path anew, so it must stay the same for the
    // whole process, the private one included.
    return first.empty() ? TJournal_File::Private_Path() : first + ".journal";
}

std::string TExperiment::Metadata_Path() const {
    const std::string first = First_Output();
    return first.empty() ? "" : TRun_Metadata::Path_Beside(first);
}

// The record goes in place last, once every output is.
TResult TExperiment::Write_Metadata(const TRun_Metadata& metadata) const {
    // With no file among the outputs there is no place for a record, and that counts as success.
    if (Metadata_Path().empty()) return {};
    TOutput_File out;
    return metadata.Write(Metadata_Path(), out);
}

TResult TExperiment::Run_Runs() {
    const TExperiment_Plan plan(Options_);
    if (TResult fits = Check_Plot(plan, Options_); !fits) return fits;
    TRun_Metadata metadata(Options_);
    // The settings file is read once, here, so that it may be a pipe.
    TSim_Runner runner(Options_.Ini_Path);
    if (const TResult read = runner.Read_Settings_File(); !read)
        return TResult::Fail(read.Kind() == TFailure_Kind::Stopped ? TFailure_Kind::Stopped
                                                                   : TFailure_Kind::Usage,
                             read.Message());
    if (TResult same = Check_Recorded_Settings(Options_, runner.File_Settings()); !same)
        return same;
    for (const std::string& note : Setting_Notes(Options_, runner.File_Settings()))
        Say(note);
    const std::vector<std::string> header = Header_For(plan, runner.File_Settings());
    // A journal of this process alone cannot be resumed, so it goes however the runs end.
    const bool kept = !First_Output().empty();
    if (!kept && Options_.Experiment.Resume)
        return Refused("--resume needs an output that is a file: the journal is kept beside it");
    struct TDrop {
        std::string Path;
        bool Active;
        ~TDrop() {
            if (Active) std::remove(Path.c_str());
        }
    } drop{Journal_Path(), !kept};
    TExperiment_Journal journal;
    TTally tally;
    if (TResult opened = Open_Journal(plan, header, journal, tally); !opened) return opened;
    const auto begin = std::chrono::steady_clock::now();
    if (TResult ran = Run_On_Workers(plan, runner, journal, tally); !ran) return ran;
    metadata.Set_Experiment(plan, runner.File_Settings());
    return Write_Outputs(plan, tally, begin, metadata);
}

// Counts the runs this process owns and opens its journal: a new one, or the one being resumed
// with the runs it holds.
TResult TExperiment::Open_Journal(const TExperiment_Plan& plan,
                                  const std::vector<std::string>& header,
                                  TExperiment_Journal& journal, TTally& tally) const {
    const TExperiment_Options& e = Options_.Experiment;
    const std::string path = Journal_Path();
    // Runs are numbered from 1, so entry 0 stays unused and the run number is the index.
    tally.Done.assign(plan.Runs() + 1, false);
    // Shard 2 of 3 in a plan of 10 runs owns 2, 5 and 8, so Owned becomes 3. Shard_Count must be
    // at least 1, or the loop would not end.
    for (uint64_t r = e.Shard_Index; r <= plan.Runs(); r += e.Shard_Count)
        ++tally.Owned;
    if (e.Resume && !Exists(path)) return Refused("nothing to resume: there is no journal " + path);
    // A journal cut before its header was whole recorded no run: it is started again, with or
    // without --resume.
    if (e.Resume && !TExperiment_Journal::Holds_Only_Header_Start(path, header))
        return Resume_Journal(plan, header, journal, tally);
    return journal.Create(path, header);
}

// Takes over a journal of this same experiment and notes the runs it already holds.
TResult TExperiment::Resume_Journal(const TExperiment_Plan& plan,
                                    const std::vector<std::string>& header,
                                    TExperiment_Journal& journal, TTally& tally) const {
    const std::string path = Journal_Path();
    // Held before it is read, so that no other process appends to it meanwhile.
    if (TResult taken = journal.Take(path); !taken) return taken;
    if (TResult opened = journal.Open(path); !opened) return opened;
    std::vector<std::pair<std::string, QJsonValue>> ours, theirs;
    TSetting_Values settings;
    if (TResult read = Header_Members(header, true, "this command", ours); !read) return read;
    if (TResult read = Header_Members(journal.Header(), true, "journal " + path, theirs); !read)
        return read;
    if (TResult read = Header_Settings(journal.Header(), "journal " + path, settings); !read)
        return read;
    const std::string diff = First_Difference(ours, theirs, "the journal");
    if (!diff.empty()) return Refused("--resume: " + diff);
    TSetting_Values now;
    if (TResult read = Header_Settings(header, "this command", now); !read) return read;
    const std::string changed = Settings_Difference(now, settings, "the journal");
    if (!changed.empty())
        return Refused("--resume: the settings changed since the journal was started: " +
                       (Options_.Ini_Path.empty()
                            ? "the defaults give "
                            : "settings file " + Options_.Ini_Path + " gives ") +
                       changed);
    const TResult scanned = journal.Scan([&](uint64_t run, uint64_t) {
        if (run > plan.Runs() || !plan.In_Shard(run) || tally.Done[run])
            return Refused("journal " + path + " holds run " + std::to_string(run) +
                           " twice or from another experiment");
        tally.Done[run] = true;
        ++tally.Done_Before;
        return TResult();
    });
    if (!scanned) return scanned;
    return journal.Start_Appending();
}

// Runs the runs the journal lacks on the worker processes, appending each to the journal as it
// finishes, and closes the journal.
TResult TExperiment::Run_On_Workers(const TExperiment_Plan& plan, TSim_Runner& runner,
                                    TExperiment_Journal& journal, const TTally& tally) const {
    const TExperiment_Options& e = Options_.Experiment;
    const uint64_t todo = tally.Owned - tally.Done_Before;
    uint64_t failed = 0, ended = 0;
    const auto told = [&] {
        return Lines_ && Lines_->On_Progress
                   ? Lines_->On_Progress(tally.Done_Before + ended, tally.Owned)
                   : TResult();
    };
    TResult ran = told();
    if (ran && todo > 0) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned jobs = unsigned(std::min<uint64_t>(e.Jobs.value_or(cores), todo));
        TProgress_Line progress(tally.Owned, tally.Done_Before, Options_.Quiet);
        uint64_t next_run = e.Shard_Index;
        TWorker_Processes workers;
        ran = workers.Run(
            jobs, [&](uint64_t run, std::string& line) { return Run_One(plan, run, runner, line); },
            [&](uint64_t& run) {
                while (next_run <= plan.Runs() && tally.Done[next_run])
                    next_run += e.Shard_Count;
                if (next_run > plan.Runs()) return false;
                run = next_run;
                next_run += e.Shard_Count;
                return true;
            },
            [&](uint64_t run, bool ok, const std::string& result) {
                ++ended;
                if (ok) {
                    const TResult appended = journal.Append(result);
                    return appended ? told() : appended;
                }
                ++failed;
                const std::string line = "run " + std::to_string(run) + " (seed " +
                                         std::to_string(plan.Seed(run)) + ") failed: " + result;
                if (Lines_)
                    Say(line);
                else
                    progress.Say("velbor-sim: " + line);
                return told();
            },
            [&](uint64_t finished, unsigned running) { progress.Show(finished, running); });
        progress.Clear();
    }
    const bool stopped = !ran && ran.Kind() == TFailure_Kind::Stopped;
    if (!ran && !stopped) {
        (void)journal.Close(); // the failure that ended the runs is the one to tell
        return ran;
    }
    if (TResult closed = journal.Close(); !closed) return closed;
    const std::string path = Journal_Path();
    const bool kept = !First_Output().empty();
    if (stopped)
        return TResult::Fail(TFailure_Kind::Stopped,
                             kept ? "stopped; the journal " + path +
                                        " keeps the finished runs: run the same command with "
                                        "--resume to finish"
                                  : "stopped");
    if (failed > 0)
        return Failed(std::to_string(failed) + " of " + std::to_string(tally.Owned) +
                      " runs failed, so no output was written" +
                      (kept ? "; the journal " + path + " keeps the others" : ""));
    return {};
}

// Writes the outputs from the journal in run order, removes the journal of an unsplit
// experiment and says how many runs ran in how long.
TResult TExperiment::Write_Outputs(const TExperiment_Plan& plan, const TTally& tally,
                                   std::chrono::steady_clock::time_point begin,
                                   TRun_Metadata& metadata) const {
    const std::string path = Journal_Path();
    TParts parts;
    parts.push_back(std::make_unique<TExperiment_Journal>());
    std::vector<std::optional<TPlace>> where(plan.Runs() + 1);
    TResult read = parts[0]->Open(path);
    if (read)
        read = parts[0]->Scan([&](uint64_t run, uint64_t offset) {
            where[run] = TPlace{0, offset};
            return TResult();
        });
    if (!read) return read.As(TFailure_Kind::Failed); // its own journal, written just now
    std::string told;
    if (TResult built = Build(plan, Options_, where, parts, metadata, told); !built) return built;
    if (TResult written = Write_Metadata(metadata); !written) return written;
    if (!told.empty()) Tell(told);
    parts.clear();
    if (Options_.Experiment.Shard_Count == 1 && std::remove(path.c_str()) != 0)
        return Failed("cannot remove the finished journal " + path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const std::string line = "runs=" + std::to_string(tally.Owned) +
                             " ran=" + std::to_string(tally.Owned - tally.Done_Before) +
                             " seconds=" + Fixed_Text(seconds, 3) + "\n";
    return Report_Line(line);
}

TResult TExperiment::Build(const TExperiment_Plan& plan, const TSim_Options& outputs,
                           const std::vector<std::optional<TPlace>>& where, TParts& parts,
                           TRun_Metadata& metadata, std::string& told) const {
    TExperiment_Report report(plan, Report_Paths(outputs));
    if (Lines_ && Lines_->Here) report.Into_Memory(Lines_->Outputs);
    if (TResult opened = report.Open(); !opened) return opened;
    TRun_Record record;
    for (const std::optional<TPlace>& place : where) {
        if (!place) continue;
        if (TResult read = parts[place->Part]->Read(place->Offset, record); !read) return read;
        if (TResult added = report.Add(record); !added) return added;
    }
    if (TResult finished = report.Finish(); !finished) return finished;
    told = Seeds_Told(report, metadata);
    return {};
}

TResult TExperiment::Run_Merge() {
    bool table = false;
    if (TResult told = Merges_Table(table); !told) return told;
    if (table) return Run_Merge_Table();
    TRun_Metadata metadata(Options_);
    TParts parts;
    std::vector<std::string> names;
    if (TResult opened = Open_Parts(parts, names); !opened) return opened;
    // The experiment itself comes from the parts, the outputs from this command.
    TSim_Options options;
    TSetting_Values settings;
    QJsonValue experiment;
    const std::string part = "--merge: part " + names[0];
    if (TResult read = Header_Value(parts[0]->Header(), 0, "experiment", part, experiment); !read)
        return read;
    if (TResult read = Decode_Experiment(experiment.toObject(), part, options); !read) return read;
    if (TResult read = Header_Settings(parts[0]->Header(), part, settings); !read) return read;
    Take_Outputs(options, Options_);
    if (TResult checked = Check_Merged_Survival(options, "the merged experiment"); !checked)
        return checked;
    if (!options.Experiment.Sensitivity_Path.empty() && !options.Experiment.Sensitivity_Design())
        return Refused("option --sensitivity: the merged experiment is no sensitivity design "
                       "(--sample morris:R or sobol:N)");
    const TExperiment_Plan plan(options);
    if (TResult fits = Check_Plot(plan, options); !fits) return fits;
    std::vector<std::optional<TPlace>> where(plan.Runs() + 1);
    if (TResult placed = Place_Runs(plan, parts, names, where); !placed) return placed;
    std::string told;
    if (TResult built = Build(plan, options, where, parts, metadata, told); !built) return built;
    metadata.Set_Experiment(plan, settings);
    metadata.Set_Parts(names);
    if (TResult written = Write_Metadata(metadata); !written) return written;
    if (!told.empty()) Tell(told);
    return Report_Line("runs=" + std::to_string(plan.Runs()) + " merged from " +
                       std::to_string(parts.size()) + " parts\n");
}

// Whether the merge is of one finished experiment's table rather than of parts with journals;
// the two are not mixed.
TResult TExperiment::Merges_Table(bool& table) const {
    const std::vector<std::string>& given = Options_.Experiment.Merge_Parts;
    std::string a_table, a_part;
    for (const std::string& part : given) {
        if (TFinished_Table::Is_Finished_Table(part)) {
            if (!a_table.empty())
                return Refused("--merge redraws one finished experiment's table at a time, not " +
                               a_table + " and " + part);
            a_table = part;
        } else if (a_part.empty()) {
            a_part = part;
        }
    }
    if (!a_table.empty() && !a_part.empty())
        return Refused("--merge takes the parts of a sharded experiment or one finished "
                       "experiment's table, not both: " +
                       a_table + " is a finished table, not an experiment journal, and " + a_part +
                       " is a part");
    table = !a_table.empty();
    return {};
}

// Draws the outputs again from a finished experiment's table, with the experiment its record
// beside it describes.
TResult TExperiment::Run_Merge_Table() {
    TRun_Metadata metadata(Options_);
    const std::string& path = Options_.Experiment.Merge_Parts[0];
    const std::string record_path = TRun_Metadata::Path_Beside(path);
    TSim_Options options;
    TSettings settings;
    if (TResult read = Read_Experiment_Options(record_path, options, settings); !read)
        return Refused("--merge: table " + path +
                       " is read with the record beside it: " + read.Message());
    if (!options.Experiment.Active() || options.Experiment.Merge)
        return Refused("--merge: " + record_path +
                       " records no experiment that ran (a single run, or a merge: merge its "
                       "parts again)");
    // The experiment comes from the record, how its outputs are written from this command, as
    // for a merge of parts.
    TExperiment_Options& e = options.Experiment;
    Take_Outputs(options, Options_);
    if (TResult checked = Check_Merged_Survival(options, "the experiment of table " + path);
        !checked)
        return checked;
    if (!e.Sensitivity_Path.empty() && !e.Sensitivity_Design())
        return Refused("option --sensitivity: the experiment of table " + path +
                       " is no sensitivity design (--sample morris:R or sobol:N)");
    const TExperiment_Plan plan(options);
    if (TResult fits = Check_Plot(plan, Options_); !fits) return fits;
    TExperiment_Report report(plan, Report_Paths(Options_));
    if (Lines_ && Lines_->Here) report.Into_Memory(Lines_->Outputs);
    TFinished_Table table;
    if (TResult opened = table.Open(path, plan); !opened) return opened;
    if (TResult opened = report.Open(); !opened) return opened;
    TRun_Record record;
    for (bool more = true;;) {
        if (TResult read = table.Next(record, more); !read) return read;
        if (!more) break;
        if (TResult added = report.Add(record); !added) return added;
    }
    if (TResult finished = report.Finish(); !finished) return finished;
    const std::string told = Seeds_Told(report, metadata);
    metadata.Set_Experiment(plan, settings);
    metadata.Set_Parts({path});
    if (TResult written = Write_Metadata(metadata); !written) return written;
    if (!told.empty()) Tell(told);
    return Report_Line("runs=" + std::to_string(plan.Runs()) + " drawn again from table " + path +
                       "\n");
}

// Opens each part of a merge, refusing one of another experiment or other settings than the
// first.
TResult TExperiment::Open_Parts(TParts& parts, std::vector<std::string>& names) const {
    for (const std::string& given : Options_.Experiment.Merge_Parts) {
        const std::string path =
            TExperiment_Journal::Looks_Like_Journal(given) || !Exists(given + ".journal")
                ? given
                : given + ".journal";
        if (!Exists(path))
            return Refused(
                "--merge: part " + given + " is missing" +
                (given.ends_with(".journal") ? "" : " (there is no " + given + ".journal)"));
        parts.push_back(std::make_unique<TExperiment_Journal>());
        if (TResult opened = parts.back()->Open(path); !opened) return opened;
        if (parts.size() > 1) {
            std::vector<std::pair<std::string, QJsonValue>> ours, theirs;
            TSetting_Values settings, first_settings;
            const std::vector<std::string>& header = parts.back()->Header();
            const std::vector<std::string>& first = parts[0]->Header();
            if (TResult read = Header_Members(header, false, "part " + path, ours); !read)
                return read;
            if (TResult read = Header_Members(first, false, "part " + names[0], theirs); !read)
                return read;
            const std::string diff = First_Difference(ours, theirs, "part " + names[0]);
            if (!diff.empty())
                return Refused("--merge: part " + path + " is of another experiment: " + diff);
            if (TResult read = Header_Settings(header, "part " + path, settings); !read)
                return read;
            if (TResult read = Header_Settings(first, "part " + names[0], first_settings); !read)
                return read;
            const std::string changed =
                Settings_Difference(settings, first_settings, "part " + names[0]);
            if (!changed.empty())
                return Refused("--merge: part " + path + " ran with other settings: " + changed);
        }
        names.push_back(path);
    }
    return {};
}

// Finds each run of the plan in the parts, refusing a run that is in two parts or in none.
TResult TExperiment::Place_Runs(const TExperiment_Plan& plan, TParts& parts,
                                const std::vector<std::string>& names,
                                std::vector<std::optional<TPlace>>& where) {
    for (size_t p = 0; p < parts.size(); ++p) {
        const TResult scanned = parts[p]->Scan([&](uint64_t run, uint64_t offset) {
            // Comes before the lookup below, because where has Runs() + 1 entries.
            if (run > plan.Runs())
                return Refused("--merge: " + names[p] + " holds run " + std::to_string(run) +
                               " of only " + std::to_string(plan.Runs()));
            // A run twice within one part is caught here too, and the message then names that part
            // on both sides.
            if (where[run])
                return Refused("--merge: run " + std::to_string(run) + " is in both " +
                               names[where[run]->Part] + " and " + names[p]);
            where[run] = TPlace{p, offset};
            return TResult();
        });
        if (!scanned) return scanned;
    }
    // Together with the two refusals above, passing this loop means that the runs from 1 to Runs()
    // have exactly one record each. The first gap ends the merge, so the message names the lowest
    // missing run.
    for (uint64_t r = 1; r <= plan.Runs(); ++r)
        if (!where[r]) {
            std::string error = "--merge: run " + std::to_string(r) + " (seed " +
                                std::to_string(plan.Seed(r)) + ") is in none of the parts" +
                                Missing_Shard(r, parts, names);
            // A record lost at the end of a part is the likely reason; say where.
            for (size_t p = 0; p < parts.size(); ++p)
                if (parts[p]->Last_Dropped())
                    error += "; " + names[p] + " ends in a record cut short or damaged";
            return Refused(error);
        }
    return {};
}
