// Experiments of the headless runner: numbering, parallel and resumed runs,
// shards, refused command lines and the statistics.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sim/cli/experiment_options.h"
#include "sim/cli/sim_options.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/experiment_report.h"
#include "tests/csv_lines.h"
#include "tests/read_file.h"
#include "tests/sim_process.h"

namespace {
namespace fs = std::filesystem;
using sim_process::Run_In;
using sim_process::Words;

// A fresh folder of the test's own, removed when the test program ends; tests run in parallel
// processes.
std::string Fresh_Folder(const std::string& name) {
    // A static object of this type runs its destructor as the program ends normally, so the
    // folders outlive the test that asked for them and go together. The error_code overload of
    // remove_all keeps a failed removal from throwing out of a destructor.
    struct Made {
        std::vector<std::string> Folders;
        ~Made() {
            std::error_code ec;
            for (const std::string& f : Folders)
                fs::remove_all(f, ec);
        }
    };
    static Made made;
    // The process id keeps apart test processes that share the temporary directory. The closing
    // slash is part of the result: callers append bare file names to it.
    const std::string dir =
        ::testing::TempDir() + "experiment_" + std::to_string(getpid()) + "_" + name + "/";
    // Process ids are reused, so a folder of the same name may remain from a program that ended
    // without running its destructors. Tests here check that files are absent, which old ones
    // would spoil.
    fs::remove_all(dir);
    fs::create_directories(dir);
    made.Folders.push_back(dir);
    return dir;
}

// The files an experiment writes, read back.
std::string Outputs(const std::string& dir, const std::string& stem) {
    // The three files are joined into one string under headings, so a single comparison covers
    // them and a mismatch shows which file differs. The names must stay in step with those
    // Output_Options gives.
    std::string all;
    for (const char* kind : {"table", "summary", "stats"})
        all += std::string("== ") + kind + "\n" + Slurp(dir + stem + "_" + kind + ".csv");
    return all;
}

// Starts with a space so that it can be appended to any command line. The names are relative, as
// the program runs in the test's folder. The journal of such an experiment lies beside the table,
// as <stem>_table.csv.journal.
std::string Output_Options(const std::string& stem) {
    return " --table " + stem + "_table.csv --summary " + stem + "_summary.csv --stats " + stem +
           "_stats.csv";
}

// An experiment with two varied keys, a range, an early stop and several measured ticks.
const std::string Experiment = "--seed 41 --ticks 300 --set num_vetvicek=40 "
                               "--vary num_tolvek=20,35 --vary num_eggs=2:3:5 --repetitions 3 "
                               "--every 100 --until 'living_ants>=40'";

// The first varied key changes slowest, the second faster and the repetitions fastest. Run r gets
// seed 100 + r - 1 whatever its combination: run 8 is the second repetition of num_tolvek 9 with
// num_eggs 5, so combination 4 with seed 107.
TEST(Experiment, RunsAreNumberedCombinationMajorWithConsecutiveSeeds) {
    const std::string dir = Fresh_Folder("numbering");
    std::string err;
    ASSERT_EQ(Run_In(dir,
                     "--seed 100 --ticks 2 --vary NUM_TOLVEK=7,9 --vary num_eggs=5:-2:1 "
                     "--repetitions 2 --jobs 2 --summary s.csv",
                     &err),
              0)
        << err;
    const std::vector<std::string> rows = Lines(Slurp(dir + "s.csv"));
    // The range 5:-2:1 counts down through 5, 3 and 1, so 2 values times 3 values times 2
    // repetitions give 12 runs, and the header makes 13 lines.
    ASSERT_EQ(rows.size(), 13u);
    // The varied keys stand between the fixed columns in the order given, in lower case even
    // though NUM_TOLVEK was typed in capitals. Tests that pick cells by number depend on this
    // layout.
    EXPECT_EQ(rows[0], "run,seed,combination,num_tolvek,num_eggs,ticks_run,stopped_by,living_ants,"
                       "ants_in_array,hill_woods,hill_size,woods_carried,woods_lying,eggs_lying,"
                       "eggs_carried");
    // The combination's number counts the grid in the same order, from 1.
    const char* expected[] = {"1,100,1,7,5,", "2,101,1,7,5,",  "3,102,2,7,3,",  "4,103,2,7,3,",
                              "5,104,3,7,1,", "6,105,3,7,1,",  "7,106,4,9,5,",  "8,107,4,9,5,",
                              "9,108,5,9,3,", "10,109,5,9,3,", "11,110,6,9,1,", "12,111,6,9,1,"};
    for (size_t r = 0; r < std::size(expected); ++r) {
        // rfind with position 0 can match only at the start of the string, so this is a prefix
        // test. The simulated figures further on are left out of the comparison.
        EXPECT_EQ(rows[r + 1].rfind(expected[r], 0), 0u) << rows[r + 1];
        EXPECT_NE(rows[r + 1].find(",2,ticks,"), std::string::npos) << rows[r + 1];
    }
    // --runs with an experiment option is that many repetitions of nothing varied.
    ASSERT_EQ(Run_In(dir, "--seed 7 --ticks 1 --runs 3 --jobs 1 --table t.csv", &err), 0) << err;
    const std::vector<std::string> table = Lines(Slurp(dir + "t.csv"));
    // Without --every each run has one table row here, that of its last tick, so three runs and
    // the header give four lines.
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].rfind("run,seed,combination,tick,living_ants,", 0), 0u) << table[0];
    EXPECT_EQ(table[1].rfind("1,7,1,1,", 0), 0u);
    // The third run has seed 7 + 2 = 9 but still combination 1, since repetitions do not start a
    // new combination.
    EXPECT_EQ(table[3].rfind("3,9,1,1,", 0), 0u);
}

