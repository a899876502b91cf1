// The window's waker of the frame timer: calls still come no sooner than Interval after the
// previous one began, with LagCount from the time that passed, and the timer goes back to its
// own timers when the waker goes.
#include <QtTest>
#include <algorithm>
#include <memory>

#include "host_qt/dx_timer.h"
#include "tests/frame_timer_run.h"
#include "ui/timer_wake.h"

class Timer_Wake_Test : public QObject {
    Q_OBJECT

  private slots:
    void calls_keep_the_interval_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("work_ms");
        QTest::addColumn<int>("min_lag");
        QTest::newRow("Normal") << 50 << 0 << 1;
        QTest::newRow("Very Fast") << 10 << 0 << 1;
        QTest::newRow("under two milliseconds") << 1 << 0 << 1;
        QTest::newRow("calls longer than the interval") << 5 << 12 << 2;
    }

    void calls_keep_the_interval() {
        QFETCH(int, interval);
        QFETCH(int, work_ms);
        QFETCH(int, min_lag);
        TDXTimer timer;
        TTimer_Wake wake(timer);
#ifdef __linux__
        QVERIFY(wake.Active());
        QVERIFY(timer.Wake_After != nullptr);
#endif
        constexpr int calls = 12;
        const TTimer_Run run = Run_Frame_Timer(timer, interval, work_ms, calls);
        QCOMPARE(int(run.Begins.size()), calls);
        QVERIFY(run.First_Ns >= interval * 1'000'000LL);
        for (int i = 1; i < calls; ++i) {
            const qint64 gap_ns = run.Begins[i] - run.Begins[i - 1];
            QVERIFY2(gap_ns >= interval * 1'000'000LL, qPrintable(QString::number(gap_ns)));
            QCOMPARE(qint64(run.Lags[i]),
                     std::max<qint64>(1, gap_ns / 1'000'000 / std::max(interval, 1)));
            QVERIFY(run.Lags[i] >= min_lag);
        }
    }

    void without_the_waker_the_timer_keeps_its_own() {
        TDXTimer timer;
        auto wake = std::make_unique<TTimer_Wake>(timer);
        wake.reset();
        QVERIFY(timer.Wake_After == nullptr);
        const TTimer_Run run = Run_Frame_Timer(timer, 10, 0, 5);
        QCOMPARE(int(run.Begins.size()), 5);
    }
};

QTEST_MAIN(Timer_Wake_Test)
#include "ui_timer_wake.moc"
