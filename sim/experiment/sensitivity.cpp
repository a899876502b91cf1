#include "sim/experiment/sensitivity.h"

#include <cmath>
#include <optional>
#include <tuple>

#include "sim/experiment/decimal_text.h"
#include "world/seeded_clock.h"

namespace {
// The normal distribution's 97.5 % quantile, as SALib's norm.ppf(0.975).
constexpr double Z_975 = 1.959963984540054;

uint64_t Below(TSplit_Mix64& random, uint64_t n) {
    const uint64_t reject_below = (0 - n) % n; // 2^64 mod n
    for (;;) {
        const uint64_t x = random.Next();
        if (x >= reject_below) return x % n;
    }
}

void Append_Number(std::string& line, double v) {
    line += ',';
    Append_Fixed(line, v, 6);
}

// A Sobol index in a chart's title: two decimals, and no wider than -88.88 however far off
// a small design puts it.
std::string Short_Index(double v) {
    if (v >= 99.995) return ">99";
    if (v <= -99.995) return "<-99";
    return Fixed_Text(v, 2);
}

// The sample standard deviation of the values (ddof 1); none below two values.
std::optional<double> Deviation(const std::vector<double>& values) {
    if (values.size() < 2) return std::nullopt;
    double sum = 0;
    for (const double v : values)
        sum += v;
    const double mean = sum / double(values.size());
    double squares = 0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / double(values.size() - 1));
}

// One outcome's values of a Saltelli design: A, B and AB_i of base point j.
struct TSaltelli_Values {
    const std::vector<double>& Y;
    size_t K; // inputs
    double A(uint64_t j) const { return Y[j * (K + 2)]; }
    double B(uint64_t j) const { return Y[j * (K + 2) + K + 1]; }
    double AB(uint64_t j, size_t i) const { return Y[j * (K + 2) + 1 + i]; }
};

// S1 and ST of every input over the base points index[0..n), with SALib's centring by the mean
// of all outputs; none when A and B do not vary.
struct TIndices {
    std::vector<double> S1, ST;
};
std::optional<TIndices> Sobol_Indices(const TSaltelli_Values& v, double centre,
                                      const std::vector<uint64_t>& index) {
    const double n = double(index.size());
    double sum = 0;
    for (const uint64_t j : index)
        sum += v.A(j) + v.B(j);
    const double mean = sum / (2 * n);
    double squares = 0;
    for (const uint64_t j : index)
        squares += (v.A(j) - mean) * (v.A(j) - mean) + (v.B(j) - mean) * (v.B(j) - mean);
    const double variance = squares / (2 * n);
    if (!(variance > 0)) return std::nullopt;
    TIndices x{std::vector<double>(v.K), std::vector<double>(v.K)};
    for (size_t i = 0; i < v.K; ++i) {
        double first = 0, total = 0;
        for (const uint64_t j : index) {
            first += (v.B(j) - centre) * (v.AB(j, i) - v.A(j));
            total += (v.A(j) - v.AB(j, i)) * (v.A(j) - v.AB(j, i));
        }
        x.S1[i] = first / n / variance;
        x.ST[i] = 0.5 * (total / n) / variance;
    }
    return x;
}
} // namespace

TSensitivity::TSensitivity(const TExperiment_Plan& plan)
    : Plan_(plan), Outcomes_(Metric_Count + (plan.Options().Experiment.Until ? 1 : 0)),
      Sums_(plan.Combinations() * Outcomes_), Runs_(plan.Combinations()) {}

std::string TSensitivity::Header() const {
    const TExperiment_Options& e = Plan_.Options().Experiment;
    return std::string("outcome,input,") +
           (e.Sample_Method == "morris" ? "mu,mu_star,sigma"
                                        : "S1,S1_low,S1_high,ST,ST_low,ST_high") +
           (e.Until ? ",censored\n" : "\n");
}

