/*
 * Turns the figures of a run into one line of text and back. Encode writes the numbers and ends
 * the line with a checksum of all before it; Decode and Run_Of parse a line only after Body_Of has
 * found that checksum to match.
 */
#include "sim/experiment/experiment_record.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {
uint64_t Fnv1a(const char* p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 0x100000001b3ull;
    }
    return h;
}

// The body of a line when its checksum holds.
bool Body_Of(const std::string& line, size_t& body_size) {
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\n') --end;
    // The tail is 18 characters: a space, a # and 16 hex digits.
    if (end < 18 || line[end - 18] != ' ' || line[end - 17] != '#') return false;
    char* stop = nullptr;
    const std::string hex = line.substr(end - 16, 16);
    const uint64_t sum = std::strtoull(hex.c_str(), &stop, 16);
    if (stop != hex.c_str() + 16) return false;
    body_size = end - 18;
    return sum == Fnv1a(line.data(), body_size);
}
} // namespace

std::string TRun_Record::Encode() const {
    std::string s =
        std::to_string(Run) + " " + std::to_string(Ticks_Run) + (By_Until ? " until" : " ticks");
    for (const TTick_Figures& f : Rows) {
        s += ' ';
        s += std::to_string(f.Tick);
        Append_Metric_Cells(s, f);
    }
    char cell[32];
    std::snprintf(cell, sizeof cell, " #%016" PRIx64 "\n", Fnv1a(s.data(), s.size()));
    return s + cell;
}

uint64_t TRun_Record::Run_Of(const std::string& line) {
    size_t body = 0;
    if (!Body_Of(line, body)) return 0;
    return std::strtoull(line.c_str(), nullptr, 10);
}

bool TRun_Record::Decode(const std::string& line) {
    size_t body = 0;
    if (!Body_Of(line, body)) return false;
    const char* p = line.c_str();
    const char* end = p + body;
    char* next = nullptr;
    Run = std::strtoull(p, &next, 10);
    Ticks_Run = std::strtoull(next, &next, 10);
    while (*next == ' ')
        ++next;
    // The first letter is enough to tell "until" from "ticks".
    By_Until = *next == 'u';
    while (next < end && *next != ' ')
        ++next;
    Rows.clear();
    while (next < end) {
        TTick_Figures f;
        // next + 1 steps over the separator before each number. The metrics are read in the order
        // of Metrics, which must be the order they were written in.
        f.Tick = std::strtoull(next + 1, &next, 10);
        for (const TMetric& m : Metrics)
            f.*m.Field = static_cast<int32_t>(std::strtol(next + 1, &next, 10));
        Rows.push_back(f);
    }
    // Run 0 is refused because Run_Of returns 0 for a bad line.
    return Run > 0 && !Rows.empty() && Rows.back().Tick == Ticks_Run;
}
