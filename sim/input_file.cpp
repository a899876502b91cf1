// POSIX open and read, so that any stream works as --ini: a pipe, /dev/stdin, a process
// substitution. On Windows: CreateFileW and ReadFile, or QFile.
#include "sim/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Guards against /dev/zero and the like.
constexpr size_t Largest_Input = size_t{64} << 20;
} // namespace

bool Read_Whole_Input(const std::string& path, std::string& content, std::string& error) {
    content.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read settings file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        error = "cannot read settings file " + path + ": it is a folder";
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot read settings file " + path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        content.append(buffer, static_cast<size_t>(n));
        if (content.size() > Largest_Input) {
            error = "cannot read settings file " + path + ": larger than 64 MiB";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}
