#include "sim/platform/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX only. On Windows the same would be CreateProcessW with the read end of
// a CreatePipe as hStdInput, another pipe as hStdError and the flag
// CREATE_NEW_PROCESS_GROUP in a job object (so that ending it ends what it
// started), overlapped WriteFile for Lend (a copy, so Read_Count is all that
// was sent) and WaitForSingleObject with a timeout and GetExitCodeProcess for
// Finish (or QProcess, which wraps all of it).
extern char** environ;

TChild_Process::~TChild_Process() {
    Kill();
    Finish();
}

TResult TChild_Process::Start(const std::vector<std::string>& argv) {
    const auto refused = [](int code) {
        return TResult::Fail(TFailure_Kind::Usage, std::strerror(code));
    };
    int in[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0) return refused(errno);
    if (pipe2(err, O_CLOEXEC) != 0) {
        const int code = errno;
        close(in[0]);
        close(in[1]);
        return refused(code);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // This program ignores SIGPIPE and SIGXFSZ; the helper gets the usual defaults back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(err[1]);
    if (failed != 0) {
        close(in[1]);
        close(err[0]);
        return refused(failed);
    }
#ifdef F_SETPIPE_SZ
    // Linux: room for a whole frame, so that one write rarely waits for the reader.
    fcntl(in[1], F_SETPIPE_SZ, 1 << 20);
#endif
    // A full pipe is waited for in poll, which Keep_Waiting can end, never in a write.
    fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
#ifdef __linux__
    // Lent pages are reused only once the pipe says they were read.
    int unread = 0;
    Lending = ioctl(in[1], FIONREAD, &unread) == 0;
#endif
    Sent = 0;
    Pid = pid;
    Input = in[1];
    Errors = err[0];
    Error_Reader = std::thread([this] { Read_Errors(); });
    return {};
}

void TChild_Process::Read_Errors() {
    std::string line;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(Errors, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const char ch = buffer[i];
            if (ch == '\n' || ch == '\r') {
                if (!line.empty()) {
                    std::lock_guard<std::mutex> hold(Lock);
                    Last_Line = line;
                }
                line.clear();
            } else if (line.size() < 1000) {
                line += ch;
            }
        }
    }
    std::lock_guard<std::mutex> hold(Lock);
    if (!line.empty()) Last_Line = line;
}

bool TChild_Process::Lend(const void* data, size_t size) {
    if (Input < 0) return false;
    // A helper that stopped reading shows as EPIPE here, not as a signal that ends the run.
    thread_local const bool blocked = [] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
    }();
    (void)blocked;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = -1;
#ifdef __linux__
        // Copying 2 MB frames into the pipe's own pages cost more than drawing them.
        if (Lending) {
            iovec part{const_cast<char*>(p), size};
            n = vmsplice(Input, &part, 1, SPLICE_F_NONBLOCK);
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EPIPE) {
                Lending = false; // refused (an old kernel, a sandbox): copy the rest
                continue;
            }
        } else
#endif
            n = write(Input, p, size);
        if (n > 0) {
            p += n;
            size -= size_t(n);
            Sent += uint64_t(n);
            Progress = std::chrono::steady_clock::now().time_since_epoch().count();
        } else if (n < 0 && errno == EAGAIN) {
            if (!Wait_Writable()) return false;
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

bool TChild_Process::Wait_Writable() {
    for (;;) {
        pollfd ready{Input, POLLOUT, 0};
        // Room, or a reader gone (the next write says EPIPE).
        if (poll(&ready, 1, 50) > 0) return true;
        if (Keep_Waiting && !Keep_Waiting()) return false;
    }
}

bool TChild_Process::Read_Count(uint64_t& count) {
    if (Input < 0) return false;
    int unread = 0;
#ifdef __linux__
    if (ioctl(Input, FIONREAD, &unread) != 0 || unread < 0 || uint64_t(unread) > Sent) return false;
#endif
    count = Sent - uint64_t(unread);
    return true;
}

int TChild_Process::Finish() {
    if (Input >= 0) close(Input);
    Input = -1;
    if (Pid < 0) return -1;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(Pid, &status, WNOHANG);
        if (done == Pid || (done < 0 && errno != EINTR)) break;
        if (done == 0 && Keep_Waiting && !Keep_Waiting()) {
            Kill();
            while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        usleep(20 * 1000);
    }
    Pid = -1;
    if (Error_Reader.joinable()) Error_Reader.join();
    if (Errors >= 0) close(Errors);
    Errors = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void TChild_Process::Kill() {
    if (Pid <= 0) return;
    kill(-Pid, SIGKILL); // its own process group, helpers it started included
    kill(Pid, SIGKILL);
}

std::string TChild_Process::Last_Error_Line() {
    std::lock_guard<std::mutex> hold(Lock);
    return Last_Line;
}
