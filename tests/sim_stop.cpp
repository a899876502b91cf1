// Stop signals against a velbor-sim that cannot finish its tick: a second signal of any kind
// ends it at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/sim_process.h"

namespace {
// True once the process has a handler for the signal (Linux: /proc).
bool Catches(pid_t pid, int signal_number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1)) & 1;
    return false;
}

// Waits up to five seconds for the child to end; its wait status, or -1 while it runs.
int Wait_Ended(pid_t pid) {
    int status = 0;
    return sim_process::Wait_Until([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                   std::chrono::seconds(5))
               ? status
               : -1;
}

struct Two_Signals {
    const char* name;
    int first, second;
};

class Sim_Second_Signal : public ::testing::TestWithParam<Two_Signals> {};

// The trace goes into a pipe that nobody reads, so the run is stuck in a write that a
// signal does not end: the first signal asks for a stop that cannot come.
TEST_P(Sim_Second_Signal, EndsAStuckRunAtOnce) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        execl(VELBOR_SIM_PATH, "velbor-sim", "--seed", "1", "--ticks", "100000000", "--no-draw",
              "--trace", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    close(pipe_fds[1]);
    sim_process::Wait_Until([&] { return Catches(pid, GetParam().first); },
                            std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the pipe fills at once
    kill(pid, GetParam().first);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the first signal was expected to wait";
    kill(pid, GetParam().second);
    status = Wait_Ended(pid);
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "still running after the second signal";
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().second)
            << "wait status " << status;
    }
    close(pipe_fds[0]);
}

INSTANTIATE_TEST_SUITE_P(Signals, Sim_Second_Signal,
                         ::testing::Values(Two_Signals{"TERM_then_INT", SIGTERM, SIGINT},
                                           Two_Signals{"INT_then_HUP", SIGINT, SIGHUP},
                                           Two_Signals{"HUP_then_TERM", SIGHUP, SIGTERM},
                                           Two_Signals{"INT_then_INT", SIGINT, SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });
// A FIFO as an input or an output: a stop ends the wait for its other end within a second, and
// one that must be a regular file is refused at once.
struct Fifo_Case {
    const char* name;
    const char* args; // {F} is the FIFO, {D} its folder
    bool stop;        // SIGTERM once the program waits
    int status;
    const char* says;
};

class Sim_Fifo : public sim_process::Folder, public ::testing::WithParamInterface<Fifo_Case> {
  protected:
    void TearDown() override {
        std::remove((Dir + ".err").c_str());
        Folder::TearDown();
    }
};

TEST_P(Sim_Fifo, EndsOnAStopOrIsRefused) {
    const Fifo_Case& c = GetParam();
    std::string text = c.args;
    for (size_t at; (at = text.find("{F}")) != std::string::npos;)
        text.replace(at, 3, sim_process::Quoted(Dir + "/" + c.name));
    text = In(text);
    ASSERT_EQ(mkfifo((Dir + "/" + c.name).c_str(), 0600), 0);
    const pid_t pid = sim_process::Start(sim_process::Words(text), "", "/dev/null", Dir + ".err");
    ASSERT_GT(pid, 0);
    if (c.stop) {
        sim_process::Wait_Until([&] { return Catches(pid, SIGTERM); }, std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, SIGTERM);
    }
    const auto asked = std::chrono::steady_clock::now();
    int status = Wait_Ended(pid);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "still waiting five seconds later";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    if (c.stop) {
        EXPECT_LT(seconds, 1.5);
    }
    std::ifstream err_file(Dir + ".err");
    std::stringstream text_of;
    text_of << err_file.rdbuf();
    const std::string err = text_of.str();
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Nothing but the FIFO: no output, no temporary file, no journal.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(Dir))
        entries += e.path().filename() != c.name;
    EXPECT_EQ(entries, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Fifo,
    ::testing::Values(
        Fifo_Case{"settings.ini", "--ini {F} --ticks 3 --seed 1 --no-draw --csv {D}/c.csv", true,
                  130, "stopped while waiting for settings file"},
        Fifo_Case{"experiment.ini",
                  "--ini {F} --seed 1 --ticks 3 --runs 2 --jobs 1 --table {D}/t.csv", true, 130,
                  "stopped while waiting for settings file"},
        Fifo_Case{"trace.txt", "--ticks 3 --seed 1 --no-draw --trace {F} --csv {D}/c.csv", true,
                  130, "stopped while waiting for a reader of"},
        Fifo_Case{"t.csv.journal",
                  "--seed 1 --ticks 3 --runs 2 --jobs 1 --table {D}/t.csv --resume", false, 2,
                  "is not a regular file"},
        Fifo_Case{"n.csv.journal", "--seed 1 --ticks 3 --runs 2 --jobs 1 --table {D}/n.csv", false,
                  2, "no experiment journal"},
        Fifo_Case{"part.journal", "--merge {F} --table {D}/all.csv", false, 2,
                  "is not a regular file"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '.') ch = '_';
        return name;
    });
} // namespace
