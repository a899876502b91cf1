#pragma once
// Runs a frame timer for a number of calls and keeps when each began and the lag it was given,
// for the frame timer's tests with and without a waker.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <vector>

#include "host_qt/dx_timer.h"

struct TTimer_Run {
    // Each call's begin as the timer read it: what "at least Interval after" is measured from.
    // The test's own clock would add the moments between that reading and the call, which a
    // busy machine can stretch by a scheduler slice.
    std::vector<qint64> Begins;
    std::vector<int> Lags;
    bool Right_Sender = true;
    // From enabling the timer to the first call, on the test's clock (read after the call began).
    qint64 First_Ns = 0;
};

// Enables timer at the interval until it has made calls calls, each busy for work_ms, or ten
// seconds have passed; the timer is disabled afterwards.
inline TTimer_Run Run_Frame_Timer(TDXTimer& timer, int interval, int work_ms, int calls) {
    TTimer_Run run;
    timer.ActiveOnly = false; // offscreen windows are never active
    QElapsedTimer clock;
    QEventLoop loop;
    timer.OnTimer = [&](TDXTimer* sender, int lag) {
        run.Right_Sender = run.Right_Sender && sender == &timer;
        if (run.Begins.empty()) run.First_Ns = clock.nsecsElapsed();
        run.Begins.push_back(timer.Last_Begin_Ns());
        run.Lags.push_back(lag);
        QElapsedTimer work;
        work.start();
        while (work.nsecsElapsed() < work_ms * 1'000'000LL) {
        }
        if (int(run.Begins.size()) == calls) {
            timer.Set_Enabled(false);
            loop.quit();
        }
    };
    timer.Set_Interval(interval);
    clock.start();
    timer.Set_Enabled(true);
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    timer.Set_Enabled(false);
    timer.OnTimer = nullptr;
    return run;
}
