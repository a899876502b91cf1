#pragma once
// Whole reads and writes on POSIX file descriptors, retried when a signal
// interrupts them. (Windows: ReadFile/WriteFile on HANDLEs loop the same way.)
#include <cerrno>
#include <cstddef>
#include <unistd.h>

// Writes all n bytes; false on the first error.
inline bool Write_All(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Reads exactly n bytes; false on an error or an early end.
inline bool Read_All(int fd, void* data, size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}
