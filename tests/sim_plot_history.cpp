// The chart's history: bounded, and each bucket true to the ticks it covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/experiment/plot_history.h"

namespace {
// Feeds a bounded history with figures computed from the tick number alone, then works out from
// the same function what its buckets must hold. The test adds the ticks in rising order, walks the
// buckets once from the oldest, and rebuilds the extremes of the ticks each one covers. The table
// runs from an empty history to one far past its capacity.
TTick_Figures Figures(uint64_t t) {
    TTick_Figures f;
    f.Tick = t;
    f.Live_Ants = static_cast<int32_t>((t * 37) % 101);
    f.Hill_Woods = static_cast<int32_t>(t / 3);
    f.Woods_Lying = -static_cast<int32_t>((t * 13) % 7);
    return f;
}

struct History_Case {
    const char* name;
    uint64_t ticks; // ticks 0 to ticks - 1 are added
    size_t capacity;
};

class Plot_History : public ::testing::TestWithParam<History_Case> {};

TEST_P(Plot_History, BucketsCoverEveryTickWithItsExtremes) {
    const History_Case c = GetParam();
    TPlot_History history(c.capacity);
    for (uint64_t t = 0; t < c.ticks; ++t)
        history.Add(Figures(t));
    const auto& buckets = history.Buckets();
    EXPECT_LE(buckets.size(), c.capacity);
    // Nothing may be merged while there is room: 8 ticks in 8 places stay 8 buckets, and the ninth
    // tick is the first to force a merge.
    if (c.ticks <= c.capacity) {
        EXPECT_EQ(buckets.size(), c.ticks);
    }
    uint64_t next = 0;
    for (const TPlot_History::TBucket& b : buckets) {
        // next is the first tick not yet covered, so a gap or an overlap stops the test before
        // extremes are compared over the wrong ticks.
        ASSERT_EQ(b.Min.Tick, next);
        ASSERT_EQ(b.Max.Tick - b.Min.Tick + 1, b.Count);
        EXPECT_LE(b.Count, history.Span());
        // Both start from a real tick: Woods_Lying is never above 0, so a maximum started at 0
        // could be false.
        TTick_Figures low = Figures(next), high = low;
        for (uint64_t t = next; t <= b.Max.Tick; ++t) {
            const TTick_Figures f = Figures(t);
            low.Live_Ants = std::min(low.Live_Ants, f.Live_Ants);
            high.Live_Ants = std::max(high.Live_Ants, f.Live_Ants);
            low.Woods_Lying = std::min(low.Woods_Lying, f.Woods_Lying);
            high.Woods_Lying = std::max(high.Woods_Lying, f.Woods_Lying);
        }
        EXPECT_EQ(b.Min.Live_Ants, low.Live_Ants) << "bucket at " << next;
        EXPECT_EQ(b.Max.Live_Ants, high.Live_Ants) << "bucket at " << next;
        EXPECT_EQ(b.Min.Woods_Lying, low.Woods_Lying) << "bucket at " << next;
        EXPECT_EQ(b.Max.Woods_Lying, high.Woods_Lying) << "bucket at " << next;
        // Hill_Woods never falls as t grows, so its extremes lie at the bucket's two ends.
        EXPECT_EQ(b.Min.Hill_Woods, Figures(b.Min.Tick).Hill_Woods);
        EXPECT_EQ(b.Max.Hill_Woods, Figures(b.Max.Tick).Hill_Woods);
        next = b.Max.Tick + 1;
    }
    // With no ticks the loop is skipped and next stays 0.
    EXPECT_EQ(next, c.ticks);
}

INSTANTIATE_TEST_SUITE_P(Table, Plot_History,
                         ::testing::Values(History_Case{"empty", 0, 8},
                                           History_Case{"one_tick", 1, 8},
                                           History_Case{"just_full", 8, 8},
                                           History_Case{"first_merge", 9, 8},
                                           History_Case{"many_merges", 1003, 8},
                                           History_Case{"default_size_long_run", 100000, 4096}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
