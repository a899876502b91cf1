#include "sim/experiment/survival.h"

#include <algorithm>
#include <cmath>
#include <set>
#define MPFR_USE_INTMAX_T
#include <mpfr.h>

#include "sim/experiment/decimal_text.h"
#include "sim/experiment/experiment_plan.h"

namespace {
// The normal distribution's 97.5 % quantile.
constexpr double Z_975 = 1.959963984540054;

// The most values of a key a log-rank test takes: its covariance grows as their square.
constexpr size_t Most_Groups = 100;

// An estimate and its interval, the last cells of a line, six decimals each.
void Append_Estimate(std::string& text, double value, double lower, double upper) {
    Append_Fixed(text, value, 6);
    text += ',';
    Append_Fixed(text, lower, 6);
    text += ',';
    Append_Fixed(text, upper, 6);
    text += '\n';
}

// A curve at or below one half, allowing for the rounding of its product.
bool At_Or_Below_Half(double s) {
    return s <= 0.5 * (1 + 1e-9);
}

// An MPFR number of a given precision, cleared when it goes.
class TMpfr {
  public:
    explicit TMpfr(mpfr_prec_t precision) { mpfr_init2(V_, precision); }
    ~TMpfr() { mpfr_clear(V_); }
    TMpfr(const TMpfr&) = delete;
    TMpfr& operator=(const TMpfr&) = delete;
    operator mpfr_ptr() { return V_; }

  private:
    mpfr_t V_;
};

// The double that f's value at two successive precisions rounds to, the precision doubled until
// they agree: correctly rounded unless the exact value lies within 2^-120 of a midpoint between
// two doubles, and the same on every machine since MPFR rounds each step exactly.
template <class F> double Rounded(F f) {
    double before = f(mpfr_prec_t(128));
    for (mpfr_prec_t p = 256; p <= 8192; p *= 2) {
        const double now = f(p);
        if (now == before) return now;
        before = now;
    }
    return before;
}

// The complementary log-log band at s in (0, 1) with Greenwood's sum g: s^exp(+-theta),
// theta = z sqrt(g) / |log s|.
void Log_Log_Band(double s, double g, double& lower, double& upper) {
    const auto bound = [&](bool low) {
        return Rounded([&](mpfr_prec_t p) {
            TMpfr log_s(p), t(p);
            mpfr_set_d(log_s, s, MPFR_RNDN);
            mpfr_log(log_s, log_s, MPFR_RNDN);
            mpfr_set_d(t, g, MPFR_RNDN);
            mpfr_sqrt(t, t, MPFR_RNDN);
            mpfr_mul_d(t, t, Z_975, MPFR_RNDN);
            mpfr_div(t, t, log_s, MPFR_RNDN); // -theta
            if (low) mpfr_neg(t, t, MPFR_RNDN);
            mpfr_exp(t, t, MPFR_RNDN);
            mpfr_mul(t, t, log_s, MPFR_RNDN);
            mpfr_exp(t, t, MPFR_RNDN);
            return mpfr_get_d(t, MPFR_RNDN);
        });
    };
    lower = bound(true);
    upper = bound(false);
}

void Append_Tick(std::string& text, const std::optional<uint64_t>& tick) {
    if (tick) text += std::to_string(*tick);
}

// Solves the covariance's quadratic form b' V^- b by symmetric elimination, the largest
// remaining diagonal as pivot; a pivot below 1e-10 of the largest diagonal ends it. Its rank
// goes into rank.
double Quadratic_Form(std::vector<std::vector<double>> v, std::vector<double> b, uint64_t& rank) {
    const size_t n = b.size();
    double largest = 0;
    for (size_t i = 0; i < n; ++i)
        largest = std::max(largest, v[i][i]);
    std::vector<bool> used(n, false);
    double form = 0;
    rank = 0;
    for (size_t step = 0; step < n; ++step) {
        size_t k = n;
        for (size_t i = 0; i < n; ++i)
            if (!used[i] && (k == n || v[i][i] > v[k][k])) k = i;
        if (!(v[k][k] > 1e-10 * largest)) break;
        used[k] = true;
        ++rank;
        const double pivot = v[k][k];
        form += b[k] * b[k] / pivot;
        for (size_t i = 0; i < n; ++i) {
            if (used[i]) continue;
            const double f = v[i][k] / pivot;
            b[i] -= f * b[k];
            for (size_t j = 0; j < n; ++j)
                if (!used[j]) v[i][j] -= f * v[k][j];
        }
    }
    return form;
}
} // namespace

void TSurvival::Add(uint64_t tick, bool event) {
    TEnded& e = By_Tick_[tick];
    ++(event ? e.Events : e.Censored);
    ++Runs_;
}

