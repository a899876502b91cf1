#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The Kaplan-Meier estimate of the tick at which one combination's runs meet the --until
// condition, with Greenwood's 95 % band on the plain scale: only + - * / and a square root,
// so the same runs give the same text on every machine. A run that never met the condition is
// censored at its last tick.
class TSurvival {
  public:
    struct TRow {
        uint64_t Tick = 0, At_Risk = 0, Events = 0;
        double Survival = 1, Lower = 1, Upper = 1;
    };

    // Adds a run that ended at tick, by the condition (event) or by reaching its last tick.
    void Add(uint64_t tick, bool event);
    // Forgets every run, for the next combination.
    void Clear();
    // A row at tick 0, then one at every tick where a run met the condition or was censored.
    std::vector<TRow> Rows() const;
    // Appends each row as "<cells>tick,at_risk,events,survival,lower,upper\n".
    void Append_Lines(std::string& text, const std::string& cells) const;

  private:
    struct TEnded {
        uint64_t Events = 0, Censored = 0;
    };
    std::map<uint64_t, TEnded> By_Tick_;
    uint64_t Runs_ = 0;
};
