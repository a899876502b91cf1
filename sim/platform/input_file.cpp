// POSIX open, poll and read, so that any stream works as --ini: a pipe, /dev/stdin, a process
// substitution, a FIFO, and a stop ends the wait for it. On Windows: CreateFileW and ReadFile, or
// QFile, with a named pipe waited for by ConnectNamedPipe in overlapped mode.
#include "sim/platform/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "sim/platform/stop_signals.h"

TResult Read_Whole_Input(const std::string& path, std::string& content, const std::string& what,
                         size_t largest_mib) {
    // Guards against /dev/zero and the like.
    const size_t largest = largest_mib << 20;
    const auto refused = [](std::string message) {
        return TResult::Fail(TFailure_Kind::Usage, std::move(message));
    };
    content.clear();
    // Not blocking, so that a FIFO without a writer does not hold the open: the wait for its
    // writer and its bytes is the poll below, which a stop ends.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return refused("cannot read " + what + " " + path + ": " + std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return refused("cannot read " + what + " " + path + ": it is a folder");
    }
    const bool stream = !S_ISREG(st.st_mode);
    char buffer[65536];
    for (;;) {
        if (stream) {
            // A FIFO shows no hang-up before a writer came and went (Linux), so this waits for one.
            pollfd ready{fd, POLLIN, 0};
            const int r = poll(&ready, 1, 100);
            if (Stop_Requested()) {
                close(fd);
                return TResult::Fail(TFailure_Kind::Stopped,
                                     "stopped while waiting for " + what + " " + path);
            }
            if (r == 0 || (r < 0 && errno == EINTR)) continue;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            const int e = errno;
            close(fd);
            return refused("cannot read " + what + " " + path + ": " + std::strerror(e));
        }
        content.append(buffer, static_cast<size_t>(n));
        if (content.size() > largest) {
            close(fd);
            return refused("cannot read " + what + " " + path + ": larger than " +
                           std::to_string(largest_mib) + " MiB");
        }
    }
    close(fd);
    return {};
}
