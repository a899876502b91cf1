/*
 * Keeps running sums from which one pooled correlation per outcome is worked out, without storing
 * the runs. Add updates the open combination's mean and squares and the totals by seed; a run of
 * another combination first makes Close_Combination fold the open one into the totals over
 * combinations. Correlation joins both kinds of totals, and Line prints the result for each
 * outcome. A combination's runs must arrive together, or it would be closed in pieces, each with
 * its own mean.
 */
#include "sim/experiment/seed_correlation.h"

#include <algorithm>
#include <cmath>

#include "sim/experiment/decimal_text.h"

bool TSeed_Correlation::Applies(const TExperiment_Plan& plan) {
    // Testing the count first keeps zero combinations out of the division.
    return plan.Options().Experiment.Same_Seeds && plan.Combinations() >= 2 &&
           plan.Runs() / plan.Combinations() >= 2;
}

// Outcomes_ and Repetitions_ size the vectors, so they must stay declared before them.
TSeed_Correlation::TSeed_Correlation(const TExperiment_Plan& plan)
    : Plan_(plan), Outcomes_(Metric_Count + (plan.Options().Experiment.Until ? 1 : 0)),
      Repetitions_(plan.Runs() / plan.Combinations()), Mean_(Outcomes_), Squares_(Outcomes_),
      By_Seed_(Repetitions_ * Outcomes_), Means_(Outcomes_), Roots_(Outcomes_), Within_(Outcomes_) {
}

void TSeed_Correlation::Add(const TRun_Record& run) {
    const uint64_t c = Plan_.Combination(run.Run);
    if (c != Open_) {
        Close_Combination();
        Open_ = c;
        Open_Runs_ = 0;
        std::fill(Mean_.begin(), Mean_.end(), 0.0);
        std::fill(Squares_.begin(), Squares_.end(), 0.0);
    }
    ++Added_;
    ++Open_Runs_;
    // With 10 repetitions, run 13 adds to row 12 % 10 = 2, the third seed's.
    double* seed = &By_Seed_[((run.Run - 1) % Repetitions_) * Outcomes_];
    const TTick_Figures& last = run.Rows.back();
    for (size_t o = 0; o < Outcomes_; ++o) {
        const double x = o < Metric_Count ? double(Metric(last, o)) : double(run.Ticks_Run);
        seed[o] += x;
        const double before = Mean_[o];
        Mean_[o] += (x - before) / double(Open_Runs_);
        // One factor uses the old mean, one the new: outcomes 1 then 3 add (3 - 1) * (3 - 2) = 2.
        Squares_[o] += (x - before) * (x - Mean_[o]);
    }
}

void TSeed_Correlation::Close_Combination() {
    if (Open_ == UINT64_MAX) return;
    for (size_t o = 0; o < Outcomes_; ++o) {
        Means_[o] += Mean_[o];
        Roots_[o] += std::sqrt(Squares_[o]);
        Within_[o] += Squares_[o];
    }
    Open_ = UINT64_MAX;
}

bool TSeed_Correlation::Complete() const {
    return Added_ == Plan_.Runs();
}

std::string TSeed_Correlation::Outcome_Name(size_t outcome) const {
    return outcome < Metric_Count ? std::string(Metrics[outcome].Name) : "ticks_run";
}

uint64_t TSeed_Correlation::Pairs() const {
    const uint64_t c = Plan_.Combinations();
    // Halving the even factor keeps the division exact: 5 combinations give 4 / 2 * 5 = 10.
    return c % 2 == 0 ? c / 2 * (c - 1) : (c - 1) / 2 * c;
}

std::optional<double> TSeed_Correlation::Correlation(size_t o) const {
    // The open combination counts as closed: this is asked once every run is in.
    double means = Means_[o], roots = Roots_[o], within = Within_[o];
    if (Open_ != UINT64_MAX) {
        means += Mean_[o];
        roots += std::sqrt(Squares_[o]);
        within += Squares_[o];
    }
    double across = 0;
    for (uint64_t r = 0; r < Repetitions_; ++r) {
        const double centred = By_Seed_[r * Outcomes_ + o] - means;
        across += centred * centred;
    }
    const double weights = roots * roots - within;
    // Weights of the rounding of sqrt(SS)^2 alone: at most one combination varies.
    if (!(weights > 1e-12 * within)) return std::nullopt;
    // Outcomes 1, 3 and 2, 6 give across 18, within 10 and weights 18 - 10, so rho is 8 / 8 = 1.
    return (across - within) / weights;
}

std::string TSeed_Correlation::Line() const {
    std::string line = "same seeds: correlation of paired outcomes across combinations (pooled "
                       "over " +
                       std::to_string(Pairs()) + " pairs of combinations, " +
                       std::to_string(Repetitions_) + " seeds):";
    for (size_t o = 0; o < Outcomes_; ++o) {
        const std::optional<double> rho = Correlation(o);
        line += (o ? ", " : " ") + Outcome_Name(o) + " " + (rho ? Fixed_Text(*rho, 3) : "none");
    }
    return line;
}
