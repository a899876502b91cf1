// The frame timer: never sooner than Interval after the previous call began,
// and LagCount from the time that really passed.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

#include "graphics/dx_timer.h"
#include "tests/gui_app.h"

namespace {
struct Timer_Case {
    const char* Name;
    int Interval;
    int Work_Ms; // time each call takes
    int Min_Lag; // least LagCount from the second call on
};

void PrintTo(const Timer_Case& c, std::ostream* os) {
    *os << c.Name;
}

class Frame_Timer : public testing::TestWithParam<Timer_Case> {};

TEST_P(Frame_Timer, CallsComeNoSoonerThanIntervalAndCountTheLag) {
    Ensure_Gui_App();
    const Timer_Case& c = GetParam();
    constexpr int calls = 12;
    TDXTimer timer;
    timer.ActiveOnly = false; // offscreen windows are never active
    QElapsedTimer clock;
    // Each call's begin as the timer read it: what "at least Interval after" is measured
    // from. The test's own clock would add the moments between that reading and the call,
    // which a busy machine can stretch by a scheduler slice.
    std::vector<qint64> begins;
    std::vector<int> lags;
    qint64 first_ns = 0;
    QEventLoop loop;
    timer.OnTimer = [&](TDXTimer* sender, int lag) {
        EXPECT_EQ(sender, &timer);
        if (begins.empty()) first_ns = clock.nsecsElapsed();
        begins.push_back(timer.Last_Begin_Ns());
        lags.push_back(lag);
        QElapsedTimer work;
        work.start();
        while (work.nsecsElapsed() < c.Work_Ms * 1'000'000LL) {
        }
        if (begins.size() == calls) {
            timer.Set_Enabled(false);
            loop.quit();
        }
    };
    timer.Set_Interval(c.Interval);
    clock.start();
    timer.Set_Enabled(true);
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(begins.size(), size_t(calls));
    // The test's clock started before the timer was enabled and is read after the call began.
    EXPECT_GE(first_ns, c.Interval * 1'000'000LL) << "the first call waits too";
    for (int i = 1; i < calls; ++i) {
        SCOPED_TRACE(i);
        const qint64 gap_ns = begins[i] - begins[i - 1];
        EXPECT_GE(gap_ns, c.Interval * 1'000'000LL);
        // Whole milliseconds passed, divided by the interval, at least 1.
        EXPECT_EQ(lags[i], std::max<qint64>(1, gap_ns / 1'000'000 / std::max(c.Interval, 1)))
            << "LagCount after " << gap_ns << " ns";
        EXPECT_GE(lags[i], c.Min_Lag);
    }
}

INSTANTIATE_TEST_SUITE_P(Intervals, Frame_Timer,
                         testing::Values(Timer_Case{"Normal", 50, 0, 1},
                                         Timer_Case{"VeryFast", 10, 0, 1},
                                         Timer_Case{"UnderTwoMilliseconds", 1, 0, 1},
                                         Timer_Case{"CallsLongerThanTheInterval", 5, 12, 2}),
                         [](const auto& info) { return info.param.Name; });
} // namespace
