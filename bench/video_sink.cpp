// A stand-in ffmpeg for the animation bench: moves whatever comes on standard
// input to /dev/null without copying it, so that only the runner's own share
// of writing an animation is timed (a reader that copies, like ffmpeg, pays
// its own copy on another core). Linux only: splice.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main() {
    const int sink = open("/dev/null", O_WRONLY);
    if (sink < 0) {
        std::perror("velbor_video_sink: /dev/null");
        return 1;
    }
    for (;;) {
        const ssize_t n = splice(STDIN_FILENO, nullptr, sink, nullptr, 1 << 20, SPLICE_F_MOVE);
        if (n == 0) return 0;
        if (n < 0 && errno != EINTR) {
            std::perror("velbor_video_sink: splice");
            return 1;
        }
    }
}
