// The frame timer: never sooner than Interval after the previous call began,
// and LagCount from the time that really passed; woken by the event loop's timers or by a waker.
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

#include "host_qt/dx_timer.h"
#include "tests/frame_timer_run.h"
#include "tests/gui_app.h"

namespace {
struct Timer_Case {
    const char* Name;
    int Interval;
    int Work_Ms; // time each call takes
    int Min_Lag; // least LagCount from the second call on
    bool Waker;  // woken through Wake_After, by a timer of whole milliseconds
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
    // A waker that keeps to the millisecond only: the timer still may not call early.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, [&] { timer.Wake(); });
    int asked = 0;
    qint64 last_asked = 0;
    if (c.Waker)
        timer.Wake_After = [&](qint64 ns) {
            last_asked = ns;
            if (ns < 0) {
                wake.stop();
                return;
            }
            ++asked;
            EXPECT_GE(ns, 1);
            wake.start(int(ns / 1'000'000));
        };
    const TTimer_Run run = Run_Frame_Timer(timer, c.Interval, c.Work_Ms, calls);
    ASSERT_EQ(run.Begins.size(), size_t(calls));
    EXPECT_TRUE(run.Right_Sender);
    EXPECT_GE(run.First_Ns, c.Interval * 1'000'000LL) << "the first call waits too";
    for (int i = 1; i < calls; ++i) {
        SCOPED_TRACE(i);
        const qint64 gap_ns = run.Begins[i] - run.Begins[i - 1];
        EXPECT_GE(gap_ns, c.Interval * 1'000'000LL);
        // Whole milliseconds passed, divided by the interval, at least 1.
        EXPECT_EQ(run.Lags[i], std::max<qint64>(1, gap_ns / 1'000'000 / std::max(c.Interval, 1)))
            << "LagCount after " << gap_ns << " ns";
        EXPECT_GE(run.Lags[i], c.Min_Lag);
    }
    if (c.Waker) {
        EXPECT_GE(asked, calls) << "each call was asked for";
        EXPECT_EQ(last_asked, -1) << "disabling takes the request back";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, Frame_Timer,
    testing::Values(Timer_Case{"Normal", 50, 0, 1, false}, Timer_Case{"VeryFast", 10, 0, 1, false},
                    Timer_Case{"UnderTwoMilliseconds", 1, 0, 1, false},
                    Timer_Case{"CallsLongerThanTheInterval", 5, 12, 2, false},
                    Timer_Case{"WakerNormal", 50, 0, 1, true},
                    Timer_Case{"WakerVeryFast", 10, 0, 1, true},
                    Timer_Case{"WakerUnderTwoMilliseconds", 1, 0, 1, true},
                    Timer_Case{"WakerCallsLongerThanTheInterval", 5, 12, 2, true}),
    [](const auto& info) { return std::string(info.param.Name); });
} // namespace