void TSurvival::Clear() {
    By_Tick_.clear();
    Runs_ = 0;
}

std::vector<TSurvival::TRow> TSurvival::Rows() const {
    std::vector<TRow> rows;
    uint64_t at_risk = Runs_;
    double survival = 1, greenwood = 0;
    if (By_Tick_.empty() || By_Tick_.begin()->first != 0) rows.push_back({0, at_risk, 0});
    for (const auto& [tick, ended] : By_Tick_) {
        TRow row{tick, at_risk, ended.Events};
        if (ended.Events) {
            survival *= double(at_risk - ended.Events) / double(at_risk);
            // Once every run at risk met the condition the estimate is 0, and so is its band.
            if (ended.Events < at_risk)
                greenwood +=
                    double(ended.Events) / (double(at_risk) * double(at_risk - ended.Events));
        }
        row.Survival = survival;
        row.Greenwood = greenwood;
        if (Band_ == TSurvival_Band::Log_Log) {
            // At 1 and at 0 the scale has no width: the band is the point.
            row.Lower = row.Upper = survival;
            if (survival > 0 && survival < 1)
                Log_Log_Band(survival, greenwood, row.Lower, row.Upper);
        } else {
            const double half = Z_975 * survival * std::sqrt(greenwood);
            row.Lower = std::max(0.0, survival - half);
            row.Upper = std::min(1.0, survival + half);
        }
        rows.push_back(row);
        at_risk -= ended.Events + ended.Censored;
    }
    return rows;
}

void TSurvival::Append_Lines(std::string& text, const std::string& cells) const {
    for (const TRow& r : Rows()) {
        text += cells + std::to_string(r.Tick) + "," + std::to_string(r.At_Risk) + "," +
                std::to_string(r.Events) + ",";
        Append_Estimate(text, r.Survival, r.Lower, r.Upper);
    }
}

TSurvival::TTimes TSurvival::Times(uint64_t last_tick) const {
    TTimes t;
    t.Runs = Runs_;
    const std::vector<TRow> rows = Rows();
    std::vector<TRow> kept; // the rows up to the last tick
    for (const TRow& r : rows) {
        if (r.Tick > last_tick) break;
        t.Events += r.Events;
        kept.push_back(r);
        if (!t.Median && At_Or_Below_Half(r.Survival)) t.Median = r.Tick;
        if (!t.Median_Lower && At_Or_Below_Half(r.Lower)) t.Median_Lower = r.Tick;
        if (!t.Median_Upper && At_Or_Below_Half(r.Upper)) t.Median_Upper = r.Tick;
    }
    // The area under the steps to the last tick, and from the end back, the area after each
    // event tick for the variance.
    double after = 0, variance = 0;
    for (size_t i = kept.size(); i-- > 0;) {
        const uint64_t next = i + 1 < kept.size() ? kept[i + 1].Tick : last_tick;
        after += kept[i].Survival * double(next - kept[i].Tick);
        const uint64_t d = kept[i].Events, n = kept[i].At_Risk;
        if (d && d < n) variance += after * after * double(d) / (double(n) * double(n - d));
    }
    t.Rmst = after;
    const double half = Z_975 * std::sqrt(variance);
    t.Rmst_Lower = std::max(0.0, after - half);
    t.Rmst_Upper = std::min(double(last_tick), after + half);
    return t;
}

void TSurvival::Append_Times(std::string& text, const std::string& cells,
                             uint64_t last_tick) const {
    const TTimes t = Times(last_tick);
    text += cells + std::to_string(t.Runs) + "," + std::to_string(t.Events) + ",";
    Append_Tick(text, t.Median);
    text += ',';
    Append_Tick(text, t.Median_Lower);
    text += ',';
    Append_Tick(text, t.Median_Upper);
    text += "," + std::to_string(last_tick) + ",";
    Append_Estimate(text, t.Rmst, t.Rmst_Lower, t.Rmst_Upper);
}

