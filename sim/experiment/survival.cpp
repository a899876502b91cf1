/*
 * Counts the runs that ended at each tick, by the condition or censored, and turns the counts into
 * a survival curve with its band. The map keeps ticks sorted, so runs may be added in any order,
 * and Rows recomputes the curve from the counts on each call.
 */
#include "sim/experiment/survival.h"

#include <algorithm>
#include <cmath>

#include "sim/experiment/decimal_text.h"

namespace {
// The normal distribution's 97.5 % quantile.
constexpr double Z_975 = 1.959963984540054;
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
    // The curve starts at survival 1; if runs ended at tick 0, their row takes this place.
    if (By_Tick_.empty() || By_Tick_.begin()->first != 0) rows.push_back({0, at_risk, 0});
    for (const auto& [tick, ended] : By_Tick_) {
        TRow row{tick, at_risk, ended.Events};
        if (ended.Events) {
            // With 4 runs, an event at tick 5 gives 3/4. One censored at 8 leaves that unchanged,
            // and an event at 9 among the 2 left gives 3/8.
            survival *= double(at_risk - ended.Events) / double(at_risk);
            // Once every run at risk met the condition the estimate is 0, and so is its band.
            if (ended.Events < at_risk)
                greenwood +=
                    double(ended.Events) / (double(at_risk) * double(at_risk - ended.Events));
        }
        const double half = Z_975 * survival * std::sqrt(greenwood);
        row.Survival = survival;
        row.Lower = std::max(0.0, survival - half);
        row.Upper = std::min(1.0, survival + half);
        rows.push_back(row);
        // Subtracted after the row, so runs censored at a tick still count as at risk for its
        // events.
        at_risk -= ended.Events + ended.Censored;
    }
    return rows;
}

void TSurvival::Append_Lines(std::string& text, const std::string& cells) const {
    for (const TRow& r : Rows()) {
        text += cells + std::to_string(r.Tick) + "," + std::to_string(r.At_Risk) + "," +
                std::to_string(r.Events) + ",";
        Append_Fixed(text, r.Survival, 6);
        text += ',';
        Append_Fixed(text, r.Lower, 6);
        text += ',';
        Append_Fixed(text, r.Upper, 6);
        text += '\n';
    }
}
