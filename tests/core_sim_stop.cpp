// Stop signals against a velbor-sim that cannot finish its tick: a second signal of any kind
// ends it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (std::chrono::steady_clock::now() < give_up) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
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
    close(pipe_fds[1]);
    for (int i = 0; i < 500 && !Catches(pid, GetParam().first); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
} // namespace
