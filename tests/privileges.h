#pragma once
// Permission cases mean nothing to a privileged process, and the tests run as root here and in
// CI. So such a case's process gives up every capability first: root then stays the owner of
// what the test made and is refused by the owner's permission bits as any user is. No other
// user is needed, who could not reach a clone under /root; an ordinary user has nothing to give
// up and runs the same cases as they are.
//
// Linux only: the capability sets (prctl, capset). On Windows a case would run in a process with
// a restricted token (CreateRestrictedToken + CreateProcessAsUser) instead.
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// True when this process holds any capability in effect (root does).
inline bool Is_Privileged() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return true;
    return data[0].effective != 0 || data[1].effective != 0;
}

// Gives up every capability for good, for this process and every program it runs: the bounding
// set is emptied, so that an exec as root gets none back, and no set-user-ID program may lend
// any. True when none is left. Only for a child process.
inline bool Drop_Privileges() {
    if (Is_Privileged()) {
        for (int cap = 0; ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap)
            if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[2]{};
        if (::syscall(SYS_capset, &header, none) != 0) return false;
    }
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && !Is_Privileged();
}
