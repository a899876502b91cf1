#pragma once
#include <QSocketNotifier>
#include <memory>

class TDXTimer;

// Wakes a frame timer to the nanosecond from the event loop: on Linux a timer file that the loop
// watches, where the loop's own timers count whole milliseconds and so leave a second, precise
// sleep before each tick, a wake-up that costs as much processor time as a small tick. Where
// there is no such file, the frame timer keeps its own timers.
class TTimer_Wake {
  public:
    explicit TTimer_Wake(TDXTimer& timer);
    ~TTimer_Wake();
    TTimer_Wake(const TTimer_Wake&) = delete;
    TTimer_Wake& operator=(const TTimer_Wake&) = delete;

    // Whether the timer is woken through this one.
    bool Active() const { return Notifier != nullptr; }

  private:
    void Arm(long long ns);
    void Fired();

    TDXTimer& Timer;
    int File = -1;
    std::unique_ptr<QSocketNotifier> Notifier;
};
