/*
 * Gathers one combination's runs into an accumulator per tick and another over their last states.
 * Add takes a run's own rows first, then follows Next to repeat the last state of a run stopped by
 * the condition.
 */
#include "sim/experiment/tick_statistics.h"

#include <charconv>
#include <cmath>

#include "sim/experiment/decimal_text.h"

void TTick_Statistics::TAccumulator::Add(const TTick_Figures& f) {
    ++Count;
    for (size_t m = 0; m < Metric_Count; ++m) {
        const int32_t v = Metric(f, m);
        const double delta = v - Mean[m];
        Mean[m] += delta / double(Count);
        // One factor uses the mean before this value, the other the mean after it. For 2 then 4
        // the mean goes from 2 to 3 and M2 becomes 2 * 1 = 2, a deviation of about 1.414.
        M2[m] += delta * (v - Mean[m]);
        if (Count == 1 || v < Min[m]) Min[m] = v;
        if (Count == 1 || v > Max[m]) Max[m] = v;
    }
}

double TTick_Statistics::TAccumulator::Deviation(size_t m) const {
    return Count > 1 ? std::sqrt(M2[m] / double(Count - 1)) : 0.0;
}

void TTick_Statistics::TAccumulator::Append_Cells(std::string& line, size_t m) const {
    line += ',';
    Append_Fixed(line, Mean[m], 6);
    line += ',';
    if (Count > 1) Append_Fixed(line, Deviation(m), 6);
    for (int32_t v : {Min[m], Max[m]}) {
        char cell[16] = {','};
        line.append(cell, std::to_chars(cell + 1, cell + sizeof cell, v).ptr);
    }
}

bool TTick_Statistics::Measured(uint64_t tick) const {
    return tick == Ticks_ || (Every_ && tick % Every_ == 0);
}

std::optional<uint64_t> TTick_Statistics::Next(uint64_t tick) const {
    if (tick >= Ticks_) return std::nullopt;
    // With Ticks_ 10 and Every_ 4, tick 5 leads to 8 and tick 8 to 10. Comparing quotients avoids
    // forming a multiple beyond Ticks_, which could overflow.
    if (Every_ && tick / Every_ < (Ticks_ - 1) / Every_) return (tick / Every_ + 1) * Every_;
    return Ticks_;
}

void TTick_Statistics::Add(const TRun_Record& run) {
    for (const TTick_Figures& f : run.Rows) {
        // A stop between measured ticks is no tick of its own; the run is carried from there.
        const bool stop = run.By_Until && f.Tick == run.Ticks_Run;
        if (stop && !Measured(f.Tick)) continue;
        TTick& t = By_Tick_[f.Tick];
        t.All.Add(f);
        t.Running += !stop;
    }
    // Needs at least one row in the run.
    const TTick_Figures& last = run.Rows.back();
    if (run.By_Until)
        for (auto t = Next(last.Tick); t; t = Next(*t))
            By_Tick_[*t].All.Add(last);
    Final_.Add(last);
}

void TTick_Statistics::Clear() {
    By_Tick_.clear();
    Final_ = TAccumulator{};
}