TLog_Rank Log_Rank(const std::vector<const TSurvival*>& groups) {
    TLog_Rank test;
    const size_t g = groups.size();
    test.Groups = g;
    std::set<uint64_t> ticks;
    for (const TSurvival* s : groups)
        for (const auto& [tick, ended] : s->Ended())
            ticks.insert(tick);
    // At each tick the runs at risk: those that ended there or later.
    std::vector<uint64_t> at_risk(g);
    std::vector<std::map<uint64_t, TSurvival::TEnded>::const_iterator> next(g);
    for (size_t i = 0; i < g; ++i) {
        at_risk[i] = groups[i]->Runs();
        next[i] = groups[i]->Ended().begin();
    }
    std::vector<double> observed(g, 0), expected(g, 0);
    std::vector<std::vector<double>> v(g, std::vector<double>(g, 0));
    std::vector<uint64_t> events(g);
    for (const uint64_t tick : ticks) {
        uint64_t n = 0, d = 0;
        for (size_t i = 0; i < g; ++i) {
            events[i] = next[i] != groups[i]->Ended().end() && next[i]->first == tick
                            ? next[i]->second.Events
                            : 0;
            n += at_risk[i];
            d += events[i];
        }
        if (d) {
            const double dn = double(d) / double(n);
            const double w = n > 1 ? double(d) * double(n - d) / double(n - 1) : 0;
            for (size_t i = 0; i < g; ++i) {
                const double share = double(at_risk[i]) / double(n);
                observed[i] += double(events[i]);
                expected[i] += double(at_risk[i]) * dn;
                for (size_t j = 0; j < g; ++j)
                    v[i][j] += w * share * ((i == j ? 1.0 : 0.0) - double(at_risk[j]) / double(n));
            }
        }
        for (size_t i = 0; i < g; ++i)
            if (next[i] != groups[i]->Ended().end() && next[i]->first == tick) {
                at_risk[i] -= next[i]->second.Events + next[i]->second.Censored;
                ++next[i];
            }
    }
    // A group never at risk at an event takes no part, as in R's survdiff.
    std::vector<size_t> taking;
    for (size_t i = 0; i < g; ++i)
        if (expected[i] > 0) taking.push_back(i);
    if (taking.size() < 2) return test;
    std::vector<double> b;
    std::vector<std::vector<double>> w;
    for (size_t i : taking) {
        b.push_back(observed[i] - expected[i]);
        w.emplace_back();
        for (size_t j : taking)
            w.back().push_back(v[i][j]);
    }
    const double chi = Quadratic_Form(std::move(w), std::move(b), test.Df);
    if (test.Df == 0) return test;
    test.Chi_Square = chi;
    test.P = Chi_Square_Upper_Tail(test.Df, chi);
    return test;
}

double Chi_Square_Upper_Tail(uint64_t df, double x) {
    if (!(x > 0)) return 1;
    // With a = df / 2 whole or a half, the regularized upper incomplete gamma Q(a, x / 2) is a
    // finite sum of positive terms: e^-h sum_{k<a} h^k / k!, or erfc(sqrt h) +
    // e^-h sum_{k=1}^{a-1/2} h^(k-1/2) / Gamma(k + 1/2).
    return Rounded([&](mpfr_prec_t p) {
        TMpfr h(p), term(p), sum(p), q(p);
        mpfr_set_d(h, x, MPFR_RNDN);
        mpfr_div_2ui(h, h, 1, MPFR_RNDN);
        const uint64_t m = df / 2;
        if (df % 2 == 0) {
            mpfr_set_ui(term, 1, MPFR_RNDN);
            mpfr_set_ui(sum, 1, MPFR_RNDN);
            for (uint64_t k = 1; k < m; ++k) {
                mpfr_mul(term, term, h, MPFR_RNDN);
                mpfr_div_ui(term, term, static_cast<unsigned long>(k), MPFR_RNDN);
                mpfr_add(sum, sum, term, MPFR_RNDN);
            }
            mpfr_set_ui(q, 0, MPFR_RNDN);
        } else {
            mpfr_set_ui(sum, 0, MPFR_RNDN);
            if (m > 0) {
                // h^(1/2) / Gamma(3/2) = 2 sqrt(h / pi)
                TMpfr pi(p);
                mpfr_const_pi(pi, MPFR_RNDN);
                mpfr_div(term, h, pi, MPFR_RNDN);
                mpfr_sqrt(term, term, MPFR_RNDN);
                mpfr_mul_2ui(term, term, 1, MPFR_RNDN);
            }
            for (uint64_t k = 1; k <= m; ++k) {
                mpfr_add(sum, sum, term, MPFR_RNDN);
                // times h / (k + 1/2)
                mpfr_mul(term, term, h, MPFR_RNDN);
                mpfr_mul_2ui(term, term, 1, MPFR_RNDN);
                mpfr_div_ui(term, term, static_cast<unsigned long>(2 * k + 1), MPFR_RNDN);
            }
            mpfr_sqrt(q, h, MPFR_RNDN);
            mpfr_erfc(q, q, MPFR_RNDN);
        }
        mpfr_neg(term, h, MPFR_RNDN);
        mpfr_exp(term, term, MPFR_RNDN);
        mpfr_mul(sum, sum, term, MPFR_RNDN);
        mpfr_add(q, q, sum, MPFR_RNDN);
        return mpfr_get_d(q, MPFR_RNDN);
    });
}

TSurvival_Band Survival_Band_Of(const std::string& option) {
    return option == "plain" ? TSurvival_Band::Plain : TSurvival_Band::Log_Log;
}

