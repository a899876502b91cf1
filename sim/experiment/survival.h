#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "world/result.h"

class TExperiment_Plan;

// The pointwise 95 % band of a Kaplan-Meier curve: Greenwood's variance on the plain scale,
// clipped to [0, 1], or on the complementary log-log scale, which stays inside (0, 1).
enum class TSurvival_Band { Plain, Log_Log };

// The Kaplan-Meier estimate of the tick at which runs meet the --until condition, with its band.
// Only + - * / and a square root, or MPFR correctly rounded, so the same runs give the same text
// on every machine. A run that never met the condition is censored at its last tick.
class TSurvival {
  public:
    struct TRow {
        uint64_t Tick = 0, At_Risk = 0, Events = 0;
        double Survival = 1, Lower = 1, Upper = 1;
        double Greenwood = 0; // the sum of d / (n (n - d)) to this tick
    };
    // The median with the ticks its band gives, and the mean restricted to a last tick with its
    // 95 % interval.
    struct TTimes {
        uint64_t Runs = 0, Events = 0;
        std::optional<uint64_t> Median, Median_Lower, Median_Upper;
        double Rmst = 0, Rmst_Lower = 0, Rmst_Upper = 0;
    };
    struct TEnded {
        uint64_t Events = 0, Censored = 0;
    };

    // Plain unless told; an experiment's default is Survival_Band_Of's.
    explicit TSurvival(TSurvival_Band band = TSurvival_Band::Plain) : Band_(band) {}

    // Adds a run that ended at tick, by the condition (event) or by reaching its last tick.
    void Add(uint64_t tick, bool event);
    // Forgets every run, for the next combination.
    void Clear();
    // A row at tick 0, then one at every tick where a run met the condition or was censored.
    std::vector<TRow> Rows() const;
    // Appends each row as "<cells>tick,at_risk,events,survival,lower,upper\n".
    void Append_Lines(std::string& text, const std::string& cells) const;
    // The median and the mean restricted to [0, last_tick].
    TTimes Times(uint64_t last_tick) const;
    // Appends "<cells>runs,events,median,median_lower,median_upper,restricted_to,rmst,
    // rmst_lower,rmst_upper\n"; a median never reached is empty.
    void Append_Times(std::string& text, const std::string& cells, uint64_t last_tick) const;
    // The runs that ended, by tick.
    const std::map<uint64_t, TEnded>& Ended() const { return By_Tick_; }
    uint64_t Runs() const { return Runs_; }

  private:
    std::map<uint64_t, TEnded> By_Tick_;
    uint64_t Runs_ = 0;
    TSurvival_Band Band_;
};

// The log-rank test of whether groups of runs share one survival curve.
struct TLog_Rank {
    uint64_t Groups = 0;
    uint64_t Df = 0;                  // the rank of the covariance of observed - expected
    std::optional<double> Chi_Square; // none when no two groups had runs at risk at an event
    std::optional<double> P;          // the chi-square distribution's upper tail at Chi_Square
};
TLog_Rank Log_Rank(const std::vector<const TSurvival*>& groups);

// P(X >= x) for X chi-square with df > 0 degrees of freedom, through MPFR, correctly rounded.
double Chi_Square_Upper_Tail(uint64_t df, double x);

// An experiment's survival outputs beyond one curve per combination: curves pooled over the keys
// --survival-by does not name, the log-rank test of each key, and the median and restricted
// mean of each curve. Runs come in run order, combination by combination.
class TSurvival_Pools {
  public:
    explicit TSurvival_Pools(const TExperiment_Plan& plan);

    // Whether --survival-by pools the curves; without it there is one per combination.
    bool Pooled() const { return Pooled_; }
    // The keys that name a curve, "k1,k2," or "".
    const std::string& Header_Keys() const { return Header_Keys_; }
    // Adds a run of the combination with these values of the plan's keys.
    void Add(const std::vector<int32_t>& values, uint64_t tick, bool event);
    // The pooled curves, as TSurvival::Append_Lines writes them.
    void Append_Curves(std::string& text) const;
    // The pooled curves' median and restricted mean, as TSurvival::Append_Times writes them.
    void Append_Times(std::string& text) const;
    // "key,groups,chi_square,df,p\n" rows, one per key tested.
    void Append_Tests(std::string& text) const;

  private:
    struct TPool {
        std::vector<size_t> Keys; // indices into the plan's keys
        std::map<std::vector<int32_t>, size_t> Index;
        std::vector<std::pair<std::string, TSurvival>> Curves; // "v1,v2," and the curve
        void Add(const std::vector<int32_t>& values, uint64_t tick, bool event,
                 TSurvival_Band band);
    };
    TSurvival_Band Band_;
    uint64_t Last_Tick_;
    bool Pooled_ = false;
    std::string Header_Keys_;
    TPool By_;
    std::vector<std::string> Tested_Keys_;
    std::vector<TPool> Tested_;
};

// The band --survival-band chose; loglog when it was not given.
TSurvival_Band Survival_Band_Of(const std::string& option);

// Checks --survival-by and --survival-tests against the plan's keys: each named key varied, at
// most 100 values for a test; refused with one line.
TResult Check_Survival_Keys(const TExperiment_Plan& plan);
