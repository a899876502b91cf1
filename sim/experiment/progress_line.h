#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// The line on standard error that tells how far an experiment's runs are. On a terminal it
// shows done, running, elapsed and about how long is left, rewritten in place; elsewhere (a
// batch job's log) a plain line of its own comes every ten seconds, so the log grows slowly.
class TProgress_Line {
  public:
    // Where the line goes and how: what a test sets to see the lines without waiting.
    struct TOutput {
        FILE* Out = stderr;
        bool Terminal = false;
        bool Quiet = false; // no progress at all; a run's failure is still said
        std::chrono::steady_clock::duration Log_Every = std::chrono::seconds(10);
    };

    // A line for the `owned` runs of this process, `done_before` of them finished by an earlier
    // one, on standard error; none when quiet.
    TProgress_Line(uint64_t owned, uint64_t done_before, bool quiet);
    TProgress_Line(uint64_t owned, uint64_t done_before, const TOutput& output);

    // Redraws the line, or logs one when its time has come: `finished` runs done since the
    // start, `running` going.
    void Show(uint64_t finished, unsigned running);
    // Writes a line of its own above it, such as a run that failed.
    void Say(const std::string& line);
    // Takes the line away, once the runs are over.
    void Clear();

  private:
    void Log(uint64_t finished, double elapsed);

    TOutput Output_;
    std::chrono::steady_clock::time_point Begin_, Logged_;
    uint64_t Owned_, Done_Before_;
};