void TSensitivity::Add(const TRun_Record& run) {
    const uint64_t c = Plan_.Combination(run.Run);
    const TTick_Figures& last = run.Rows.back();
    double* sums = &Sums_[c * Outcomes_];
    for (size_t m = 0; m < Metric_Count; ++m)
        sums[m] += double(Metric(last, m));
    if (Outcomes_ > Metric_Count) sums[Metric_Count] += double(run.Ticks_Run);
    ++Runs_[c];
    Censored_ += Plan_.Options().Experiment.Until && !run.By_Until;
}

double TSensitivity::Outcome(uint64_t c, size_t o) const {
    return Sums_[c * Outcomes_ + o] / double(Runs_[c]);
}

std::string TSensitivity::Row_Head(size_t outcome, size_t input) const {
    const std::string name =
        outcome < Metric_Count ? std::string(Metrics[outcome].Name) : std::string("ticks_run");
    return name + "," + Plan_.Options().Experiment.Sample_Ranges[input].Key;
}

std::string TSensitivity::Row_End() const {
    return Plan_.Options().Experiment.Until ? "," + std::to_string(Censored_) + "\n" : "\n";
}

std::string TSensitivity::Widest_Note(const std::string& method) {
    return method == "morris" ? "mu* 8.88e+308"
                              : "S1 -88.88 [-88.88, -88.88], ST -88.88 [-88.88, -88.88]";
}

TResult TSensitivity::Append_Rows(std::string& text, std::vector<std::string>* notes) const {
    for (uint64_t c = 0; c < Plan_.Combinations(); ++c)
        if (Runs_[c] == 0)
            return TResult::Fail(TFailure_Kind::Failed, "option --sensitivity: combination " +
                                                            std::to_string(c + 1) + " has no run");
    if (notes) notes->assign(Outcomes_ * Plan_.Options().Experiment.Sample_Ranges.size(), "");
    if (Plan_.Options().Experiment.Sample_Method == "morris") return Append_Morris(text, notes);
    Append_Sobol(text, notes);
    return {};
}

// Each trajectory moves every input once; the elementary effect of the input it moves is the
// change of the outcome per whole range of the input, (y' - y) (high - low) / (x' - x).
TResult TSensitivity::Append_Morris(std::string& text, std::vector<std::string>* notes) const {
    const TExperiment_Options& e = Plan_.Options().Experiment;
    const size_t k = e.Sample_Ranges.size();
    const uint64_t trajectories = e.Sample_Points;
    // effects[o * k + i]: one per trajectory.
    std::vector<std::vector<double>> effects(Outcomes_ * k);
    for (uint64_t t = 0; t < trajectories; ++t) {
        std::vector<int32_t> before = Plan_.Values(t * (k + 1));
        for (size_t step = 1; step <= k; ++step) {
            const uint64_t c = t * (k + 1) + step;
            const std::vector<int32_t> after = Plan_.Values(c);
            size_t moved = k, moves = 0;
            for (size_t i = 0; i < k; ++i)
                if (after[i] != before[i]) moved = i, ++moves;
            if (moves != 1)
                return TResult::Fail(TFailure_Kind::Failed,
                                     "option --sensitivity: point " + std::to_string(c + 1) +
                                         " of the Morris design moves " + std::to_string(moves) +
                                         " inputs, not one");
            const TSample_Range& r = e.Sample_Ranges[moved];
            const double width = double(int64_t(r.High) - int64_t(r.Low));
            const double dx = double(int64_t(after[moved]) - int64_t(before[moved]));
            for (size_t o = 0; o < Outcomes_; ++o)
                effects[o * k + moved].push_back((Outcome(c, o) - Outcome(c - 1, o)) * width / dx);
            before = after;
        }
    }
    for (size_t o = 0; o < Outcomes_; ++o)
        for (size_t i = 0; i < k; ++i) {
            const std::vector<double>& ee = effects[o * k + i];
            double sum = 0, absolute = 0;
            for (const double x : ee) {
                sum += x;
                absolute += std::fabs(x);
            }
            std::string line = Row_Head(o, i);
            Append_Number(line, sum / double(ee.size()));
            Append_Number(line, absolute / double(ee.size()));
            if (notes) (*notes)[o * k + i] = "mu* " + General_Text(absolute / double(ee.size()), 3);
            line += ',';
            if (const std::optional<double> sigma = Deviation(ee)) Append_Fixed(line, *sigma, 6);
            text += line + Row_End();
        }
    return {};
}

