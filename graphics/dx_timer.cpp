/*
 * A single-shot Qt timer is armed by hand, and Check decides whether a wake becomes a call of
 * OnTimer. Intervals run from the start of one call to the start of the next, so the handler's own
 * time does not add to them. Time spent blocked or inactive leaves Last_Begin alone and so shows
 * up in the lag.
 */
#include "graphics/dx_timer.h"

#include <QGuiApplication>
#include <algorithm>

TDXTimer::TDXTimer() {
    Timer.setSingleShot(true);
    Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Check(); });
    Clock.start();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        State_Connection = QObject::connect(app, &QGuiApplication::applicationStateChanged,
                                            [this](Qt::ApplicationState state) {
                                                if (state == Qt::ApplicationActive) Arm(0);
                                            });
    }
}

TDXTimer::~TDXTimer() {
    *Alive = false;
    // This connection has no receiver object whose end would break it, so without this the
    // application could still call into a destroyed timer.
    QObject::disconnect(State_Connection);
}

void TDXTimer::Set_Enabled(bool on) {
    if (on == Is_Enabled) return;
    Is_Enabled = on;
    if (on) {
        Last_Begin = Clock.elapsed();
        Arm(Interval_ms);
    } else {
        Timer.stop();
    }
}

void TDXTimer::Set_Interval(int ms) {
    Interval_ms = std::max(ms, 0);
    if (Is_Enabled) Arm(std::max<qint64>(0, Last_Begin + Interval_ms - Clock.elapsed()));
}

void TDXTimer::Arm(qint64 ms) {
    if (!Is_Enabled) return;
    Timer.start(static_cast<int>(std::clamp<qint64>(ms, 0, 1 << 30)));
}

void TDXTimer::Check() {
    if (!Is_Enabled) return;
    if (ActiveOnly) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        // Woken again by the activation signal.
        if (app && app->applicationState() != Qt::ApplicationActive) return;
    }
    if (Blocked && Blocked()) {
        Arm(1);
        return;
    }
    const qint64 now = Clock.elapsed();
    const qint64 elapsed = now - Last_Begin;
    if (elapsed < Interval_ms) {
        Arm(Interval_ms - elapsed);
        return;
    }
    Last_Begin = now;
    ++Calls;
    // Whole intervals since the last call began, at least 1: with an interval of 50 and 170 ms
    // gone, the lag is 3.
    const int lag = static_cast<int>(std::max<qint64>(1, elapsed / std::max(Interval_ms, 1)));
    // Armed before the call so that a modal loop inside the tick keeps ticking.
    Arm(Interval_ms);
    const std::shared_ptr<bool> alive = Alive;
    // A copy, since the call may destroy the timer and its handler with it.
    if (const auto on_timer = OnTimer) on_timer(this, lag);
    if (!*alive) return;
    // Replaces the shot armed before the call: with an interval of 50, a handler that took 20 ms
    // leaves 30 to wait.
    Arm(Last_Begin + Interval_ms - Clock.elapsed());
}
