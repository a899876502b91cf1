#pragma once
#include <chrono>
#include <cstdint>
#include <string>

// The line on standard error that tells how far an experiment's runs are: done, running,
// elapsed and about how long is left, rewritten in place. It is drawn only on a terminal, where
// it can be rewritten; elsewhere it would only fill a log.
class TProgress_Line {
  public:
    // A line for the `owned` runs of this process, `done_before` of them finished by an earlier
    // one.
    TProgress_Line(uint64_t owned, uint64_t done_before);

    // Redraws the line: `finished` runs done since the start, `running` going.
    void Show(uint64_t finished, unsigned running);
    // Writes a line of its own above it, such as a run that failed.
    void Say(const std::string& line);
    // Takes the line away, once the runs are over.
    void Clear();

  private:
    bool Terminal_;
    std::chrono::steady_clock::time_point Begin_;
    uint64_t Owned_, Done_Before_;
};
