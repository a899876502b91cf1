#include "host_qt/dx_timer.h"

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <thread>

namespace {
constexpr qint64 Ns_Per_Ms = 1'000'000;
// How far the learnt lateness of a sleep moves after a sleep later than it and after one
// that was not: steps of one size keep it at the median. Half the ticks then begin a few
// microseconds late, which keeps the rate within a few hundredths of a per cent, and the clock is
// watched for the other half only: at the 90th percentile, watching it cost as much processor
// time as the rest of a small tick.
constexpr qint64 Late_Step_Up_Ns = 1'000;
constexpr qint64 Late_Step_Down_Ns = 1'000;
} // namespace

TDXTimer::TDXTimer() {
    Timer.setSingleShot(true);
    Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Check(); });
    Clock.start();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        State_Connection = QObject::connect(app, &QGuiApplication::applicationStateChanged,
                                            [this](Qt::ApplicationState state) {
                                                if (state == Qt::ApplicationActive) Arm_Ms(0);
                                            });
    }
}

TDXTimer::~TDXTimer() {
    *Alive = false;
    QObject::disconnect(State_Connection);
}

void TDXTimer::Set_Enabled(bool on) {
    if (on == Is_Enabled) return;
    Is_Enabled = on;
    if (on) {
        Last_Begin_ns = Clock.nsecsElapsed();
        Arm();
    } else {
        Timer.stop();
        Wake_Asked_ns = -1;
        if (Wake_After) Wake_After(-1);
    }
}

void TDXTimer::Set_Interval(int ms) {
    Interval_ms = std::max(ms, 0);
    Arm();
}

void TDXTimer::Arm_Ms(int ms) {
    if (!Is_Enabled) return;
    if (Wake_After)
        Ask_Wake(ms * Ns_Per_Ms);
    else
        Timer.start(ms);
}

void TDXTimer::Ask_Wake(qint64 ns) {
    ns = std::max<qint64>(ns, 1);
    Wake_Asked_ns = Clock.nsecsElapsed() + ns;
    Wake_After(ns);
}

void TDXTimer::Wake() {
    if (Wake_Asked_ns >= 0) {
        Learn_Lateness(Clock.nsecsElapsed() - Wake_Asked_ns);
        Wake_Asked_ns = -1;
    }
    Check();
}

void TDXTimer::Arm() {
    if (!Is_Enabled) return;
    const qint64 left_ns = Last_Begin_ns + Interval_ms * Ns_Per_Ms - Clock.nsecsElapsed();
    if (Wake_After) {
        // Woken ahead of the due moment by how late wake-ups come, then the clock is watched.
        Ask_Wake(left_ns - Sleep_Late_ns);
        return;
    }
    // The event loop's timers count whole milliseconds and may wake up to one
    // millisecond after their time (the loop rounds its wait up), so they are
    // set to end a millisecond early or more. The last one or two milliseconds
    // are waited out by Check, after a turn of the event loop.
    if (left_ns >= 2 * Ns_Per_Ms)
        Arm_Ms(static_cast<int>(std::min<qint64>(left_ns / Ns_Per_Ms - 1, 1 << 30)));
    else
        Arm_Ms(0);
}

void TDXTimer::Wait_Out(qint64 due_ns) {
    // Asleep for all of it but how late sleeps wake, then the clock is watched for the few
    // microseconds left: turns of the event loop would cost a system call each. The lateness
    // allowed for is learnt as the sleeps' median, a step at a time, so a rare wake-up a
    // millisecond late barely moves it.
    const qint64 nap_ns = due_ns - Clock.nsecsElapsed() - Sleep_Late_ns;
    if (nap_ns > 0) {
        const qint64 before = Clock.nsecsElapsed();
        std::this_thread::sleep_for(std::chrono::nanoseconds(nap_ns));
        Learn_Lateness(Clock.nsecsElapsed() - before - nap_ns);
    }
    while (Clock.nsecsElapsed() < due_ns) {
    }
}

void TDXTimer::Learn_Lateness(qint64 late_ns) {
    Sleep_Late_ns = std::clamp<qint64>(
        Sleep_Late_ns + (late_ns > Sleep_Late_ns ? Late_Step_Up_Ns : -Late_Step_Down_Ns), 0,
        Ns_Per_Ms);
}

void TDXTimer::Check() {
    if (!Is_Enabled) return;
    if (ActiveOnly) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        // Woken again by the activation signal.
        if (app && app->applicationState() != Qt::ApplicationActive) return;
    }
    if (Blocked && Blocked()) {
        Arm_Ms(1);
        return;
    }
    const qint64 due_ns = Last_Begin_ns + Interval_ms * Ns_Per_Ms;
    if (const qint64 left_ns = due_ns - Clock.nsecsElapsed(); left_ns >= 2 * Ns_Per_Ms) {
        Arm();
        return;
    } else if (left_ns > 0) {
        Wait_Out(due_ns);
    }
    // Armed before the call so that a modal loop inside the tick keeps ticking;
    // without the wait for the last fraction, which would delay this call.
    Arm_Ms(std::max(Interval_ms - 1, 0));
    // The clock is read last, so the begin recorded is the call's own.
    const qint64 now = Clock.nsecsElapsed();
    const qint64 elapsed_ms = (now - Last_Begin_ns) / Ns_Per_Ms;
    Last_Begin_ns = now;
    ++Calls;
    const int lag =
        static_cast<int>(std::clamp<qint64>(elapsed_ms / std::max(Interval_ms, 1), 1, 1 << 30));
    const std::shared_ptr<bool> alive = Alive;
    // A copy, since the call may destroy the timer and its handler with it.
    if (const auto on_timer = OnTimer) on_timer(this, lag);
    if (!*alive) return;
    Arm();
}
