#include "sim/experiment/progress_line.h"

#include <cstdio>

#include "sim/platform/session_environment.h"

namespace {
// Erases the line the cursor is on, from its start.
constexpr const char* Erase_Line = "\r\033[K";

std::string Clock(double seconds) {
    const long s = long(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}
} // namespace

TProgress_Line::TProgress_Line(uint64_t owned, uint64_t done_before)
    : Terminal_(Is_Terminal(stderr)), Begin_(std::chrono::steady_clock::now()), Owned_(owned),
      Done_Before_(done_before) {}

void TProgress_Line::Show(uint64_t finished, unsigned running) {
    if (!Terminal_) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin_).count();
    const uint64_t todo = Owned_ - Done_Before_;
    const std::string left =
        finished > 0
            ? ", about " + Clock(elapsed / double(finished) * double(todo - finished)) + " left"
            : "";
    std::fprintf(stderr, "%sruns %llu of %llu done, %u running, %s elapsed%s", Erase_Line,
                 static_cast<unsigned long long>(Done_Before_ + finished),
                 static_cast<unsigned long long>(Owned_), running, Clock(elapsed).c_str(),
                 left.c_str());
    std::fflush(stderr);
}

void TProgress_Line::Say(const std::string& line) {
    std::fprintf(stderr, "%s%s\n", Terminal_ ? Erase_Line : "", line.c_str());
}

void TProgress_Line::Clear() {
    if (Terminal_) std::fprintf(stderr, "%s", Erase_Line);
}
