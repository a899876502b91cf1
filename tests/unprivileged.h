#pragma once
// Permission cases mean nothing to root, and the tests run as root here and in CI. So such a
// case runs in a child process that has dropped to an ordinary user first.
//
// POSIX only: fork, then setgroups/setgid/setuid. On Windows the same would start the case in a
// process with a restricted token (CreateRestrictedToken + CreateProcessAsUser).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The user and group "nobody"; files the case must reach are handed to it with Give_To_Nobody.
inline constexpr uid_t Nobody_Id = 65534;

// Makes path the unprivileged user's own, when this process is root.
inline void Give_To_Nobody(const std::string& path) {
    if (::geteuid() != 0) return;
    ASSERT_EQ(::lchown(path.c_str(), Nobody_Id, Nobody_Id), 0) << path;
}

// Runs body in a child process as the unprivileged user when this process is root (as the
// user itself otherwise). The child prints the body's failures; here they count as one.
inline void Run_Unprivileged(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        if (::geteuid() == 0) {
            const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(Nobody_Id) == 0 &&
                                 ::setuid(Nobody_Id) == 0;
            if (!dropped || ::geteuid() == 0) {
                std::fprintf(stderr, "could not drop to uid %u\n", unsigned(Nobody_Id));
                std::fflush(stderr);
                ::_exit(2);
            }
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
