#include "ui/timer_wake.h"

#include <QTimer>

#include "host_qt/dx_timer.h"

#ifdef __linux__
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

TTimer_Wake::TTimer_Wake(TDXTimer& timer) : Timer(timer) {
#ifdef __linux__
    File = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (File < 0) return; // the timer keeps its own
    Notifier = std::make_unique<QSocketNotifier>(File, QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] { Fired(); });
    Timer.Wake_After = [this](qint64 ns) { Arm(ns); };
#endif
}

TTimer_Wake::~TTimer_Wake() {
    if (!Notifier) return;
    Timer.Wake_After = nullptr;
    Notifier.reset();
#ifdef __linux__
    close(File);
#endif
}

void TTimer_Wake::Arm(long long ns) {
#ifdef __linux__
    // Relative, one shot; all zeros (a request taken back) disarms it. The timer asks for 1 ns
    // at least.
    itimerspec when{};
    if (ns >= 0) {
        when.it_value.tv_sec = ns / 1'000'000'000;
        when.it_value.tv_nsec = ns % 1'000'000'000;
    }
    if (timerfd_settime(File, 0, &when, nullptr) == 0 || ns < 0) return;
    // Not taken (it never happens with a valid file): a wake-up from the loop's own timers is
    // late, but comes; an early one is a call the timer answers by asking again.
    QTimer::singleShot(int(ns / 1'000'000), Notifier.get(), [this] { Timer.Wake(); });
#else
    (void)ns;
#endif
}

void TTimer_Wake::Fired() {
#ifdef __linux__
    // Read, so the file is no longer ready; nothing to read means the request was replaced.
    uint64_t expirations = 0;
    if (read(File, &expirations, sizeof expirations) != sizeof expirations) return;
#endif
    Timer.Wake();
}
