// The runner's outputs: refused before the run, complete or absent after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/sim_process.h"

namespace {
using sim_process::Quoted;
using sim_process::Run_Sim;
using sim_process::Slurp;

// Counts newline characters, so text after the last newline is not counted; a result of 1
// therefore means one line that is properly ended.
int Lines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// Every case writes r.csv, which holds "old" before the run.
struct Failing_Output {
    // Becomes part of the gtest name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // Passed through In() for the {D} placeholder and then read by a shell, which is why a row can
    // carry its own redirection such as >/dev/full.
    const char* args;
    const char* message; // part of the one line on stderr
    // Shell commands that run ahead of the program in the same shell, so limits and signal
    // settings made there are inherited by it.
    const char* shell_prefix;
};

class Sim_Failing_Output : public sim_process::Folder,
                           public ::testing::WithParamInterface<Failing_Output> {};

// Status 1 stands for a run that started and then failed, against status 2 for one refused
// beforehand. The failing output is not always r.csv: in most rows r.csv is a healthy second
// output, which must stay untouched because its neighbour failed.
TEST_P(Sim_Failing_Output, ExitsOneAndLeavesTheOldFile) {
    { std::ofstream(Dir + "/r.csv") << "old\n"; }
    // Taken after r.csv is written, so it already holds that file's name and size and any
    // difference afterwards comes from the run.
    const std::string before = Listing();
    const sim_process::Result r = Run_Sim(In(GetParam().args), false, GetParam().shell_prefix);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    // Only a part is compared, because in the file size rows the full message would hold the
    // folder's path, which the table cannot know.
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(Dir + "/r.csv"), "old\n");
    EXPECT_EQ(Listing(), before); // no temporary file left behind either
}

// Writing to /dev/full fails with ENOSPC, which gives a full disk without filling one. In the last
// two rows r.csv itself is the output that fails, through ulimit -f. A process over that limit
// gets SIGXFSZ, which kills it by default; with the signal ignored, the write returns EFBIG
// instead. An ignored signal stays ignored across exec, so trap '' in the shell reaches the
// program, while the last row leaves the handling to the program itself.
INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Failing_Output,
    ::testing::Values(
        Failing_Output{"trace_full_device",
                       "--ticks 200 --no-draw --trace /dev/full --csv {D}/r.csv",
                       "cannot write /dev/full: No space left on device", ""},
        Failing_Output{"csv_full_device", "--ticks 200 --no-draw --csv /dev/full --trace {D}/r.csv",
                       "cannot write /dev/full: No space left on device", ""},
        Failing_Output{"summary_full_device",
                       "--ticks 20 --no-draw --seed 1 --runs 2 --summary /dev/full --csv {D}/r.csv",
                       "cannot write /dev/full: No space left on device", ""},
        Failing_Output{"plot_full_device", "--ticks 20 --no-draw --plot /dev/full --csv {D}/r.csv",
                       "cannot write /dev/full: No space left on device", ""},
        Failing_Output{"png_full_device", "--ticks 2 --png /dev/full --csv {D}/r.csv",
                       "cannot write /dev/full: No space left on device", ""},
        Failing_Output{"trace_on_full_stdout",
                       "--ticks 200 --no-draw --trace - --csv {D}/r.csv >/dev/full",
                       "cannot write standard output: No space left on device", ""},
        Failing_Output{"summary_line_on_full_stdout",
                       "--ticks 5 --no-draw --csv {D}/r.csv >/dev/full",
                       "cannot write standard output: No space left on device", ""},
        // The file stops mid-line, as on a full disk.
        Failing_Output{"trace_past_file_size_limit",
                       "--seed 1 --ticks 2000 --no-draw --trace {D}/r.csv", "r.csv: File too large",
                       "trap '' XFSZ; ulimit -f 64;"},
        // The same with SIGXFSZ as the shell leaves it: the program must not die of it.
        Failing_Output{"trace_past_file_size_limit_signal",
                       "--seed 1 --ticks 2000 --no-draw --trace {D}/r.csv", "r.csv: File too large",
                       "ulimit -f 64;"}),
    [](const auto& info) { return std::string(info.param.name); });

