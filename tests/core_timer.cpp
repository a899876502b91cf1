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
    // The timer reads its clock a few microseconds before it calls.
    constexpr double clock_slack_ms = 0.05;
    TDXTimer timer;
    timer.ActiveOnly = false; // offscreen windows are never active
    QElapsedTimer clock;
    std::vector<qint64> begins;
    std::vector<int> lags;
    QEventLoop loop;
    timer.OnTimer = [&](TDXTimer* sender, int lag) {
        EXPECT_EQ(sender, &timer);
        begins.push_back(clock.nsecsElapsed());
        lags.push_back(lag);
        while (clock.nsecsElapsed() - begins.back() < c.Work_Ms * 1'000'000LL) {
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
    EXPECT_GE(begins[0] / 1e6, c.Interval - clock_slack_ms) << "the first call waits too";
    for (int i = 1; i < calls; ++i) {
        SCOPED_TRACE(i);
        const double gap_ms = (begins[i] - begins[i - 1]) / 1e6;
        EXPECT_GE(gap_ms, c.Interval - clock_slack_ms);
        // Whole milliseconds passed, divided by the interval, at least 1.
        const auto lag_for = [&](double ms) {
            return std::max(1, int(std::floor(ms)) / std::max(c.Interval, 1));
        };
        EXPECT_TRUE(lags[i] == lag_for(gap_ms - clock_slack_ms) ||
                    lags[i] == lag_for(gap_ms + clock_slack_ms))
            << "LagCount " << lags[i] << " after " << gap_ms << " ms";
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
