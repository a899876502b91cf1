#pragma once
// Permission cases mean nothing to root, and the tests run as root here and in CI. So such a
// case runs in a child process that has given up its privileges first (tests/privileges.h).
//
// POSIX only: fork and waitpid. On Windows the case would run as a child process with a
// restricted token (CreateRestrictedToken + CreateProcessAsUser).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/privileges.h"

// Runs body in a child process without privileges, as the same user. The child prints the
// body's failures; here they count as one.
inline void Run_Unprivileged(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        if (!Drop_Privileges()) {
            std::fprintf(stderr, "could not give up the privileges\n");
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
