#pragma once
// The unprivileged user that permission cases run as: root passes every permission check, and
// the tests run as root here and in CI.
//
// POSIX only: setgroups/setgid/setuid and lchown. On Windows a case would run in a process with
// a restricted token (CreateRestrictedToken + CreateProcessAsUser) instead.
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

// The user and group "nobody".
inline constexpr uid_t Nobody_Id = 65534;

// True when this process runs as root.
inline bool Is_Root() {
    return ::geteuid() == 0;
}

// Makes path (a link itself, not what it points to) the unprivileged user's own; true on success.
inline bool Hand_To_Nobody(const char* path) {
    return ::lchown(path, Nobody_Id, Nobody_Id) == 0;
}

// Turns this process into the unprivileged user for good, root's groups dropped first; true when
// it no longer runs as root. Only for a child process.
inline bool Become_Nobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody_Id) == 0 && ::setuid(Nobody_Id) == 0 &&
           !Is_Root();
}
