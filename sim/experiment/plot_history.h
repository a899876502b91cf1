#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/run/tick_figures.h"

// The figures of a run for its chart, in memory that does not grow with the
// run: each bucket holds the least and greatest value of every figure over a
// span of ticks, and when the buckets are all used, neighbours are merged
// pairwise and the span doubles.
class TPlot_History {
  public:
    struct TBucket {
        TTick_Figures Min; // Min.Tick is the first tick of the bucket
        TTick_Figures Max; // Max.Tick is the last tick of the bucket
        uint64_t Count = 0;
    };

    explicit TPlot_History(size_t capacity = 2048) : Capacity(capacity + capacity % 2) {}

    // Adds the figures of the next tick.
    void Add(const TTick_Figures& f);

    // Forgets every tick.
    void Clear();

    // The buckets in tick order.
    const std::vector<TBucket>& Buckets() const { return Items; }

    // Ticks in each bucket but perhaps the last.
    uint64_t Span() const { return Width; }

  private:
    static void Merge(TBucket& into, const TBucket& next);

    size_t Capacity;
    uint64_t Width = 1;
    std::vector<TBucket> Items;
};
