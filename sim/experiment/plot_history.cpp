#include "sim/experiment/plot_history.h"

#include <algorithm>

namespace {
// The figures a chart can show; Tick is handled apart.
constexpr int32_t TTick_Figures::*Fields[] = {
    &TTick_Figures::Live_Ants,  &TTick_Figures::Ant_Count,     &TTick_Figures::Hill_Woods,
    &TTick_Figures::Hill_Size,  &TTick_Figures::Woods_Carried, &TTick_Figures::Woods_Lying,
    &TTick_Figures::Eggs_Lying, &TTick_Figures::Eggs_Carried};
} // namespace

void TPlot_History::Merge(TBucket& into, const TBucket& next) {
    for (int32_t TTick_Figures::*field : Fields) {
        into.Min.*field = std::min(into.Min.*field, next.Min.*field);
        into.Max.*field = std::max(into.Max.*field, next.Max.*field);
    }
    into.Max.Tick = next.Max.Tick;
    into.Count += next.Count;
}

void TPlot_History::Add(const TTick_Figures& f) {
    const TBucket single{f, f, 1};
    if (!Items.empty() && Items.back().Count < Width) {
        Merge(Items.back(), single);
        return;
    }
    if (Items.size() >= Capacity) {
        for (size_t i = 0; i < Items.size() / 2; ++i) {
            Items[i] = Items[2 * i];
            Merge(Items[i], Items[2 * i + 1]);
        }
        Items.resize(Items.size() / 2);
        Width *= 2;
    }
    Items.push_back(single);
}

void TPlot_History::Clear() {
    Items.clear();
    Width = 1;
}
