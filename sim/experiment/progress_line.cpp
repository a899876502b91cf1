/*
 * Prints the count of finished runs, either by rewriting one terminal line or by adding a log line
 * once Log_Every has passed. Show picks the form from Output_, while Say and Clear erase the
 * rewritten line first so that other text does not run into it. Times count from construction.
 */
#include "sim/experiment/progress_line.h"

#include "sim/platform/session_environment.h"

namespace {
// Erases the line the cursor is on, from its start.
constexpr const char* Erase_Line = "\r\033[K";

// Rounds to the nearest second before splitting, so 59.6 gives "1:00" and 3725 gives "1:02:05".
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

TProgress_Line::TProgress_Line(uint64_t owned, uint64_t done_before, bool quiet)
    : TProgress_Line(owned, done_before, TOutput{stderr, Is_Terminal(stderr), quiet}) {}

TProgress_Line::TProgress_Line(uint64_t owned, uint64_t done_before, const TOutput& output)
    : Output_(output), Begin_(std::chrono::steady_clock::now()), Logged_(Begin_), Owned_(owned),
      Done_Before_(done_before) {}

void TProgress_Line::Show(uint64_t finished, unsigned running) {
    if (Output_.Quiet) return;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - Begin_).count();
    if (!Output_.Terminal) {
        // Logged_ starts at Begin_, so a full interval passes before the first log line too.
        if (now - Logged_ < Output_.Log_Every) return;
        Logged_ = now;
        return Log(finished, elapsed);
    }
    // The pace comes from this process's runs alone: with 10 owned, 4 done before and 2 finished
    // in 60 s, 4 remain at 30 s each, "2:00". Until one has finished there is no pace to divide
    // by.
    const uint64_t todo = Owned_ - Done_Before_;
    const std::string left =
        finished > 0
            ? ", about " + Clock(elapsed / double(finished) * double(todo - finished)) + " left"
            : "";
    std::fprintf(Output_.Out, "%sruns %llu of %llu done, %u running, %s elapsed%s", Erase_Line,
                 static_cast<unsigned long long>(Done_Before_ + finished),
                 static_cast<unsigned long long>(Owned_), running, Clock(elapsed).c_str(),
                 left.c_str());
    // The text ends without a newline, so a buffered stream could hold it back.
    std::fflush(Output_.Out);
}

void TProgress_Line::Log(uint64_t finished, double elapsed) {
    const uint64_t done = Done_Before_ + finished;
    std::fprintf(Output_.Out, "velbor-sim: runs %llu of %llu done, %llu left, %s elapsed\n",
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(Owned_),
                 static_cast<unsigned long long>(Owned_ - done), Clock(elapsed).c_str());
    std::fflush(Output_.Out);
}

void TProgress_Line::Say(const std::string& line) {
    std::fprintf(Output_.Out, "%s%s\n", Output_.Terminal && !Output_.Quiet ? Erase_Line : "",
                 line.c_str());
}

void TProgress_Line::Clear() {
    if (Output_.Terminal && !Output_.Quiet) std::fprintf(Output_.Out, "%s", Erase_Line);
}