// SALib's estimators (sobol.analyze without second order): S1 by Saltelli (2010), ST by Jansen
// (1999), both over the variance of A and B together; the interval is S -+ z sd of the
// indices over the bootstrap resamples of the base points.
void TSensitivity::Append_Sobol(std::string& text, std::vector<std::string>* notes) const {
    const TExperiment_Options& e = Plan_.Options().Experiment;
    const size_t k = e.Sample_Ranges.size();
    const uint64_t n = e.Sample_Points;
    std::vector<std::vector<double>> y(Outcomes_, std::vector<double>(Plan_.Combinations()));
    std::vector<double> centre(Outcomes_);
    for (size_t o = 0; o < Outcomes_; ++o) {
        double sum = 0;
        for (uint64_t c = 0; c < Plan_.Combinations(); ++c)
            sum += y[o][c] = Outcome(c, o);
        centre[o] = sum / double(Plan_.Combinations());
    }
    std::vector<uint64_t> all(n);
    for (uint64_t j = 0; j < n; ++j)
        all[j] = j;
    std::vector<std::optional<TIndices>> whole;
    for (size_t o = 0; o < Outcomes_; ++o)
        whole.push_back(Sobol_Indices({y[o], k}, centre[o], all));
    // The same resamples for every outcome and input: resample b draws its n base points one
    // after another, from a stream of its own seeded from --seed.
    TSplit_Mix64 random(*Plan_.Options().Seed ^ 0x426F6F7473747261ull);
    std::vector<std::vector<double>> s1(Outcomes_ * k), st(Outcomes_ * k);
    std::vector<uint64_t> index(n);
    for (uint64_t b = 0; b < Resamples; ++b) {
        for (uint64_t j = 0; j < n; ++j)
            index[j] = Below(random, n);
        for (size_t o = 0; o < Outcomes_; ++o) {
            if (!whole[o]) continue;
            // A resample whose A and B do not vary has no indices and is left out.
            const std::optional<TIndices> x = Sobol_Indices({y[o], k}, centre[o], index);
            if (!x) continue;
            for (size_t i = 0; i < k; ++i) {
                s1[o * k + i].push_back(x->S1[i]);
                st[o * k + i].push_back(x->ST[i]);
            }
        }
    }
    for (size_t o = 0; o < Outcomes_; ++o)
        for (size_t i = 0; i < k; ++i) {
            std::string line = Row_Head(o, i);
            if (!whole[o]) {
                text += line + ",,,,,," + Row_End();
                continue;
            }
            std::string note;
            for (const auto& [name, index_value, resampled] :
                 {std::tuple{"S1 ", whole[o]->S1[i], &s1[o * k + i]},
                  std::tuple{", ST ", whole[o]->ST[i], &st[o * k + i]}}) {
                Append_Number(line, index_value);
                note += name + Short_Index(index_value);
                if (const std::optional<double> sd = Deviation(*resampled)) {
                    Append_Number(line, index_value - Z_975 * *sd);
                    Append_Number(line, index_value + Z_975 * *sd);
                    note += " [" + Short_Index(index_value - Z_975 * *sd) + ", " +
                            Short_Index(index_value + Z_975 * *sd) + "]";
                } else {
                    line += ",,";
                }
            }
            if (notes) (*notes)[o * k + i] = note;
            text += line + Row_End();
        }
}