// An experiment's output that fails names the file and the system's reason, as a run's does;
// of several that fail, the one whose write failed first. r.csv, another output, keeps "old".
struct Failing_Experiment_Output {
    const char* name;
    const char* first; // a run made before, without the limit; empty for none
    const char* args;  // {E}: the experiment below
    const char* shell_prefix;
    const char* message; // the whole line after "velbor-sim: "
};

class Sim_Failing_Experiment_Output
    : public sim_process::Folder,
      public ::testing::WithParamInterface<Failing_Experiment_Output> {
  protected:
    std::string With_Experiment(std::string args) const {
        for (size_t at; (at = args.find("{E}")) != std::string::npos;)
            args.replace(at, 3, Six_Runs);
        return In(args);
    }

    // Two combinations of three runs: a journal of 51 kB, a table of 62 kB, and statistics of
    // 126 kB, half of them written when the fourth run comes, while the table holds 31 kB.
    static constexpr const char* Six_Runs =
        "--seed 1 --ticks 3000 --vary num_eggs=0,5 --repetitions 3 --every 10 --quiet";
};

TEST_P(Sim_Failing_Experiment_Output, NamesTheFileAndTheReason) {
    const Failing_Experiment_Output& c = GetParam();
    if (*c.first) {
        ASSERT_EQ(Run_Sim(With_Experiment(c.first)).status, 0);
    }
    { std::ofstream(Dir + "/r.csv") << "old\n"; }
    const sim_process::Result r = Run_Sim(
        With_Experiment(std::string(c.args) + " --summary {D}/r.csv"), false, c.shell_prefix);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "velbor-sim: " + Text_In(c.message) + "\n");
    EXPECT_EQ(Slurp(Dir + "/r.csv"), "old\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Failing_Experiment_Output,
    ::testing::Values(
        Failing_Experiment_Output{"table_full_device", "", "{E} --table /dev/full", "",
                                  "cannot write /dev/full: No space left on device"},
        Failing_Experiment_Output{"stats_full_device", "",
                                  "{E} --table {D}/t.csv --stats /dev/full", "",
                                  "cannot write /dev/full: No space left on device"},
        Failing_Experiment_Output{
            "survival_full_device", "",
            "{E} --until living_ants=0 --table {D}/t.csv --survival /dev/full", "",
            "cannot write /dev/full: No space left on device"},
        Failing_Experiment_Output{"plot_full_device", "", "{E} --table {D}/t.csv --plot /dev/full",
                                  "", "cannot write /dev/full: No space left on device"},
        // 96 kB: the journal and the table fit, the statistics do not.
        Failing_Experiment_Output{"stats_past_file_size_limit", "",
                                  "{E} --table {D}/t.csv --stats {D}/st.csv", "ulimit -f 192;",
                                  "cannot write {D}/st.csv: File too large"},
        Failing_Experiment_Output{
            "stats_past_file_size_limit_signal", "", "{E} --table {D}/t.csv --stats {D}/st.csv",
            "trap '' XFSZ; ulimit -f 192;", "cannot write {D}/st.csv: File too large"},
        // 48 kB, and no journal: the statistics fail first, the table later.
        Failing_Experiment_Output{"merge_stats_fail_before_the_table", "{E} --table {D}/t.csv",
                                  "--merge {D}/t.csv --table {D}/t2.csv --stats {D}/st.csv",
                                  "ulimit -f 96;", "cannot write {D}/st.csv: File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether this process may make a mount namespace of its own, for a small tmpfs to fill.
bool Has_Mount_Namespaces() {
    return std::system("unshare -rm true >/dev/null 2>&1") == 0;
}

// What the shell commands print, run in a mount namespace of their own with a tmpfs of size
// mounted over folder, which they call $d; $2 is velbor-sim.
std::string On_Small_Tmpfs(const std::string& folder, const std::string& size,
                           const std::string& commands) {
    const std::string script = "unshare -rm sh -c 'd=\"$1\" && mount -t tmpfs -o size=" + size +
                               " tmpfs \"$d\" && " + commands + "' sh " + Quoted(folder) + " " +
                               Quoted(VELBOR_SIM_PATH);
    FILE* p = popen(script.c_str(), "r");
    std::string out;
    for (int ch; (ch = fgetc(p)) != EOF;)
        out += static_cast<char>(ch);
    pclose(p);
    return out;
}

// A full filesystem under an experiment: the statistics' write fails first, and the line names
// them, not the table that failed after them.
using Sim_Full_Filesystem_Experiment = sim_process::Folder;

TEST_F(Sim_Full_Filesystem_Experiment, NamesTheOutputThatFailedFirst) {
    if (!Has_Mount_Namespaces())
        GTEST_SKIP() << "no mount namespace here (unshare -rm fails), so no tmpfs to fill";
    // 112 kB: the journal and half of the table fit, then the statistics come.
    const std::string out = On_Small_Tmpfs(
        Dir, "112k",
        "\"$2\" --seed 1 --ticks 3000 --vary num_eggs=0,5 --repetitions 3 --every 10 "
        "--quiet --table \"$d/t.csv\" --stats \"$d/st.csv\" 2>&1; echo status=$?");
    EXPECT_EQ(out,
              "velbor-sim: cannot write " + Dir + "/st.csv: No space left on device\nstatus=1\n");
}

// Standard output into a pipe whose reader has gone: a write error, not death by SIGPIPE.
using Sim_Closed_Pipe = sim_process::Folder;

TEST_F(Sim_Closed_Pipe, ExitsOneAndRemovesTheTemporaryFiles) {
    { std::ofstream(Dir + "/r.csv") << "old\n"; }
    const std::string before = Listing();
    const std::string script = "set -o pipefail; " + Quoted(VELBOR_SIM_PATH) +
                               " --ticks 3000 --seed 1 --no-draw --trace - --csv " +
                               Quoted(Dir + "/r.csv") + " 2>" + Quoted(Dir + "_err.txt") +
                               " | head -c 10 >/dev/null";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string err = Slurp(Dir + "_err.txt");
    unlink((Dir + "_err.txt").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_EQ(err, "velbor-sim: cannot write standard output: Broken pipe\n");
    EXPECT_EQ(Slurp(Dir + "/r.csv"), "old\n");
    EXPECT_EQ(Listing(), before);
}

// An output whose path turns into a folder while the run goes: the run fails, and the outputs
// renamed before it get their old content back.
using Sim_Output_Taken_Away = sim_process::Folder;

// The order matters: the run has to get past its checks at the start while c.csv is still free,
// and the folder has to be there before the outputs are renamed into place. A file cannot be
// renamed onto a folder, so the last step for c.csv fails when t.txt may already hold its new
// content.
TEST_F(Sim_Output_Taken_Away, LeavesEveryEarlierOutputAsItWas) {
    { std::ofstream(Dir + "/t.txt") << "old\n"; }
    const pid_t pid = fork();
    if (pid == 0) {
        // Both streams of the child go to /dev/null to keep its messages out of the test's own
        // output.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(VELBOR_SIM_PATH, "velbor-sim", "--seed", "1", "--ticks", "3000", "--no-draw",
              "--trace", (Dir + "/t.txt").c_str(), "--csv", (Dir + "/c.csv").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The temporary file is the sign that the outputs have been opened and the run is on its way;
    // making the folder any earlier would test the refusal before the run instead.
    EXPECT_TRUE(sim_process::Wait_For_Output(Dir, "c.csv.tmp-"));
    // This also guards the timing: had the run already finished, c.csv would exist as a file and
    // mkdir would fail.
    ASSERT_EQ(mkdir((Dir + "/c.csv").c_str(), 0755), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Slurp(Dir + "/t.txt"), "old\n");
    // Each entry is a path and a size. The 4 bytes are "old" and its newline, the folder is the
    // one made above, and a leftover temporary file would add an entry.
    EXPECT_EQ(Listing(), "./c.csv 4096 \n./t.txt 4 \n");
}

// A real full filesystem: a small tmpfs in a mount namespace of its own.
using Sim_Full_Filesystem = sim_process::Folder;

TEST_F(Sim_Full_Filesystem, ExitsOneAndLeavesTheOldFile) {
    if (!Has_Mount_Namespaces())
        GTEST_SKIP() << "no mount namespace here (unshare -rm fails), so no tmpfs to fill";
    const std::string out =
        On_Small_Tmpfs(Dir, "256k",
                       "echo old > \"$d/r.csv\" && \"$2\" --seed 1 --ticks 200 --no-draw --trace "
                       "\"$d/t.txt\" --csv \"$d/r.csv\" 2>&1; echo status=$?; cat \"$d/r.csv\"; "
                       "ls -A \"$d\"");
    EXPECT_EQ(out, "velbor-sim: cannot write " + Dir +
                       "/t.txt: No space left on device\nstatus=1\nold\nr.csv\n");
}

// Folder holds my.ini, r.csv and sub/ before every refused run; for a run without privileges
// sub/ cannot be written and my.ini cannot be read.
struct Refused {
    const char* name;
    const char* args;
    bool unprivileged;
};

class Sim_Refused : public sim_process::Folder, public ::testing::WithParamInterface<Refused> {};

TEST_P(Sim_Refused, ExitsTwoAndWritesNothing) {
    ASSERT_EQ(mkdir((Dir + "/sub").c_str(), 0755), 0);
    { std::ofstream(Dir + "/my.ini") << "[Options]\nnum_tolvek=7\n"; }
    { std::ofstream(Dir + "/r.csv") << "old\n"; }
    const bool unprivileged = GetParam().unprivileged;
    chmod((Dir + "/my.ini").c_str(), unprivileged ? 0200 : 0600);
    chmod((Dir + "/sub").c_str(), unprivileged ? 0555 : 0755);
    chmod(Dir.c_str(), 0755);
    const std::string before = Listing();
    const sim_process::Result r = Run_Sim(In(GetParam().args), unprivileged);
    chmod((Dir + "/my.ini").c_str(), 0600);
    chmod((Dir + "/sub").c_str(), 0755);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(Slurp(Dir + "/my.ini"), "[Options]\nnum_tolvek=7\n");
    EXPECT_EQ(Slurp(Dir + "/r.csv"), "old\n");
}

// Several rows spell one file in two ways, with /./, // or sub/../, so comparing the paths as text
// would miss the clash. same.txt and x.png do not exist yet, so looking up existing files would
// not be enough either. Seeds count up by one per run: 18446744073709551614 is 2^64 - 2, so three
// runs would need 2^64 - 2, 2^64 - 1 and 2^64, and the third does not fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Refused,
    ::testing::Values(
        Refused{"summary_is_settings", "--ini {D}/my.ini --summary {D}/my.ini", false},
        Refused{"csv_is_settings_spelt_otherwise", "--ini {D}/my.ini --csv {D}/sub/../my.ini",
                false},
        Refused{"trace_is_settings", "--ini {D}/my.ini --trace {D}//my.ini", false},
        Refused{"trace_and_csv_one_new_file", "--trace {D}/same.txt --csv {D}/./same.txt", false},
        Refused{"png_and_plot_one_file", "--png {D}/x.png --plot {D}/sub/../x.png", false},
        Refused{"csv_and_summary_one_old_file", "--csv {D}/r.csv --summary {D}/./r.csv", false},
        Refused{"stdout_twice", "--csv - --trace -", false},
        Refused{"stdout_spelt_two_ways", "--csv - --trace /dev/stdout", false},
        Refused{"value_missing", "--csv", false},
        Refused{"value_is_an_option", "--csv --no-draw --ticks 5", false},
        Refused{"folder_missing", "--csv {D}/none/r.csv", false},
        Refused{"output_is_a_folder", "--trace {D}/sub", false},
        Refused{"png_folder_missing", "--ticks 5 --png {D}/none/f.png", false},
        Refused{"plot_is_a_folder", "--ticks 5 --plot {D}/sub/", false},
        Refused{"folder_not_writable", "--csv {D}/sub/r.csv", true},
        Refused{"png_folder_not_writable", "--png {D}/sub/f.png", true},
        Refused{"seed_range_past_64_bits",
                "--runs 3 --seed 18446744073709551614 --summary {D}/s.csv", false},
        Refused{"check_every_alone", "--check-every 10 --csv {D}/c.csv", false},
        Refused{"settings_is_a_folder", "--ini {D}/sub --csv {D}/c.csv", false},
        Refused{"settings_missing", "--ini {D}/none.ini --csv {D}/c.csv", false},
        Refused{"settings_not_readable", "--ini {D}/my.ini --ticks 1 --no-draw", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the user cannot read, in a folder the user can write: its content could not be kept
// aside while the outputs go into place, so it is not written over.
using Sim_Unreadable_Output = sim_process::Folder;

TEST_F(Sim_Unreadable_Output, IsRefusedBeforeTheRun) {
    const std::string folder = Dir + "/mine", file = folder + "/r.csv";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    { std::ofstream(file) << "old\n"; }
    chmod(file.c_str(), 0200);
    const sim_process::Result r = Run_Sim("--ticks 1 --no-draw --csv " + Quoted(file), true);
    chmod(file.c_str(), 0600);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err,
              "velbor-sim: --csv: cannot write " + file + ": it exists and cannot be read\n");
    EXPECT_EQ(Slurp(file), "old\n");
    EXPECT_EQ(Listing(), "./mine 4096 \n./mine/r.csv 4 \n");
}

// /dev/stdout is written as "-" is: into whatever standard output is, appending
// if the shell appends, with the summary line moved to stderr.
TEST(Sim_Standard_Output, DevStdoutIsWrittenInPlace) {
    const sim_process::Result r = Run_Sim("--ticks 3 --no-draw --csv /dev/stdout");
    EXPECT_EQ(r.status, 0) << r.err;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the CSV header.
    EXPECT_EQ(r.out.rfind("tick,living_ants,", 0), 0u) << r.out;
    EXPECT_EQ(Lines(r.out), 5); // the header, ticks 0 to 3
    EXPECT_EQ(r.err.rfind("ticks=3 live=", 0), 0u) << r.err;
}

// Any output given as "-" gets standard output to itself: the same bytes as its file, and the
// summary line on stderr.
struct Stdout_Case {
    const char* name;
    const char* option;
};

class Sim_Output_To_Stdout : public sim_process::Folder,
                             public ::testing::WithParamInterface<Stdout_Case> {};

TEST_P(Sim_Output_To_Stdout, HoldsOnlyThatOutput) {
    const std::string run = std::string("--seed 1 --ticks 3 ") + GetParam().option + " ";
    const std::string file = Dir + "/f";
    ASSERT_EQ(Run_Sim(run + Quoted(file)).status, 0);
    const sim_process::Result r = Run_Sim(run + "-");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == Slurp(file)) << r.out.substr(0, 80);
    EXPECT_EQ(r.err.rfind("ticks=3 live=", 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Table, Sim_Output_To_Stdout,
                         ::testing::Values(Stdout_Case{"trace", "--trace"},
                                           Stdout_Case{"csv", "--csv"},
                                           Stdout_Case{"summary", "--summary"},
                                           Stdout_Case{"png", "--png"},
                                           Stdout_Case{"plot", "--plot"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the seed_range_past_64_bits row: two runs use 2^64 - 2 and 2^64 - 1, the
// largest seed that fits.
TEST(Sim_Refused_Seeds, TheLastSeedIsStillTaken) {
    const sim_process::Result r =
        Run_Sim("--runs 2 --seed 18446744073709551614 --ticks 1 --no-draw --summary /dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
}

// Settings come from any readable stream.
struct Settings_Stream {
    const char* name;
    const char* shell_prefix; // makes the settings readable at ini
    // Put into the command without quotes, so that the shell can act on it, as it must for <( ).
    const char* ini;
    // Process substitution needs bash; the other rows get by with /bin/sh.
    const char* shell;
};

class Sim_Settings_Stream : public sim_process::Folder,
                            public ::testing::WithParamInterface<Settings_Stream> {};

// A stream gives its bytes once, so settings that were opened or read a second time would be lost
// here although an ordinary file would hide the mistake.
TEST_P(Sim_Settings_Stream, GivesTheStreamedSettings) {
    ASSERT_EQ(mkfifo((Dir + "/fifo").c_str(), 0600), 0);
    std::string args =
        In(std::string("--ini ") + GetParam().ini + " --ticks 0 --no-draw --trace {D}/t.txt");
    const sim_process::Result r =
        Run_Sim(args, false, In(GetParam().shell_prefix), GetParam().shell);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream trace(Slurp(Dir + "/t.txt"));
    std::string line;
    // The trace begins with a "tick 0" line and the settings follow on the second, so the first
    // line is read and dropped.
    std::getline(trace, line);
    std::getline(trace, line);
    // The leading 7 is the num_tolvek that came through the stream; the other numbers are the same
    // in every row.
    EXPECT_EQ(line, "settings 7 70 50 5 100 400 320");
}

// The doubled backslash leaves \n for printf to turn into a newline. The fifo's writer runs in the
// background because opening a fifo for writing waits for a reader, and the program that reads it
// starts only afterwards.
INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Settings_Stream,
    ::testing::Values(Settings_Stream{"pipe_as_dev_stdin", "printf '[Options]\\nnum_tolvek=7\\n' |",
                                      "/dev/stdin", "/bin/sh"},
                      Settings_Stream{"fifo",
                                      "(printf '[Options]\\nnum_tolvek=7\\n' > {D}/fifo &);",
                                      "{D}/fifo", "/bin/sh"},
                      Settings_Stream{"process_substitution", "",
                                      "<(printf '[Options]\\nnum_tolvek=7\\n')", "/bin/bash"}),
    [](const auto& info) { return std::string(info.param.name); });

// File names are bytes: a name that is not UTF-8 is the file written or read, and the file
// whose name is that name's UTF-8 look-alike (U+FFFD for each stray byte) is left alone.
struct Byte_Name {
    const char* name;
    const char* args;
    const char* made;    // below the folder
    const char* content; // what it starts with
};

class Sim_Byte_Name : public sim_process::Folder,
                      public ::testing::WithParamInterface<Byte_Name> {};

// The look-alike settings hold 9 and the real ones 7, so the trace tells which file was read. When
// adding names, mind that a hex escape in C++ takes in every hex digit after it: "\xE9t" works
// because t is not one, while a letter from a to f would be swallowed.
TEST_P(Sim_Byte_Name, IsTheFileUsed) {
    { std::ofstream(Dir + "/\xEF\xBF\xBD.csv") << "PRECIOUS\n"; }
    { std::ofstream(Dir + "/\xEF\xBF\xBDt\xEF\xBF\xBD.ini") << "[Options]\nnum_tolvek=9\n"; }
    { std::ofstream(Dir + "/\xE9t\xE9.ini") << "[Options]\nnum_tolvek=7\n"; }
    const sim_process::Result r = Run_Sim(In(GetParam().args));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(Dir + "/" + GetParam().made).rfind(GetParam().content, 0), 0u)
        << Slurp(Dir + "/" + GetParam().made);
    // A program that turned the name into UTF-8 and back would have written its CSV over this
    // file.
    EXPECT_EQ(Slurp(Dir + "/\xEF\xBF\xBD.csv"), "PRECIOUS\n");
    EXPECT_EQ(Slurp(Dir + "/\xEF\xBF\xBDt\xEF\xBF\xBD.ini"), "[Options]\nnum_tolvek=9\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Byte_Name,
    ::testing::Values(Byte_Name{"csv", "--ticks 5 --seed 1 --no-draw --csv {D}/\xFF.csv",
                                "\xFF.csv", "tick,living_ants,"},
                      Byte_Name{"settings_file",
                                "--ticks 0 --no-draw --ini {D}/\xE9t\xE9.ini --trace {D}/t.txt",
                                "t.txt", "tick 0\nsettings 7 70 "},
                      Byte_Name{"experiment_table",
                                "--seed 1 --ticks 5 --runs 2 --jobs 1 --table {D}/\xFF.csv",
                                "\xFF.csv", "run,seed,combination,tick,"}),
    [](const auto& info) { return std::string(info.param.name); });

// Settings files in each encoding the window reads; what it calls unreadable is refused.
struct Settings_Content {
    const char* name;
    // A std::string and not a const char*, because UTF-16 text is full of zero bytes that would
    // end a C string.
    std::string bytes;
    int status;
    const char* result; // the trace's settings line, or part of the one line on stderr
};

class Sim_Settings_Content : public sim_process::Folder,
                             public ::testing::WithParamInterface<Settings_Content> {};

TEST_P(Sim_Settings_Content, IsReadAsTheWindowReadsIt) {
    { std::ofstream(Dir + "/s.ini", std::ios::binary) << GetParam().bytes; }
    const sim_process::Result r =
        Run_Sim(In("--ini {D}/s.ini --ticks 0 --no-draw --trace {D}/t.txt"));
    ASSERT_EQ(r.status, GetParam().status) << r.err;
    // The status also decides how result is read: as part of the error line here, as the whole
    // settings line further down.
    if (GetParam().status != 0) {
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(GetParam().result), std::string::npos) << r.err;
        // The settings file with its own size is the only entry, so no trace was begun.
        EXPECT_EQ(Listing(), "./s.ini " + std::to_string(GetParam().bytes.size()) + " \n");
        return;
    }
    std::istringstream trace(Slurp(Dir + "/t.txt"));
    std::string line;
    std::getline(trace, line);
    std::getline(trace, line);
    EXPECT_EQ(line, GetParam().result);
}

// Works for ASCII only, where the high byte of each UTF-16 unit is zero: "[" becomes 5B 00 in
// little-endian order and 00 5B in big-endian order. The optional mark in front is FF FE or FE FF.
std::string Utf16_Of(const std::string& ascii, bool big_endian, bool mark) {
    std::string out = !mark ? "" : big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char ch : ascii) {
        out += big_endian ? '\0' : ch;
        out += big_endian ? ch : '\0';
    }
    return out;
}

// 25 bytes long, hence 50 in UTF-16 and 52 with the mark. The cut rows add one byte to get 53 and
// 51, an odd count that cannot be whole UTF-16 units.
const std::string Seven_Ants = "[Options]\r\nnum_tolvek=7\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Settings_Content,
    ::testing::Values(
        Settings_Content{"eight_bit", Seven_Ants, 0, "settings 7 70 50 5 100 400 320"},
        Settings_Content{"utf16_le", Utf16_Of(Seven_Ants, false, true), 0,
                         "settings 7 70 50 5 100 400 320"},
        Settings_Content{"utf16_le_without_mark", Utf16_Of(Seven_Ants, false, false), 0,
                         "settings 7 70 50 5 100 400 320"},
        Settings_Content{"utf16_be_without_mark", Utf16_Of(Seven_Ants, true, false), 0,
                         "settings 7 70 50 5 100 400 320"},
        Settings_Content{"utf16_cut", Utf16_Of(Seven_Ants, false, true) + "x", 2,
                         "cannot read settings file"},
        Settings_Content{"utf16_without_mark_cut", Utf16_Of(Seven_Ants, true, false) + "x", 2,
                         "cannot read settings file"},
        Settings_Content{"two_zero_bytes_first", std::string(2, '\0') + Seven_Ants, 2,
                         "cannot read settings file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal ends a long run after the current tick with every output whole.
struct Stop_Signal {
    const char* name;
    int signal;
};

class Sim_Stop_Signal : public sim_process::Folder,
                        public ::testing::WithParamInterface<Stop_Signal> {};

TEST_P(Sim_Stop_Signal, CompletesTheOutputsAndExits130) {
    const std::string trace = Dir + "/t.txt", csv = Dir + "/r.csv", out = Dir + "/out.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        // Redirects the descriptor itself, so the program started by execl inherits it and its
        // summary line lands in the file.
        freopen(out.c_str(), "w", stdout);
        execl(VELBOR_SIM_PATH, "velbor-sim", "--seed", "3", "--ticks", "100000000", "--no-draw",
              "--trace", trace.c_str(), "--csv", csv.c_str(), "--plot", (Dir + "/p.png").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Signalling before the outputs are open would prove nothing about completing them. This is
    // not an ASSERT, so that the child is stopped and collected even when the wait fails; its tick
    // count is too large for it to end soon by itself.
    EXPECT_TRUE(sim_process::Wait_For_Output(Dir, "r.csv.tmp-"));
    kill(pid, GetParam().signal);
    int status = 0;
    waitpid(pid, &status, 0);
    // False if the signal itself killed the program instead of being handled.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);

    const std::string rows = Slurp(csv);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), '\n');
    const int ticks = Lines(rows) - 2; // the header and tick 0 come first
    EXPECT_GT(ticks, 0);
    // The text ends with a newline, so the search starts one character before it and finds the end
    // of the row above. With "h\n0,5\n1,6\n", 10 characters long, it finds position 5, the last
    // row starts at 6, and the text up to its comma is "1", which equals 3 lines - 2.
    const size_t last_row = rows.rfind('\n', rows.size() - 2) + 1;
    EXPECT_EQ(rows.substr(last_row, rows.find(',', last_row) - last_row), std::to_string(ticks));

    const std::string text = Slurp(trace);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // The newline in the pattern ties it to the start of a line. The block for tick 0 opens the
    // file and so cannot match, which means that at least one later tick is needed.
    const size_t last_tick = text.rfind("\ntick ");
    ASSERT_NE(last_tick, std::string::npos);
    // The pattern is 6 characters long, so the number starts at last_tick + 6. For "\ntick 12\n"
    // found at 100, the number starts at 106, the next newline is at 108, and 108 - 100 - 6 gives
    // its 2 digits.
    EXPECT_EQ(text.substr(last_tick + 6, text.find('\n', last_tick + 1) - last_tick - 6),
              std::to_string(ticks));
    EXPECT_EQ(text.rfind("tick 0\n", 0), 0u);
    EXPECT_GT(Slurp(Dir + "/p.png").size(), 1000u);

    const std::string line = Slurp(out);
    // The CSV, the trace and this line must all name the same last tick; a disagreement would mean
    // that one output was cut at another point.
    EXPECT_EQ(line.rfind("ticks=" + std::to_string(ticks) + " live=", 0), 0u) << line;
    EXPECT_NE(line.find(" interrupted=1\n"), std::string::npos) << line;
    EXPECT_EQ(Lines(line), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, Sim_Stop_Signal,
                         ::testing::Values(Stop_Signal{"SIGINT", SIGINT},
                                           Stop_Signal{"SIGTERM", SIGTERM},
                                           Stop_Signal{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// A --png run draws only its last tick, yet one stopped by a signal writes the picture of the
// tick it stopped at, byte for byte that of a run of as many ticks.
class Sim_Stop_Picture : public sim_process::Folder,
                         public ::testing::WithParamInterface<Stop_Signal> {};

TEST_P(Sim_Stop_Picture, IsThePictureOfTheTickItStoppedAt) {
    const std::string out = Dir + "/out.txt", err = Dir + "/err.txt";
    const pid_t pid = sim_process::Start(
        sim_process::Words(In("--seed 5 --ticks 100000000 --png {D}/stopped.png --csv {D}/r.csv")),
        "", out, err);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(sim_process::Wait_For_Output(Dir, "r.csv.tmp-"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // some ticks, none drawn
    kill(pid, GetParam().signal);
    EXPECT_EQ(sim_process::Wait(pid), 130) << Slurp(err);

    const std::string line = Slurp(out);
    ASSERT_EQ(line.rfind("ticks=", 0), 0u) << line;
    EXPECT_NE(line.find(" interrupted=1\n"), std::string::npos) << line;
    const std::string ticks = line.substr(6, line.find(' ') - 6);
    EXPECT_GT(std::stoull(ticks), 0u);
    const sim_process::Result whole =
        Run_Sim(In("--seed 5 --ticks " + ticks + " --png {D}/whole.png"));
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string picture = Slurp(Dir + "/stopped.png");
    EXPECT_GT(picture.size(), 1000u);
    EXPECT_TRUE(picture == Slurp(Dir + "/whole.png")) << "stopped at tick " << ticks;
}

INSTANTIATE_TEST_SUITE_P(Signals, Sim_Stop_Picture,
                         ::testing::Values(Stop_Signal{"SIGINT", SIGINT},
                                           Stop_Signal{"SIGTERM", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

namespace {
// With many runs, the summary keeps one whole row for every finished run.
using Sim_Stop_Runs = sim_process::Folder;

TEST_F(Sim_Stop_Runs, SummaryHoldsTheFinishedRuns) {
    const std::string summary = Dir + "/s.csv", out = Dir + "/out.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        freopen(out.c_str(), "w", stdout);
        execl(VELBOR_SIM_PATH, "velbor-sim", "--seed", "40", "--runs", "100000", "--ticks", "300",
              "--no-draw", "--summary", summary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_TRUE(sim_process::Wait_For_Output(Dir, "s.csv.tmp-"));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    std::istringstream rows(Slurp(summary));
    std::string row;
    std::getline(rows, row);
    EXPECT_EQ(row, "seed,living_ants,hill_woods,hill_size");
    // Counts the rows and also predicts the next seed: the first row must start with "40,", the
    // second with "41,", so a lost or repeated row shows.
    int runs = 0;
    while (std::getline(rows, row)) {
        EXPECT_EQ(row.rfind(std::to_string(40 + runs) + ",", 0), 0u) << row;
        // Three commas make the four columns of the header, so a row cut off short fails.
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 3) << row;
        ++runs;
    }
    // The loop above passes on a summary with no rows, so this check is needed as well.
    EXPECT_GT(runs, 0);
    const std::string lines = Slurp(out);
    EXPECT_EQ(Lines(lines), runs + 1); // the interrupted run has a line but no row
    EXPECT_NE(lines.find(" interrupted=1\n"), std::string::npos);
}
} // namespace