// Two workers may finish runs in another order than one does, so equal files show that the output
// follows run numbers and not the order of finishing. The second half then replays single rows as
// ordinary runs.
TEST(Experiment, OneJobAndTwoJobsWriteTheSameFilesAndRowsReproduceAlone) {
    const std::string dir = Fresh_Folder("jobs");
    std::string err;
    ASSERT_EQ(Run_In(dir, Experiment + " --jobs 1" + Output_Options("one"), &err), 0) << err;
    ASSERT_EQ(Run_In(dir, Experiment + " --jobs 2" + Output_Options("two"), &err), 0) << err;
    const std::string one = Outputs(dir, "one");
    EXPECT_EQ(one, Outputs(dir, "two"));
    EXPECT_FALSE(fs::exists(dir + "one_table.csv.journal")); // a finished experiment drops it

    const std::vector<std::string> summary = Lines(Slurp(dir + "two_summary.csv"));
    // The range 2:3:5 gives 2 and 5, so there are 2 times 2 combinations of 3 repetitions: 12 runs
    // and a header.
    ASSERT_EQ(summary.size(), 13u);
    int until = 0;
    for (const std::string& row : summary)
        until += row.find(",until,") != std::string::npos;
    // Both bounds guard the test itself: with no early stop, or with nothing but early stops, the
    // comparisons here would cover just one of the two ways a run can end.
    EXPECT_GT(until, 0) << "the condition should stop some runs early";
    EXPECT_LT(until, 12) << "and not all of them";
    // Each row is what velbor-sim --seed <seed> --set <key>=<value>... --ticks <ticks_run> ends
    // with.
    for (size_t r : {1u, 8u, 12u}) {
        // Row 0 is the header, so r is the run's number; runs 1, 8 and 12 belong to combinations
        // 1, 3 and 4. The cells are run, seed, combination, the two varied keys, ticks_run and
        // stopped_by, then eight figures from cell 7 on, 15 in all.
        const std::vector<std::string> c = Cells(summary[r]);
        ASSERT_EQ(c.size(), 15u);
        // The ticks actually run are given as --ticks and --until is left out, so a run that
        // stopped early is replayed to the same tick by the tick limit alone.
        const std::string alone =
            "--seed " + c[1] + " --set num_vetvicek=40 --set num_tolvek=" + c[3] +
            " --set num_eggs=" + c[4] + " --ticks " + c[5] + " --csv alone.csv";
        ASSERT_EQ(Run_In(dir, alone, &err), 0) << err;
        const std::vector<std::string> csv = Lines(Slurp(dir + "alone.csv"));
        // The single run's CSV has the tick followed by the same eight figures. The expected row
        // is therefore cell 5 and then cells 7 to 14, passing over stopped_by in cell 6.
        std::string last_row = c[5];
        for (size_t m = 7; m < c.size(); ++m)
            last_row += "," + c[m];
        EXPECT_EQ(csv.back(), last_row) << alone;
    }
}

struct Until_Case {
    // Used in the test's name and in its folder's name, so it must keep to letters, digits and
    // underscores.
    const char* name;
    // The test puts this between single quotes. A text with quotes of its own can close and reopen
    // them: hill_woods' '>' '70 becomes 'hill_woods' '>' '70', three separate words after --until.
    const char* condition;
    int metric; // column of the metric in the table, after run, seed, combination and tick
    // The same condition written in C++, so that the test judges the measured values without
    // relying on the program's own parsing. The lambdas given for it capture nothing, which lets
    // them convert to a plain function pointer.
    bool (*met)(long v);
};

class Experiment_Until : public ::testing::TestWithParam<Until_Case> {};

// With --every 1 the table shows the metric at each tick, which lets the test look for itself: no
// tick before the last may meet the condition, and the last one must, unless the run reached its
// tick limit.
TEST_P(Experiment_Until, ARunStopsAtTheFirstTickThatMeetsTheCondition) {
    const Until_Case& c = GetParam();
    const std::string dir = Fresh_Folder(std::string("until_") + c.name);
    std::string err;
    ASSERT_EQ(Run_In(dir,
                     std::string("--seed 9 --ticks 250 --runs 4 --every 1 --table t.csv "
                                 "--summary s.csv --until '") +
                         c.condition + "'",
                     &err),
              0)
        << err;
    const std::vector<std::string> table = Lines(Slurp(dir + "t.csv"));
    const std::vector<std::string> summary = Lines(Slurp(dir + "s.csv"));
    ASSERT_EQ(summary.size(), 5u);
    std::map<std::string, std::vector<long>> values; // run -> metric at ticks 0, 1, ...
    for (size_t i = 1; i < table.size(); ++i) {
        const std::vector<std::string> cells = Cells(table[i]);
        // The tick must equal the number of values already collected for that run, so ticks start
        // at 0 and have no gaps: a run's third row must say tick 2. Checking before the push_back
        // also makes an index into the vector the tick itself.
        EXPECT_EQ(std::stoul(cells[3]), values[cells[0]].size()) << "every tick is measured";
        values[cells[0]].push_back(std::stol(cells[4 + c.metric]));
    }
    int stopped = 0;
    for (size_t r = 1; r < summary.size(); ++r) {
        // Nothing is varied here, so there are no key columns and ticks_run and stopped_by are
        // cells 3 and 4, not 5 and 6 as in the experiment with two varied keys.
        const std::vector<std::string> cells = Cells(summary[r]);
        const std::vector<long>& v = values[cells[0]];
        // Tick 0 is measured too, so a run of 250 ticks has 251 values. As an ASSERT it also
        // guarantees that v.back() below has an element to return.
        ASSERT_EQ(v.size(), std::stoul(cells[3]) + 1);
        // Leaves out the last value, which is judged below by the way the run ended. Writing t + 1
        // < size, not t < size - 1, avoids the unsigned wrap-around for an empty vector.
        for (size_t t = 0; t + 1 < v.size(); ++t)
            EXPECT_FALSE(c.met(v[t])) << "run " << cells[0] << " went on past tick " << t;
        if (cells[4] == "until") {
            ++stopped;
            EXPECT_TRUE(c.met(v.back()));
        } else {
            // A run that did not stop by the condition must have used up all 250 ticks without
            // meeting it, the last tick included.
            EXPECT_EQ(cells[4], "ticks");
            EXPECT_EQ(cells[3], "250");
            EXPECT_FALSE(c.met(v.back()));
        }
    }
    // If no run met the condition, the loop above would have checked nothing about stopping, so
    // such a case counts as a failure and needs another threshold.
    EXPECT_GT(stopped, 0);
}

// The metric numbers count from living_ants as 0 through ants_in_array, hill_woods, hill_size and
// woods_carried to woods_lying as 5. A wrong number would compare another column. The cases also
// cover metric names in capitals and spaces around the operator, both within one word and as
// separate words.
INSTANTIATE_TEST_SUITE_P(
    Conditions, Experiment_Until,
    ::testing::Values(
        Until_Case{"at_least", "hill_woods>=60", 2, [](long v) { return v >= 60; }},
        Until_Case{"more", "living_ants > 30", 0, [](long v) { return v > 30; }},
        Until_Case{"equal", "LIVING_ANTS=36", 0, [](long v) { return v == 36; }},
        Until_Case{"at_most", "woods_lying<=64", 5, [](long v) { return v <= 64; }},
        Until_Case{"less_at_once", "hill_size<101", 3, [](long v) { return v < 101; }},
        Until_Case{"three_words", "hill_woods' '>' '70", 2, [](long v) { return v > 70; }}),
    [](const auto& info) { return std::string(info.param.name); });

// --until beside a single run's outputs, or alone, ends that one run at the first tick that meets
// it: the summary line, the CSV and the trace end there.
struct Single_Until_Case {
    const char* name;
    // Outputs must be called c.csv and x.txt, since the test looks for these names to decide which
    // checks apply.
    const char* args;
    // Kept as text because it is compared with the summary line and with CSV cells; it is turned
    // into a number only where rows are counted.
    const char* ticks; // the summary line's ticks=
};

class Single_Run_Until : public ::testing::TestWithParam<Single_Until_Case> {};

