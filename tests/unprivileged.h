#pragma once
// Permission cases mean nothing to root, and the tests run as root here and in CI. So such a
// case runs in a child process that has dropped to an ordinary user first.
//
// POSIX only: fork and waitpid. On Windows the case would run as a child process with a
// restricted token (CreateRestrictedToken + CreateProcessAsUser).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/nobody.h"

// Makes path the unprivileged user's own, when this process is root, so the case can reach it.
inline void Give_To_Nobody(const std::string& path) {
    if (!Is_Root()) return;
    ASSERT_TRUE(Hand_To_Nobody(path.c_str())) << path;
}

// Runs body in a child process as the unprivileged user when this process is root (as the
// user itself otherwise). The child prints the body's failures; here they count as one.
inline void Run_Unprivileged(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        if (Is_Root() && !Become_Nobody()) {
            std::fprintf(stderr, "could not drop to uid %u\n", unsigned(Nobody_Id));
            std::fflush(stderr);
            ::_exit(2);
        }
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0); // no destructors, no leak check
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the unprivileged case failed (see above); wait status " << status;
}
