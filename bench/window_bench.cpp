// Runs the real main window for a while at each speed and prints the tick
// rate it held, how late ticks began (median, 90th and 99th percentile and most, beyond the
// interval after the previous tick began), the processor time it used, the part
// of it spent inside ticks (per tick), the share of the drawing area an average
// repaint covered, how often the window's thread waited per tick, and its resident memory.
// Usage: velbor_window_bench [SECONDS_PER_SPEED [SPEED,...]]   (default 10, every speed)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "ui/dx_draw_widget.h"
#include "ui/fanim.h"
#include "ui/speeds.h"

namespace {
double Cpu_Seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times the window's thread gave up the processor to wait: its sleeps and wake-ups.
long Main_Thread_Waits() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

double Thread_Cpu_Seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

long Resident_Kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}
// Adds up the area of the drawing area's repaints.
class TPaint_Area : public QObject {
  public:
    double Area = 0;
    long long Paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                Area += double(r.width()) * r.height();
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    // Speeds by their captions, such as "Normal,Very Fast": a round of the speeds that matter.
    const std::string only = argc > 2 ? std::string(",") + argv[2] + "," : std::string();
    if (!(seconds > 0)) {
        std::fprintf(stderr, "velbor_window_bench: seconds per speed must be a positive number\n");
        return 2;
    }
    for (size_t from = 1; from < only.size();) {
        const size_t to = only.find(',', from);
        const std::string name = only.substr(from, to - from);
        if (std::none_of(std::begin(Speeds), std::end(Speeds),
                         [&](const TSpeed& s) { return name == s.Caption; })) {
            std::fprintf(stderr, "velbor_window_bench: no speed is called \"%s\"\n", name.c_str());
            return 2;
        }
        from = to + 1;
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TVelborForm form((dir.path() + "/option.ini").toStdString());
    form.DXTimer1.ActiveOnly = false; // a virtual display may have no active window
    QElapsedTimer since_start;
    since_start.start();
    std::vector<qint64> begins;
    double tick_cpu = 0;
    auto tick = form.DXTimer1.OnTimer;
    form.DXTimer1.OnTimer = [&](TDXTimer* sender, int lag) {
        begins.push_back(since_start.nsecsElapsed());
        const double before = Thread_Cpu_Seconds();
        tick(sender, lag);
        tick_cpu += Thread_Cpu_Seconds() - before;
    };
    TPaint_Area painted;
    form.DXDraw1_Widget->installEventFilter(&painted);
    form.show();
    form.Start1Click();
    std::printf("%-10s %8s %10s %10s %10s %10s %10s %10s %8s %8s %8s %8s %8s\n", "speed",
                "interval", "ticks/s", "nominal", "late ms", "p90 ms", "p99 ms", "max ms", "cpu %",
                "tick us", "paint %", "waits", "rss MB");
    for (const TSpeed& s : Speeds) {
        if (!only.empty() && only.find("," + std::string(s.Caption) + ",") == std::string::npos)
            continue;
        form.DXTimer1.Set_Interval(s.Interval);
        // Settle, then measure; the event loop waits as the window's own does, without spinning.
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
        const long long calls = form.DXTimer1.Calls;
        begins.clear();
        tick_cpu = 0;
        painted.Area = 0;
        painted.Paints = 0;
        const double cpu = Cpu_Seconds();
        const long waits = Main_Thread_Waits();
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = clock.nsecsElapsed() / 1e9;
        // From the first to the last tick measured, so that a tick more or less
        // in the window does not show as a change of rate.
        const double rate = begins.size() > 1
                                ? (begins.size() - 1) / ((begins.back() - begins.front()) / 1e9)
                                : double(form.DXTimer1.Calls - calls) / wall;
        std::vector<double> late;
        for (size_t i = 1; i < begins.size(); ++i)
            late.push_back((begins[i] - begins[i - 1]) / 1e6 - s.Interval);
        std::sort(late.begin(), late.end());
        const auto at = [&](double q) {
            return late.empty() ? 0.0 : late[size_t(q * (late.size() - 1))];
        };
        // The share of the drawing area an average repaint covered.
        const double field = double(form.DXDraw1_Widget->width()) * form.DXDraw1_Widget->height();
        std::printf(
            "%-10s %8d %10.2f %10.2f %10.3f %10.3f %10.3f %10.3f %8.2f %8.1f %8.1f %8.2f %8.1f\n",
            s.Caption, s.Interval, rate, 1000.0 / s.Interval, at(0.5), at(0.9), at(0.99), at(1.0),
            100.0 * (Cpu_Seconds() - cpu) / wall,
            begins.empty() ? 0.0 : 1e6 * tick_cpu / double(begins.size()),
            painted.Paints ? 100.0 * painted.Area / (field * double(painted.Paints)) : 0.0,
            begins.empty() ? 0.0 : double(Main_Thread_Waits() - waits) / double(begins.size()),
            Resident_Kb() / 1024.0);
        std::fflush(stdout);
    }
    // Figures that never reached their reader are no figures.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "velbor_window_bench: cannot write the figures: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
