// The only POSIX process code of the runner: fork, pipes, poll and signals (and, on Linux,
// prctl for the worker to end with its coordinator). On Windows the workers would be
// `velbor-sim` itself started through QProcess with a hidden --worker option, taking the same
// run numbers on standard input and answering on standard output, in a job object with
// JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE so that they end with the coordinator.
#include "sim/platform/worker_processes.h"

#include "sim/platform/fd_io.h"
#include "sim/platform/stop_signals.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {
// A result message: run, whether it succeeded, length, then the text.
struct TResult_Head {
    uint64_t Run;
    int64_t Ok;
    uint64_t Length;
};

// Runs wanted ahead of each worker, so it never waits for the next one.
constexpr size_t Ahead = 2;

TResult Cannot_Start() {
    return TResult::Fail(TFailure_Kind::Failed,
                         std::string("cannot start a worker process: ") + std::strerror(errno));
}
} // namespace

TWorker_Processes::~TWorker_Processes() {
    for (TWorker& w : Workers_)
        End(w, true);
}

bool TWorker_Processes::Spawn(TWorker& w, const TJob& job) {
    int to[2], from[2];
    if (pipe2(to, O_CLOEXEC) != 0) return false;
    if (pipe2(from, O_CLOEXEC) != 0) {
        close(to[0]);
        close(to[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t coordinator = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {to[0], to[1], from[0], from[1]})
            close(fd);
        return false;
    }
    if (pid == 0) {
        // A worker never outlives its coordinator, however that ends: SIGKILL included.
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#else
        std::thread([coordinator] {
            while (getppid() == coordinator)
                usleep(200 * 1000);
            _exit(1);
        }).detach();
#endif
        if (getppid() != coordinator) _exit(1); // it ended before the line above
        // The worker: stop signals are the coordinator's business (a terminal's Ctrl-C
        // reaches the whole process group), and nothing of a run goes to standard output.
        for (int stop : {SIGINT, SIGTERM, SIGHUP})
            signal(stop, SIG_IGN);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        for (const TWorker& other : Workers_) {
            close(other.To);
            close(other.From);
        }
        close(to[1]);
        close(from[0]);
        uint64_t run = 0;
        std::string result;
        while (Read_All(to[0], &run, sizeof run)) {
            result.clear();
            // Only the line crosses to the pool: a failed run is one the experiment counts.
            const TResult ran = job(run, result);
            if (!ran) result = ran.Message();
            const TResult_Head head{run, bool(ran), result.size()};
            if (!Write_All(from[1], &head, sizeof head) ||
                !Write_All(from[1], result.data(), result.size()))
                _exit(1);
        }
        _exit(0);
    }
    close(to[0]);
    close(from[1]);
    w = TWorker{};
    w.Pid = pid;
    w.To = to[1];
    w.From = from[0];
    return true;
}

void TWorker_Processes::End(TWorker& w, bool kill_it) {
    if (w.Pid < 0) return;
    if (kill_it) kill(w.Pid, SIGKILL);
    close(w.To);
    close(w.From);
    int status = 0;
    while (waitpid(w.Pid, &status, 0) < 0 && errno == EINTR) {
    }
    w.Pid = -1;
}

TResult TWorker_Processes::Run(unsigned count, const TJob& job,
                               const std::function<bool(uint64_t&)>& next, const TDone& done,
                               const std::function<void(uint64_t, unsigned)>& progress) {
    // A worker that died leaves a closed pipe, not a signal that ends this process.
    signal(SIGPIPE, SIG_IGN);
    Workers_.resize(count);
    for (TWorker& w : Workers_)
        if (!Spawn(w, job)) return Cannot_Start();
    uint64_t finished = 0;
    bool more = true;
    auto feed = [&](TWorker& w) {
        while (more && w.Pending.size() < Ahead) {
            uint64_t run = 0;
            if (!(more = next(run))) break;
            w.Pending.push_back(run); // a worker that died reports it as failed
            if (!Write_All(w.To, &run, sizeof run)) return false;
        }
        return true;
    };
    auto busy = [&] {
        unsigned n = 0;
        for (const TWorker& w : Workers_)
            n += !w.Pending.empty();
        return n;
    };
    auto last_progress = std::chrono::steady_clock::now();
    std::vector<pollfd> fds(count);
    for (;;) {
        for (TWorker& w : Workers_)
            feed(w);
        if (busy() == 0) return {};
        if (Stop_Requested()) return TResult::Fail(TFailure_Kind::Stopped, "");
        for (unsigned i = 0; i < count; ++i)
            fds[i] = pollfd{Workers_[i].From, POLLIN, 0};
        const int ready = poll(fds.data(), count, 200);
        if (ready < 0 && errno != EINTR)
            return TResult::Fail(TFailure_Kind::Failed,
                                 std::string("cannot watch the workers: ") + std::strerror(errno));
        for (unsigned i = 0; ready > 0 && i < count; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            TWorker& w = Workers_[i];
            char chunk[65536];
            const ssize_t got = read(w.From, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                // The worker died (a crash inside a run): its runs fail, a new worker goes on.
                End(w, true);
                for (uint64_t run : w.Pending) {
                    ++finished;
                    if (TResult r = done(run, false, "its worker process ended unexpectedly"); !r)
                        return r;
                }
                w.Pending.clear();
                if (!Spawn(w, job)) return Cannot_Start();
                continue;
            }
            w.Buffer.append(chunk, size_t(got));
            while (w.Buffer.size() >= sizeof(TResult_Head)) {
                TResult_Head head;
                std::memcpy(&head, w.Buffer.data(), sizeof head);
                if (w.Buffer.size() < sizeof head + head.Length) break;
                const std::string text = w.Buffer.substr(sizeof head, head.Length);
                w.Buffer.erase(0, sizeof head + head.Length);
                w.Pending.erase(w.Pending.begin());
                ++finished;
                if (TResult r = done(head.Run, head.Ok != 0, text); !r) return r;
            }
            if (!feed(w))
                return TResult::Fail(TFailure_Kind::Failed,
                                     std::string("cannot hand a run to a worker process: ") +
                                         std::strerror(errno));
        }
        const auto now = std::chrono::steady_clock::now();
        if (progress && now - last_progress > std::chrono::milliseconds(200)) {
            progress(finished, busy());
            last_progress = now;
        }
    }
}