TEST_P(Single_Run_Until, EndsTheRunAtTheTickThatMeetsIt) {
    const Single_Until_Case& c = GetParam();
    const std::string dir = Fresh_Folder(std::string("single_until_") + c.name);
    const sim_process::Result r = sim_process::Run(
        Words(std::string("--seed 1 --set num_tolvek=5 --no-draw ") + c.args), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The space after the number ends it, so an expected 200 would not accept ticks=2000.
    EXPECT_EQ(r.out.rfind(std::string("ticks=") + c.ticks + " ", 0), 0u) << r.out;
    if (fs::exists(dir + "c.csv")) {
        const std::vector<std::string> rows = Lines(Slurp(dir + "c.csv"));
        EXPECT_EQ(Cells(rows.back())[0], c.ticks);
        // For 2738 ticks that is 2740 lines. A run whose condition is met at the start has two:
        // the header and tick 0.
        EXPECT_EQ(rows.size(), std::stoul(c.ticks) + 2) << "a header and ticks 0 to the last";
    }
    if (fs::exists(dir + "x.txt")) {
        const std::string trace = Slurp(dir + "x.txt");
        // The line break after the number keeps tick 200 from matching tick 2000. Finding the last
        // tick's line and not the next one's pins the end of the trace from both sides.
        EXPECT_NE(trace.rfind("tick " + std::string(c.ticks) + "\n"), std::string::npos);
        EXPECT_EQ(trace.find("tick " + std::to_string(std::stoul(c.ticks) + 1) + "\n"),
                  std::string::npos);
    }
}

// The first three cases run the same simulation with different outputs, so the common 2738 shows
// that neither the CSV nor the trace moves the stopping tick. The last two are the extremes: the
// limit of 200 is reached with the condition unmet, or the condition holds already at tick 0 and
// no tick is run.
INSTANTIATE_TEST_SUITE_P(
    Table, Single_Run_Until,
    ::testing::Values(
        Single_Until_Case{"csv", "--ticks 3000 --until living_ants=0 --csv c.csv", "2738"},
        Single_Until_Case{"trace_and_csv",
                          "--ticks 3000 --until 'living_ants<1' --trace x.txt --csv c.csv", "2738"},
        Single_Until_Case{"alone", "--ticks 3000 --until living_ants=0", "2738"},
        Single_Until_Case{"never_met", "--ticks 200 --until hill_size>=100000 --csv c.csv", "200"},
        Single_Until_Case{"met_at_the_start", "--ticks 200 --until hill_size>=1 --csv c.csv", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts an experiment in dir without waiting for it; its standard error goes to start_err.txt.
pid_t Start_Sim(const std::string& dir, const std::vector<std::string>& args) {
    // Returns at once with the child's process id, and the caller must wait for it. The file for
    // standard error is named with its folder, while file names in args are relative to dir.
    return sim_process::Start(args, dir, "/dev/null", dir + "start_err.txt");
}

// Waits until a running experiment's journal holds at least runs finished runs (after its
// header of six lines), or a minute has passed.
void Wait_For_Runs(const std::string& journal, size_t runs) {
    // For 3 finished runs it waits for nine lines. Running out of time is not reported here, so
    // callers check what they find afterwards.
    sim_process::Wait_Until([&] { return Lines(Slurp(journal)).size() >= 6 + runs; });
}

// The same experiment is run whole and cut short under two stems. Between the interruption and the
// resumption come two command lines that must be refused, and the final comparison shows that
// neither they nor the torn line harmed the recorded runs.
TEST(Experiment, StoppedBySigintThenResumedWritesWhatAnUninterruptedOneWrites) {
    const std::string dir = Fresh_Folder("resume");
    const std::string experiment = "--seed 5 --ticks 3000 --vary num_tolvek=10,40 "
                                   "--repetitions 8 --every 500 --jobs 2";
    std::string err;
    ASSERT_EQ(Run_In(dir, experiment + Output_Options("whole"), &err), 0) << err;

    const pid_t pid = Start_Sim(dir, Words(experiment + Output_Options("cut")));
    ASSERT_GT(pid, 0);
    const std::string journal = dir + "cut_table.csv.journal";
    // Three finished runs give the resumption something to keep, and 16 runs of 3000 ticks are
    // meant to leave enough unfinished when the signal arrives.
    Wait_For_Runs(journal, 3); // then interrupt
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // The program must end by its own exit after SIGINT; being killed by the signal would make
    // WIFEXITED false.
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus 2, the number of SIGINT, as shells report an interrupted command. An
    // experiment that was already done would exit with 0.
    ASSERT_EQ(WEXITSTATUS(status), 130) << "the experiment finished before the signal came";
    // Interrupted, the experiment leaves its journal but no table or statistics, so a partial
    // result cannot be mistaken for a finished one.
    EXPECT_FALSE(fs::exists(dir + "cut_table.csv"));
    EXPECT_FALSE(fs::exists(dir + "cut_stats.csv"));
    // Counted before the torn line is added below, so it holds complete records only. The
    // experiment has 2 values times 8 repetitions, 16 runs, and fewer than 16 must be recorded or
    // nothing would remain to resume.
    const size_t kept = Lines(Slurp(journal)).size() - 6;
    EXPECT_GE(kept, 3u);
    EXPECT_LT(kept, 16u);

    // A crash in the middle of a write leaves a torn last line; resuming drops it.
    std::ofstream(journal, std::ios::app) << "17 3000 ticks 0,10,10,50";
    // Without --resume, or with another command line, the journal is not touched.
    EXPECT_EQ(Run_In(dir, experiment + Output_Options("cut"), &err), 2);
    EXPECT_NE(err.find("--resume"), std::string::npos) << err;
    // The appended --every 250 replaces the --every 500 already in the command line, which makes
    // it a different experiment. The message must quote both values so that the user sees what
    // changed.
    EXPECT_EQ(Run_In(dir, experiment + " --every 250 --resume" + Output_Options("cut"), &err), 2);
    EXPECT_NE(err.find("'--every 250'"), std::string::npos) << err;
    EXPECT_NE(err.find("'--every 500'"), std::string::npos) << err;

    std::string out;
    ASSERT_EQ(Run_In(dir, experiment + " --resume" + Output_Options("cut"), &err, &out), 0) << err;
    // Only the runs without a record are run again: with 3 kept, ran= must say 13. Had the torn
    // line been taken for a finished run, the number would be one lower.
    EXPECT_NE(out.find("runs=16 ran=" + std::to_string(16 - kept)), std::string::npos) << out;
    EXPECT_EQ(Outputs(dir, "cut"), Outputs(dir, "whole"));
}

// The worker processes of a running experiment.
std::vector<pid_t> Children(pid_t parent) {
    // Linux lists in this file the children started by one thread, here the main one, whose thread
    // id equals the process id. The ids are separated by spaces, and the loop ends at the first
    // failed read.
    std::vector<pid_t> children;
    std::istringstream in(
        Slurp("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children"));
    for (pid_t child; in >> child;)
        children.push_back(child);
    return children;
}

// A dead worker must cost only the run it was working on: the coordinator carries on with the
// others, reports the failure, and leaves a journal from which --resume can fill the gap.
TEST(Experiment, ARunWhoseWorkerDiesFailsAloneAndResumeRedoesIt) {
    const std::string dir = Fresh_Folder("worker_dies");
    const std::string experiment = "--seed 8 --ticks 4000 --runs 12 --every 1000 --jobs 2";
    std::string err;
    ASSERT_EQ(Run_In(dir, experiment + Output_Options("whole"), &err), 0) << err;

    const pid_t pid = Start_Sim(dir, Words(experiment + Output_Options("hurt")));
    ASSERT_GT(pid, 0);
    const std::string journal = dir + "hurt_table.csv.journal";
    Wait_For_Runs(journal, 2);
    const std::vector<pid_t> workers = Children(pid);
    ASSERT_FALSE(workers.empty()) << "no workers left: the experiment finished too soon";
    // SIGKILL cannot be caught, so the worker has no chance to report anything and the coordinator
    // has to notice its end by itself.
    kill(workers[0], SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 1 stands for failed runs, unlike 2 for a refused command line and 130 for an
    // interruption.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(fs::exists(dir + "hurt_table.csv"));
    // Each failed run is named with its seed, and the other runs all finished.
    const std::vector<std::string> message = Lines(Slurp(dir + "start_err.txt"));
    ASSERT_FALSE(message.empty());
    // The run's number and seed are not compared, since they depend on which run the worker had
    // when it was killed.
    EXPECT_NE(message[0].find(") failed: its worker process ended"), std::string::npos)
        << message[0];
    EXPECT_NE(message[0].find(" (seed "), std::string::npos) << message[0];
    EXPECT_NE(message.back().find("runs failed"), std::string::npos) << message.back();
    const size_t kept = Lines(Slurp(journal)).size() - 6;
    // At least 10 of the 12 runs must be recorded, though one was being run by each of two
    // workers. Fewer than 12 shows that the kill did hit a run.
    EXPECT_GE(kept, 12u - 2u);
    EXPECT_LT(kept, 12u);

    ASSERT_EQ(Run_In(dir, experiment + " --resume" + Output_Options("hurt"), &err), 0) << err;
    EXPECT_EQ(Outputs(dir, "hurt"), Outputs(dir, "whole"));
}

// Whether the process runs: it exists and is no zombie (one whose parent went away may wait
// long for the system to reap it).
bool Runs(pid_t pid) {
    // The line reads like "12 (name) S 1 ...", with the state after the name. If the process is
    // gone, the file cannot be read and the answer is false.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    // Searches for the last parenthesis because the process name inside the pair may itself
    // contain parentheses or spaces.
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos) return false;
    return text.substr(text.rfind(')') + 2, 1) != "Z";
}

// Workers in the middle of long runs end with their coordinator, even one killed by SIGKILL.
TEST(Experiment, WorkersEndWhenTheirCoordinatorIsKilled) {
    const std::string dir = Fresh_Folder("coordinator_killed");
    // A hundred million ticks keep the workers busy far beyond the test's time limits, so a worker
    // that ends in time did so because of its coordinator and not because its run was over.
    const pid_t pid = Start_Sim(
        dir, Words("--seed 1 --ticks 100000000 --repetitions 4 --jobs 2 --summary s.csv"));
    ASSERT_GT(pid, 0);
    std::vector<pid_t> workers;
    // The condition stores the list it tests, so workers holds the last list seen even if the time
    // runs out, and the next line then reports its size.
    sim_process::Wait_Until([&] { return (workers = Children(pid)).size() >= 2; },
                            std::chrono::seconds(5));
    ASSERT_EQ(workers.size(), 2u);
    // The coordinator gets no chance to stop its workers, so they have to end without being told
    // by it.
    kill(pid, SIGKILL);
    int status = 0;
    // Only the coordinator is a child of this process and can be waited for. Its workers have to
    // be watched through /proc instead, which is what Runs is for.
    waitpid(pid, &status, 0);
    for (pid_t w : workers) {
        sim_process::Wait_Until([&] { return !Runs(w); }, std::chrono::seconds(2));
        EXPECT_FALSE(Runs(w)) << "worker " << w << " outlived its coordinator";
        // Cleans up after a failure: a worker left alone would go on computing long after the
        // test.
        if (Runs(w)) kill(w, SIGKILL);
    }
}

// Splitting must not show in the results: the 12 runs are dealt out in turn to three shards, four
// to each, and the merge has to give the same bytes as one experiment, the plot included.
TEST(Experiment, ThreeShardsMergeIntoTheUnsplitExperiment) {
    const std::string dir = Fresh_Folder("shards");
    std::string err;
    ASSERT_EQ(Run_In(dir, Experiment + Output_Options("whole") + " --plot whole.png", &err), 0)
        << err;
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(Run_In(dir,
                         Experiment + " --shard " + std::to_string(i) + "/3 --table part" +
                             std::to_string(i) + ".csv",
                         &err),
                  0)
            << err;
    // The parts are given out of order, and one by its journal's name, to show that neither
    // matters. Unlike a finished unsplit experiment, a finished shard keeps its journal, which is
    // what the merge reads.
    ASSERT_EQ(Run_In(dir,
                     "--merge part3.csv part1.csv.journal part2.csv" + Output_Options("merged") +
                         " --plot merged.png",
                     &err),
              0)
        << err;
    EXPECT_EQ(Outputs(dir, "merged"), Outputs(dir, "whole"));
    EXPECT_EQ(Slurp(dir + "merged.png"), Slurp(dir + "whole.png"));
    // A shard's own table holds its runs only: 1, 4, 7, ...
    const std::vector<std::string> part = Lines(Slurp(dir + "part2.csv"));
    ASSERT_GT(part.size(), 1u);
    // Run 2 is the first of shard 2/3, and its seed is 41 + 1 = 42, so a shard keeps the numbers
    // and seeds of the unsplit experiment.
    EXPECT_EQ(part[1].rfind("2,42,", 0), 0u) << part[1];

    struct Refused {
        // What follows --merge, which may include further options after the parts.
        const char* parts;
        const char* says;
    };
    // The later --ticks 299 replaces the 300 in Experiment, so this is a complete third shard of a
    // different experiment.
    ASSERT_EQ(Run_In(dir, Experiment + " --ticks 299 --shard 3/3 --table other3.csv", &err), 0)
        << err;
    // Shard 3 stopped after its first finished run.
    const std::vector<std::string> journal = Lines(Slurp(dir + "part3.csv.journal"));
    // More than six lines means that the header is followed by at least one record. The loop
    // copies the six header lines only, so cut3.csv.journal still says which shard it is but lacks
    // run 3, the first run of that shard.
    ASSERT_GT(journal.size(), 6u);
    std::ofstream cut(dir + "cut3.csv.journal", std::ios::binary);
    for (size_t i = 0; i < 6; ++i)
        cut << journal[i] << '\n';
    // Closing writes out what the stream still buffers; the merges below read the file from other
    // processes while this object still exists.
    cut.close();
    // The parts are looked up through their journals: cut3.csv has a journal and no table,
    // gone3.csv has neither. The cases cover a shard not given, one unfinished, one missing, one
    // given twice, one of another experiment, a table that is no part, and outputs that would
    // overwrite a part or its journal.
    for (const Refused& r : {Refused{"part1.csv part2.csv",
                                     "run 3 (seed 43) is in none of the parts: shard 3/3 is not "
                                     "among them"},
                             Refused{"part1.csv part2.csv cut3.csv",
                                     "cut3.csv.journal (shard 3/3) lacks it, so that shard did "
                                     "not finish; run it again with --resume"},
                             Refused{"part1.csv part2.csv gone3.csv",
                                     "part gone3.csv is missing (there is no gone3.csv.journal)"},
                             Refused{"part1.csv part2.csv part3.csv part2.csv", "in both"},
                             Refused{"part1.csv part2.csv other3.csv", "'--ticks 299'"},
                             Refused{"part1.csv whole_table.csv", "not an experiment journal"},
                             // An output may be no part, nor a part's journal, however spelt.
                             Refused{"part1.csv part2.csv part3.csv --summary ./part1.csv.journal",
                                     "is the part's journal"},
                             Refused{"part1.csv part2.csv part3.csv.journal --stats part2.csv",
                                     "is the part part2.csv"}}) {
        EXPECT_EQ(Run_In(dir, std::string("--merge ") + r.parts + " --table refused.csv", &err), 2)
            << r.parts;
        EXPECT_NE(err.find(r.says), std::string::npos) << r.parts << ": " << err;
        // A refusal must come before the output is created, so no empty or partial table remains.
        EXPECT_FALSE(fs::exists(dir + "refused.csv"));
    }
    // The refused merges left the parts whole.
    ASSERT_EQ(Run_In(dir, "--merge part1.csv part2.csv part3.csv --table again.csv", &err), 0)
        << err;
    // Two of the refused commands named a part or its journal as an output, so a complete merge is
    // repeated to show that nothing was overwritten.
    EXPECT_EQ(Slurp(dir + "again.csv"), Slurp(dir + "whole_table.csv"));
}

// The settings file is part of the experiment: a resumed journal or a merged part made with
// other values in it is refused, naming the value; a change that leaves the values alone is not.
TEST(Experiment, ResumeAndMergeRefuseAChangedSettingsFile) {
    const std::string dir = Fresh_Folder("changed_settings");
    // Ends in the bare option so that each command appends its own shard number and table.
    const std::string shard = "--ini set.ini --seed 1 --ticks 30 --repetitions 4 --shard ";
    std::string err;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program reads it. The same file is rewritten twice below while the command line stays
    // the same.
    std::ofstream(dir + "set.ini") << "[Options]\nnum_vetvicek=70\n";
    ASSERT_EQ(Run_In(dir, shard + "1/2 --table p1.csv", &err), 0) << err;
    ASSERT_EQ(Run_In(dir, shard + "2/2 --table p2.csv", &err), 0) << err;
    const std::string journal = Slurp(dir + "p1.csv.journal");

    std::ofstream(dir + "set.ini") << "[Options]\nnum_vetvicek=300\n";
    EXPECT_EQ(Run_In(dir, shard + "1/2 --table p1.csv --resume", &err), 2);
    EXPECT_NE(err.find("settings file set.ini gives num_vetvicek=300 where the journal has "
                       "num_vetvicek=70"),
              std::string::npos)
        << err;
    EXPECT_EQ(Slurp(dir + "p1.csv.journal"), journal);
    // Shard 2 is run again under the new value 300 and under another name, so that p2.csv, made
    // with 70, is still there for the last merge.
    ASSERT_EQ(Run_In(dir, shard + "2/2 --table q2.csv", &err), 0) << err;
    EXPECT_EQ(Run_In(dir, "--merge p1.csv q2.csv --table all.csv", &err), 2);
    EXPECT_NE(err.find("part q2.csv.journal ran with other settings: num_vetvicek=300 where part "
                       "p1.csv.journal has num_vetvicek=70"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir + "all.csv"));

    // The text now has an additional comment line but gives 70 again. Accepting it shows that
    // values are compared and not the file's bytes.
    std::ofstream(dir + "set.ini") << "; the same values\n[Options]\nnum_vetvicek=70\n";
    // Shard 1 had already finished, so resuming it has no run left to do and must still succeed.
    EXPECT_EQ(Run_In(dir, shard + "1/2 --table p1.csv --resume", &err), 0) << err;
    EXPECT_EQ(Run_In(dir, "--merge p1.csv p2.csv --table all.csv", &err), 0) << err;
}

// Journals of the first two formats kept the experiment as command-line words: resumed or
// merged, they are refused with a line saying why, and kept as they are.
TEST(Experiment, AJournalOfAnEarlierFormatIsRefusedSayingWhy) {
    const std::string dir = Fresh_Folder("earlier_format");
    std::string err;
    const std::string shard = "--seed 1 --ticks 30 --repetitions 4 --shard 1/2";
    for (const char* format : {"1", "2"}) {
        // Makes a current journal afresh for each format. The one from the previous pass is
        // removed at the end of the loop, since a run without --resume would be refused because of
        // it.
        ASSERT_EQ(Run_In(dir, shard + " --table p1.csv", &err), 0) << err;
        std::vector<std::string> lines = Lines(Slurp(dir + "p1.csv.journal"));
        // Pins the current format's first line: when the format number is raised, the test fails
        // here and the list of earlier formats needs another entry.
        ASSERT_EQ(lines[0], "velbor-sim experiment journal 3");
        // Only the format line is changed, so the refusal has to rest on the number alone and not
        // on a damaged body.
        lines[0] = std::string("velbor-sim experiment journal ") + format;
        std::string old;
        for (const std::string& l : lines)
            old += l + "\n";
        std::ofstream(dir + "p1.csv.journal", std::ios::binary | std::ios::trunc) << old;
        // Both elements must be std::string for the braced list to have one element type, hence
        // the explicit conversion of the second.
        for (const std::string& command :
             {shard + " --table p1.csv --resume", std::string("--merge p1.csv --table all.csv")}) {
            EXPECT_EQ(Run_In(dir, command, &err), 2) << command;
            EXPECT_NE(err.find("journal p1.csv.journal is of format " + std::string(format) +
                               ", from an earlier velbor-sim"),
                      std::string::npos)
                << err;
            // Checked after each command, so the merge is known to meet the same journal that the
            // resumption was refused for.
            EXPECT_EQ(Slurp(dir + "p1.csv.journal"), old);
        }
        fs::remove(dir + "p1.csv.journal");
    }
}

// A part whose last record was damaged lacks that run; the refusal says which part.
TEST(Experiment, AMergeNamesThePartThatEndsInADamagedRecord) {
    const std::string dir = Fresh_Folder("damaged_part");
    std::string err;
    for (const char* shard : {"1", "2"})
        ASSERT_EQ(Run_In(dir,
                         std::string("--seed 1000 --ticks 30 --repetitions 6 --shard ") + shard +
                             "/2 --table p" + shard + ".csv",
                         &err),
                  0)
            << err;
    std::string journal = Slurp(dir + "p1.csv.journal");
    // Flips the lowest bit of the fifth byte from the end, which lies in the last record ahead of
    // its line break. The record keeps its length and its line ending, so only its content can
    // give the damage away.
    journal[journal.size() - 5] ^= 1;
    std::ofstream(dir + "p1.csv.journal", std::ios::binary | std::ios::trunc) << journal;
    EXPECT_EQ(Run_In(dir, "--merge p1.csv p2.csv --table all.csv", &err), 2);
    // The run is not named because, with no --jobs given, the last record in the journal need not
    // be that of shard 1's last run.
    EXPECT_NE(err.find(") is in none of the parts"), std::string::npos) << err;
    EXPECT_NE(err.find("; p1.csv.journal ends in a record cut short or damaged"), std::string::npos)
        << err;
}

// Another process writing the journal, as when the same shard is started twice at once:
// the journal is locked, and a torn last line waits for the writer it belongs to.
struct Second_Writer {
    const char* name;
    // Appended to the shard's command, so it starts with a space unless it is empty.
    const char* option;
};

class Journal_Held : public ::testing::TestWithParam<Second_Writer> {};

// The test plays the other writer: it locks the journal of a finished shard, with a torn line
// added, and starts the same shard again. Both ways of starting must be refused because of the
// lock, before the journal is trimmed or the table written.
TEST_P(Journal_Held, RefusesASecondWriterAndLeavesTheJournalAlone) {
    const std::string dir = Fresh_Folder(std::string("held_") + GetParam().name);
    const std::string shard = "--seed 3 --ticks 50 --runs 6 --jobs 1 --shard 2/2 --table part2.csv";
    std::string err;
    ASSERT_EQ(Run_In(dir, shard, &err), 0) << err;
    const std::string journal = dir + "part2.csv.journal";
    std::ofstream(journal, std::ios::app) << "17 50 ticks 0,10";
    // Taken with the torn line in place, so the comparison below also shows that the line was not
    // dropped while the lock was held.
    const std::string before = Slurp(journal);
    const std::string expected_part = Slurp(dir + "part2.csv");
    // With the table gone, finding it again after the refusal would mean that the second writer
    // had produced output.
    fs::remove(dir + "part2.csv");

    // flock needs no write access. O_CLOEXEC keeps the started program from inheriting this
    // descriptor; an inherited copy would share the lock and could hold it beyond the close below.
    const int held = open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // LOCK_NB makes the call fail at once if something else still holds the lock, where a blocking
    // call would hang the test.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Run_In(dir, shard + GetParam().option, &err), 2);
    EXPECT_NE(err.find("journal part2.csv.journal is being written by another process"),
              std::string::npos)
        << err;
    EXPECT_EQ(Slurp(journal), before);
    EXPECT_FALSE(fs::exists(dir + "part2.csv"));
    // No other descriptor shares this open file, so closing it releases the lock.
    close(held);

    // Once it is let go, --resume finishes the shard as usual.
    ASSERT_EQ(Run_In(dir, shard + " --resume", &err), 0) << err;
    // The six runs are split in two, and all of this shard's were recorded before the torn line,
    // so the table is rebuilt to the same bytes.
    EXPECT_EQ(Slurp(dir + "part2.csv"), expected_part);
}

INSTANTIATE_TEST_SUITE_P(Table, Journal_Held,
                         ::testing::Values(Second_Writer{"StartedAfresh", ""},
                                           Second_Writer{"Resumed", " --resume"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Experiment, GnuParallelRunsTheShards) {
    const std::string dir = Fresh_Folder("parallel");
    const auto parallel = [&](std::vector<std::string> args) {
        return sim_process::Wait(
            sim_process::Start_Program("parallel", args, dir, "/dev/null", dir + "parallel.err"));
    };
    // 127 is the usual status for a command that was not found, so a machine without the tool
    // skips the test and does not fail it.
    if (parallel({"--version"}) == 127)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/setup.sh installs it)";
    std::string err;
    ASSERT_EQ(Run_In(dir, Experiment + Output_Options("whole"), &err), 0) << err;
    // With -q parallel quotes the command for the shell it starts. Without that, the > in
    // living_ants>=40 would be taken for a redirection.
    std::vector<std::string> args = {"-q", VELBOR_SIM_PATH};
    // parallel puts each word after ::: in place of {}: for 2 the command gets --shard 2/3 --table
    // part2.csv.
    for (const std::string& w : Words(Experiment + " --shard {}/3 --table part{}.csv ::: 1 2 3"))
        args.push_back(w);
    // parallel's exit status is 0 only if every job it started succeeded.
    ASSERT_EQ(parallel(args), 0) << Slurp(dir + "parallel.err");
    ASSERT_EQ(Run_In(dir, "--merge part1.csv part2.csv part3.csv" + Output_Options("merged"), &err),
              0)
        << err;
    EXPECT_EQ(Outputs(dir, "merged"), Outputs(dir, "whole"));
}

// Outputs that are all devices leave no journal beside them (in /dev, of all places) nor
// anywhere else, and two such experiments at once do not take each other's journal.
TEST(Experiment, OutputsThatAreDevicesOnlyKeepTheJournalToThemselves) {
    const std::string dir = Fresh_Folder("devices_only");
    // Their private journals go in a temporary folder of this test's own, which other tests'
    // experiments running meanwhile do not use.
    const std::string temporary = dir + "temporary";
    fs::create_directories(temporary);
    // Copied into a string because setenv may invalidate the pointer getenv returned. An unset
    // variable and an empty one are treated alike when it is put back.
    const std::string before = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    const std::string experiment = "--seed 2 --ticks 200 --runs 6 --jobs 1 --table /dev/null";
    // Started in the background so that the next experiment runs beside it. Both inherit the
    // changed TMPDIR and so compete for the same folder.
    const pid_t first = Start_Sim(dir, Words(experiment));
    std::string err;
    EXPECT_EQ(Run_In(dir, experiment + " --summary /dev/null", &err), 0) << err;
    // Must come before the folder is inspected: while the first experiment still runs, its private
    // journal may rightly be there.
    EXPECT_EQ(sim_process::Wait(first), 0) << Slurp(dir + "start_err.txt");
    EXPECT_FALSE(fs::exists("/dev/null.journal"));
    for (const auto& entry : fs::directory_iterator(temporary))
        ADD_FAILURE() << "left " << entry.path();
    // Put back because the environment belongs to the whole process, and programs started by later
    // tests would inherit a folder that is about to be removed.
    if (before.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", before.c_str(), 1);
}

// A file where the journal goes that holds no recorded run.
struct Left_Journal {
    const char* name;
    const char* content;
    bool resume;
    // 0 where the file is taken over and the experiment runs, 2 where it is refused.
    int status;
    const char* says; // for a refusal
};

class Experiment_Left_Journal : public ::testing::TestWithParam<Left_Journal> {};

TEST_P(Experiment_Left_Journal, IsTakenOverOrRefusedTheSameWayWithAndWithoutResume) {
    const Left_Journal& c = GetParam();
    const std::string dir = Fresh_Folder(std::string("left_") + c.name);
    const std::string experiment = "--seed 1 --ticks 5 --repetitions 2 --jobs 1";
    std::string err;
    ASSERT_EQ(Run_In(dir, experiment + " --table whole.csv", &err), 0) << err;
    { std::ofstream(dir + "t.csv.journal", std::ios::binary) << c.content; }
    EXPECT_EQ(Run_In(dir, experiment + " --table t.csv" + (c.resume ? " --resume" : ""), &err),
              c.status)
        << err;
    if (c.status == 0) {
        // A file that was taken over must leave no trace in the results, so the table equals one
        // made where no journal lay.
        EXPECT_EQ(Slurp(dir + "t.csv"), Slurp(dir + "whole.csv"));
        EXPECT_FALSE(fs::exists(dir + "t.csv.journal"));
    } else {
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.find("--resume"), std::string::npos) << "advice that does not work: " << err;
        // A refused file may be something of the user's own, so it must keep its bytes.
        EXPECT_EQ(Slurp(dir + "t.csv.journal"), c.content);
        EXPECT_FALSE(fs::exists(dir + "t.csv"));
    }
}

// A first line cut short, without its line break, is treated like an empty file: no run can have
// been recorded after it. A complete first line that says something else belongs to another file,
// and it is refused in different words with and without --resume.
INSTANTIATE_TEST_SUITE_P(
    Table, Experiment_Left_Journal,
    ::testing::Values(
        Left_Journal{"empty", "", false, 0, ""}, Left_Journal{"empty_resumed", "", true, 0, ""},
        Left_Journal{"torn_first_line", "velbor-sim experiment jour", false, 0, ""},
        Left_Journal{"torn_first_line_resumed", "velbor-sim experiment jour", true, 0, ""},
        Left_Journal{"not_a_journal", "other\n", false, 2, "no experiment journal"},
        Left_Journal{"not_a_journal_resumed", "other\n", true, 2, "not an experiment journal"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Bad_Experiment {
    const char* name;
    const char* args;
    // A part of the message that identifies the reason, so that a command refused for some other
    // mistake does not pass.
    const char* says;
};

class Experiment_Refused : public ::testing::TestWithParam<Bad_Experiment> {};

TEST_P(Experiment_Refused, WithOneLineAndExitTwoBeforeAnythingRuns) {
    const Bad_Experiment& c = GetParam();
    const std::string dir = Fresh_Folder(std::string("refused_") + c.name);
    std::string err;
    EXPECT_EQ(Run_In(dir, c.args, &err), 2);
    // Counting line breaks makes sure that the message is a single, finished line, with no usage
    // text after it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    // The folder must stay empty, which covers journals and outputs alike, even those with a valid
    // name in the same command.
    for (const auto& entry : fs::directory_iterator(dir))
        ADD_FAILURE() << "wrote " << entry.path().filename().string();
}

// Each command should have one mistake only. The limits are passed narrowly where it matters: 1001
// values times 1000 repetitions are 1001000 runs, and seed 18446744073709551615 is the largest of
// 64 bits, so the second run has none. The range 5:1:1 steps upwards from 5 and would move away
// from 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Experiment_Refused,
    ::testing::Values(
        Bad_Experiment{"unknown_key", "--seed 1 --vary ants=1,2 --table t.csv", "'ants'"},
        Bad_Experiment{"empty_list", "--seed 1 --vary num_tolvek= --table t.csv", "empty"},
        Bad_Experiment{"empty_item", "--seed 1 --vary num_tolvek=1,,3 --table t.csv", "empty"},
        Bad_Experiment{"step_zero", "--seed 1 --vary num_tolvek=1:0:5 --table t.csv", "step 0"},
        Bad_Experiment{"step_away", "--seed 1 --vary num_tolvek=5:1:1 --table t.csv", "away"},
        Bad_Experiment{"not_a_range", "--seed 1 --vary num_tolvek=1:5 --table t.csv",
                       "FIRST:STEP:LAST"},
        Bad_Experiment{"bad_value", "--seed 1 --vary num_tolvek=1,x --table t.csv", "'x'"},
        Bad_Experiment{"varied_twice",
                       "--seed 1 --vary num_tolvek=1,2 --vary NUM_TOLVEK=3 --table t.csv",
                       "varied twice"},
        Bad_Experiment{"varied_and_set",
                       "--seed 1 --vary num_tolvek=1,2 --set Num_Tolvek=3 --table t.csv",
                       "both varied and fixed"},
        Bad_Experiment{"unknown_metric", "--seed 1 --until ants=0 --table t.csv",
                       "unknown metric 'ants'"},
        Bad_Experiment{"unknown_operator", "--seed 1 --until living_ants==0 --table t.csv",
                       "unknown operator '=='"},
        Bad_Experiment{"no_operator", "--seed 1 --until living_ants --table t.csv",
                       "unknown operator ''"},
        Bad_Experiment{"until_not_integer", "--seed 1 --until living_ants=1.5 --table t.csv",
                       "not an integer"},
        Bad_Experiment{"jobs_zero", "--seed 1 --jobs 0 --table t.csv", "--jobs"},
        Bad_Experiment{"shard_zero", "--seed 1 --shard 0/3 --table t.csv", "--shard"},
        Bad_Experiment{"shard_past_n", "--seed 1 --shard 4/3 --table t.csv", "--shard"},
        Bad_Experiment{"shard_malformed", "--seed 1 --shard 2 --table t.csv", "--shard"},
        Bad_Experiment{"too_many_runs",
                       "--seed 1 --vary num_tolvek=1:1:1001 --repetitions 1000 --table t.csv",
                       "more than 1000000 runs"},
        Bad_Experiment{"range_too_long", "--seed 1 --vary num_tolvek=0:1:2000000 --table t.csv",
                       "more than 1000000"},
        Bad_Experiment{"seeds_past_64_bits",
                       "--seed 18446744073709551615 --runs 2 --jobs 1 --table t.csv", "pass"},
        Bad_Experiment{"no_seed", "--vary num_tolvek=1,2 --table t.csv", "--seed"},
        Bad_Experiment{"no_output", "--seed 1 --vary num_tolvek=1,2", "at least one of"},
        Bad_Experiment{"single_run_output", "--seed 1 --runs 2 --jobs 1 --table t.csv --csv c.csv",
                       "single run"},
        Bad_Experiment{"until_and_table_with_csv",
                       "--seed 1 --until living_ants=0 --csv c.csv --table t.csv",
                       "option --csv means nothing in an experiment, which --table makes this"},
        Bad_Experiment{"vary_with_trace",
                       "--seed 1 --vary num_eggs=1,2 --trace x.txt --stats s.csv",
                       "option --trace means nothing in an experiment, which --vary makes this"},
        Bad_Experiment{
            "until_with_runs_and_png",
            "--seed 1 --runs 2 --until living_ants=0 --summary s.csv --png f.png",
            "option --png means nothing in an experiment, which --until with --runs makes"},
        Bad_Experiment{"merge_with_ticks", "--merge p1.csv p2.csv --ticks 50 --table t.csv",
                       "option --ticks means nothing in a merge of shards: the parts hold"},
        Bad_Experiment{"merge_with_jobs", "--merge t.csv --jobs 2 --stats s.csv",
                       "option --jobs means nothing in a merge of"},
        Bad_Experiment{"merge_with_no_draw", "--merge t.csv --no-draw --stats s.csv",
                       "option --no-draw means nothing in a merge of"},
        Bad_Experiment{"merge_with_invariants",
                       "--merge p1.csv --check-invariants --check-every 5 --table t.csv",
                       "option --check-invariants means nothing in a merge of shards"},
        Bad_Experiment{"runs_and_repetitions", "--seed 1 --runs 2 --repetitions 2 --table t.csv",
                       "not both"},
        Bad_Experiment{"same_output_twice", "--seed 1 --runs 2 --table t.csv --stats ./t.csv",
                       "same file"},
        Bad_Experiment{"standard_output", "--seed 1 --runs 2 --table -", "standard output"},
        Bad_Experiment{"standard_output_by_name", "--seed 1 --runs 2 --table /dev/stdout",
                       "standard output"},
        Bad_Experiment{"missing_folder", "--seed 1 --runs 2 --table nowhere/t.csv", "nowhere"},
        Bad_Experiment{"nothing_to_resume", "--seed 1 --runs 2 --resume --table t.csv",
                       "nothing to resume"},
        Bad_Experiment{"resume_without_a_file", "--seed 1 --runs 2 --resume --table /dev/null",
                       "--resume needs an output that is a file"},
        Bad_Experiment{"summary_is_the_journal",
                       "--seed 1 --runs 2 --jobs 1 --table t.csv --summary t.csv.journal",
                       "is the experiment's journal t.csv.journal"},
        Bad_Experiment{"stats_is_the_journal_spelt_otherwise",
                       "--seed 1 --runs 2 --jobs 1 --table t.csv --stats ./t.csv.journal",
                       "is the experiment's journal t.csv.journal"},
        Bad_Experiment{"shard_output_is_its_journal",
                       "--seed 10 --runs 5 --every 10 --shard 1/2 --table p1.csv --summary "
                       "p1.csv.journal",
                       "is the experiment's journal p1.csv.journal"},
        Bad_Experiment{"merge_with_settings", "--merge a b --seed 1 --table t.csv",
                       "option --seed means nothing in a merge of shards"},
        Bad_Experiment{"merge_nothing", "--merge --table t.csv", "needs the parts"}),
    [](const auto& info) { return std::string(info.param.name); });

// Statistics of a tiny experiment, worked out by hand: living ants 1, 2, 4 give
// mean 7/3 and standard deviation sqrt(((-4/3)^2 + (-1/3)^2 + (5/3)^2) / 2) = sqrt(7/3).
TEST(Experiment_Report, StatisticsMatchValuesWorkedOutByHand) {
    const std::string dir = Fresh_Folder("report");
    TSim_Options options;
    // Going through the real parser gives the plan the same options a user would. Three
    // repetitions of two num_eggs values make runs 1 to 6 with seeds 50 to 55, and --until is
    // there because run 4 is recorded as stopped by it.
    const TResult parsed =
        Parse_Sim_Options({"--seed", "50", "--ticks", "10", "--every", "10", "--until",
                           "living_ants>=9", "--vary", "num_eggs=3,6", "--repetitions", "3",
                           "--stats", dir + "st.csv", "--summary", dir + "s.csv"},
                          options);
    ASSERT_TRUE(parsed) << parsed.Message();
    const TExperiment_Plan plan(options);
    TExperiment_Report report(plan, {"", dir + "s.csv", dir + "st.csv", ""});
    const TResult opened = report.Open();
    ASSERT_TRUE(opened) << opened.Message();
    // Sets only the figures the test follows; the rest keep their defaults and are expected as
    // zeros. Ant_Count repeats the living ants, so the columns of living_ants and ants_in_array
    // must come out equal.
    auto row = [](uint64_t tick, int32_t living, int32_t woods) {
        TTick_Figures f;
        f.Tick = tick;
        f.Live_Ants = living;
        f.Ant_Count = living;
        f.Hill_Woods = woods;
        return f;
    };
    // Combination 1: three runs to tick 10. Combination 2: one run stops at tick 4.
    const std::vector<TRun_Record> runs = {{1, 10, false, {row(0, 5, 50), row(10, 1, 10)}},
                                           {2, 10, false, {row(0, 5, 50), row(10, 2, 20)}},
                                           {3, 10, false, {row(0, 5, 50), row(10, 4, 40)}},
                                           {4, 4, true, {row(0, 5, 50), row(4, 9, 51)}},
                                           {5, 10, false, {row(0, 5, 50), row(10, 6, 70)}},
                                           {6, 10, false, {row(0, 5, 50), row(10, 8, 90)}}};
    // The report is used in a fixed order: opened once, given the runs by ascending number, then
    // finished. The files are read only after Finish.
    for (const TRun_Record& r : runs) {
        const TResult added = report.Add(r);
        ASSERT_TRUE(added) << added.Message();
    }
    const TResult finished = report.Finish();
    ASSERT_TRUE(finished) << finished.Message();

    const std::vector<std::string> stats = Lines(Slurp(dir + "st.csv"));
    // Run 4 stopped at tick 4: no row of its own, carried at its last state to tick 10.
    ASSERT_EQ(stats.size(), 5u);
    EXPECT_EQ(stats[0].rfind(
                  "combination,num_eggs,tick,runs,living_ants_mean,living_ants_sd,living_ants_min,"
                  "living_ants_max,ants_in_array_mean,",
                  0),
              0u);
    const std::string zeros = ",0.000000,0.000000,0,0";
    // Each of the eight figures has four columns: mean, standard deviation, minimum and maximum.
    // The living text is used twice, for living_ants and ants_in_array, then come hill_woods and
    // five figures that stay zero. The last column counts the runs still going at that tick.
    auto expect_row = [&](const std::string& line, const std::string& head,
                          const std::string& living, const std::string& woods,
                          const std::string& nothing, const std::string& running) {
        EXPECT_EQ(line, head + living + living + woods + nothing + nothing + nothing + nothing +
                            nothing + running);
    };
    expect_row(stats[1], "1,3,0,3", ",5.000000,0.000000,5,5", ",50.000000,0.000000,50,50", zeros,
               ",3");
    // The woods are ten times the ants in these three runs, so their mean and deviation are ten
    // times as large too: 23.333333 and 15.275252.
    expect_row(stats[2], "1,3,10,3", ",2.333333,1.527525,1,4", ",23.333333,15.275252,10,40", zeros,
               ",3");
    expect_row(stats[3], "2,6,0,3", ",5.000000,0.000000,5,5", ",50.000000,0.000000,50,50", zeros,
               ",3");
    // Run 4 counts with its state from tick 4, so the ants are 9, 6 and 8 with mean 23/3, and the
    // woods 51, 70 and 90 with mean 211/3. All three runs enter the figures, but only two were
    // still running, hence 3 near the start and 2 at the end.
    expect_row(stats[4], "2,6,10,3", ",7.666667,1.527525,6,9", ",70.333333,19.502137,51,90", zeros,
               ",2");

    const std::vector<std::string> summary = Lines(Slurp(dir + "s.csv"));
    ASSERT_EQ(summary.size(), 7u);
    // The summary gives the tick at which run 4 really ended, 4, and its last measured figures;
    // carrying its state on to tick 10 concerns the statistics only. Its seed is 50 + 3 = 53.
    EXPECT_EQ(summary[4], "4,53,2,6,4,until,9,9,51,0,0,0,0,0");
    EXPECT_EQ(summary[6], "6,55,2,6,10,ticks,8,8,90,0,0,0,0,0");
}
} // namespace
