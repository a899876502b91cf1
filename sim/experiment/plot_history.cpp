/*
 * Folds ticks into a bounded vector of buckets: Add widens the last bucket until it holds Width
 * ticks, then opens another.
 */
#include "sim/experiment/plot_history.h"

#include <algorithm>

#include "sim/run/metrics.h"

void TPlot_History::Merge(TBucket& into, const TBucket& next) {
    // Tick is no metric: the bucket's first and last tick are kept apart.
    for (const TMetric& m : Metrics) {
        into.Min.*m.Field = std::min(into.Min.*m.Field, next.Min.*m.Field);
        into.Max.*m.Field = std::max(into.Max.*m.Field, next.Max.*m.Field);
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
    // The last bucket is full here, so an even Capacity leaves none unpaired. With capacity 4,
    // single ticks 0 to 3 become 0-1 and 2-3, and Width becomes 2.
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