void TSurvival_Pools::TPool::Add(const std::vector<int32_t>& values, uint64_t tick, bool event,
                                 TSurvival_Band band) {
    std::vector<int32_t> own;
    for (size_t k : Keys)
        own.push_back(values[k]);
    auto [it, added] = Index.try_emplace(own, Curves.size());
    if (added) {
        std::string cells;
        for (int32_t v : own)
            cells += std::to_string(v) + ",";
        Curves.emplace_back(cells, TSurvival(band));
    }
    Curves[it->second].second.Add(tick, event);
}

namespace {
// The index of each named key among the plan's; those not there are left out.
std::vector<size_t> Key_Indices(const std::vector<std::string>& names,
                                const std::vector<std::string>& keys) {
    std::vector<size_t> indices;
    for (const std::string& name : names)
        for (size_t k = 0; k < keys.size(); ++k)
            if (keys[k] == name) indices.push_back(k);
    return indices;
}

// The keys tested: --survival-by's, or else every key varied.
std::vector<std::string> Tested_Keys(const TExperiment_Plan& plan) {
    const TExperiment_Options& e = plan.Options().Experiment;
    return e.Survival_By.empty() ? plan.Keys() : e.Survival_By;
}
} // namespace

TSurvival_Pools::TSurvival_Pools(const TExperiment_Plan& plan)
    : Band_(Survival_Band_Of(plan.Options().Experiment.Survival_Band)),
      Last_Tick_(plan.Options().Ticks) {
    const TExperiment_Options& e = plan.Options().Experiment;
    Pooled_ = !e.Survival_By.empty();
    By_.Keys = Key_Indices(e.Survival_By, plan.Keys());
    for (size_t k : By_.Keys)
        Header_Keys_ += plan.Keys()[k] + ",";
    if (e.Survival_Tests_Path.empty()) return;
    for (const std::string& key : Tested_Keys(plan)) {
        Tested_Keys_.push_back(key);
        Tested_.push_back(TPool{Key_Indices({key}, plan.Keys()), {}, {}});
    }
}

void TSurvival_Pools::Add(const std::vector<int32_t>& values, uint64_t tick, bool event) {
    if (Pooled_) By_.Add(values, tick, event, Band_);
    for (TPool& pool : Tested_)
        pool.Add(values, tick, event, Band_);
}

void TSurvival_Pools::Append_Curves(std::string& text) const {
    for (const auto& [cells, curve] : By_.Curves)
        curve.Append_Lines(text, cells);
}

void TSurvival_Pools::Append_Times(std::string& text) const {
    for (const auto& [cells, curve] : By_.Curves)
        curve.Append_Times(text, cells, Last_Tick_);
}

void TSurvival_Pools::Append_Tests(std::string& text) const {
    for (size_t t = 0; t < Tested_.size(); ++t) {
        std::vector<const TSurvival*> groups;
        for (const auto& curve : Tested_[t].Curves)
            groups.push_back(&curve.second);
        const TLog_Rank test = Log_Rank(groups);
        text += Tested_Keys_[t] + "," + std::to_string(test.Groups) + ",";
        if (test.Chi_Square) Append_Fixed(text, *test.Chi_Square, 6);
        text += "," + std::to_string(test.Df) + ",";
        if (test.P) text += General_Text(*test.P, 6);
        text += '\n';
    }
}

TResult Check_Survival_Keys(const TExperiment_Plan& plan) {
    const TExperiment_Options& e = plan.Options().Experiment;
    const auto refused = [](std::string message) {
        return TResult::Fail(TFailure_Kind::Usage, std::move(message));
    };
    const std::vector<std::string>& keys = plan.Keys();
    std::string varied;
    for (const std::string& key : keys)
        varied += (varied.empty() ? "" : ", ") + key;
    for (const std::string& key : e.Survival_By)
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            return refused("option --survival-by: " + key + " is not varied in this experiment" +
                           (keys.empty() ? std::string(": it varies nothing")
                                         : " (it varies " + varied + ")"));
    if (e.Survival_Tests_Path.empty()) return {};
    if (keys.empty())
        return refused("option --survival-tests compares the curves of a varied key, and this "
                       "experiment varies nothing");
    for (const std::string& key : Tested_Keys(plan)) {
        const size_t k = Key_Indices({key}, keys)[0];
        std::set<int32_t> values;
        for (uint64_t c = 0; c < plan.Combinations() && values.size() <= Most_Groups; ++c)
            values.insert(plan.Values(c)[k]);
        if (values.size() > Most_Groups)
            return refused("option --survival-tests: " + key + " takes more than " +
                           std::to_string(Most_Groups) +
                           " values, too many groups for a log-rank test; name the keys to test "
                           "with --survival-by");
    }
    return {};
}
