#pragma once
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <functional>
#include <memory>

// The frame timer. It calls OnTimer once at least Interval milliseconds have
// passed since the previous call began, from the event loop, and sleeps in
// between, watching the clock only for the last few microseconds. Each call is due at the previous
// call's start plus Interval and comes, when the processor is free, within a few microseconds of
// that moment half the time and within a few tens the rest.
class TDXTimer {
  public:
    TDXTimer();
    ~TDXTimer();

    bool Enabled() const { return Is_Enabled; }
    void Set_Enabled(bool on);

    int Interval() const { return Interval_ms; }
    void Set_Interval(int ms);

    // Calls stop while the application is inactive and resume when it is activated.
    bool ActiveOnly = true;

    // OnTimer(Sender, LagCount).
    std::function<void(TDXTimer* sender, int lag_count)> OnTimer;

    // When it answers true no call is made now; the timer looks again shortly.
    std::function<bool()> Blocked;

    // Ticks so far, for measuring the rate.
    long long Calls = 0;

    // When the latest call began, in nanoseconds on the timer's own clock: the moment the next
    // call is due Interval after.
    qint64 Last_Begin_Ns() const { return Last_Begin_ns; }

    // When set, the timer is woken through it instead of by a timer of the event loop, which
    // counts whole milliseconds: Wake_After(ns) asks for one call of Wake() from the event loop
    // once ns nanoseconds (at least 1) have passed, in place of any earlier request, and
    // Wake_After(-1) takes the request back. A waker that keeps to the nanosecond spares the
    // second, precise sleep before each call.
    std::function<void(qint64 ns)> Wake_After;
    // Called by the waker of Wake_After when the time asked for has come.
    void Wake();

  private:
    void Check();
    void Arm();
    void Arm_Ms(int ms);
    // Asks Wake_After to wake the timer ns nanoseconds from now.
    void Ask_Wake(qint64 ns);
    // Moves the learnt lateness of wake-ups a step towards how late this one came.
    void Learn_Lateness(qint64 late_ns);
    // Sleeps and then watches the clock until due_ns, at most a couple of milliseconds ahead.
    void Wait_Out(qint64 due_ns);

    bool Is_Enabled = false;
    int Interval_ms = 1000;
    QTimer Timer;
    QElapsedTimer Clock;
    qint64 Last_Begin_ns = 0;
    // How late short sleeps, or the waker's wake-ups, have come: their median, learnt a step at
    // a time.
    qint64 Sleep_Late_ns = 100'000;
    // When the waker was asked to wake the timer, on its clock; -1 when no request is open.
    qint64 Wake_Asked_ns = -1;
    QMetaObject::Connection State_Connection;
    // Cleared when the timer is destroyed, so that a tick that deleted its
    // window (and this timer with it) does not re-arm freed memory.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};
