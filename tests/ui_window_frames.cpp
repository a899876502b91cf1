// The window repaints only the region that changed at each tick, and what it shows is still,
// pixel for pixel, the back buffer: also with the window enlarged beyond the field.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "ants/tolvek.h"
#include "tests/window_frames.h"
#include "world/numeric.h"
#include "world/random.h"
#include "world/velbor.h"

class Window_Frames_Test : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    // Watches the first living worker, or clears the selection with watch false.
    static void Watch_First(bool watch) {
        for (const auto& ant : Array_Ants)
            if (ant && ant->Life > 0) {
                if (watch)
                    Hill->Select_Monitor(Round_Int(ant->Pos_x), Round_Int(ant->Pos_y));
                else
                    Hill->Select_Monitor(-100, -100);
                return;
            }
    }

  private slots:
    void shown_frames_are_the_back_buffer_data() {
        QTest::addColumn<int>("grow_x");
        QTest::addColumn<int>("grow_y");
        QTest::newRow("as started") << 0 << 0;
        QTest::newRow("enlarged beyond the field") << 230 << 170;
    }

    void shown_frames_are_the_back_buffer() {
        QFETCH(int, grow_x);
        QFETCH(int, grow_y);
        QVERIFY(Dir.isValid());
        auto counter = std::make_shared<uint64_t>(5);
        Set_Reseed_Clock([counter] { return static_cast<uint32_t>(*counter += 1000003u); });
        Rand_Seed = 0;
        TVelborForm form(Dir.filePath(QStringLiteral("option.ini")).toStdString());
        form.DXTimer1.ActiveOnly = false;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(form.width() + grow_x, form.height() + grow_y);
        QTRY_COMPARE(form.DXDraw1.Surface.Width(), 800 + grow_x);
        form.Start1Click();
        const TShown_Frames shown = Check_Shown_Frames(form, 150, [&](int t) {
            if (t == 20 || t == 110) Watch_First(true);  // bars and texts appear
            if (t == 70 || t == 140) Watch_First(false); // and vanish
            if (t == 40 || t == 55) form.WoodScanning1->trigger();
        });
        QCOMPARE(QString::fromStdString(shown.Problem), QString());
        QCOMPARE(shown.Ticks, 150);
        QVERIFY2(shown.Partial > 140, qPrintable(QString::number(shown.Partial)));
        QVERIFY(form.DXDraw1_Widget->Last_Flip_Region().boundingRect().height() > 0);
    }

    // The region repainted for the changed rectangles: 16-pixel blocks, rows of blocks joined
    // where they match, cut at the picture's edge, and a pixel wider where a field pixel covers
    // parts of device pixels.
    void repaint_region_data() {
        QTest::addColumn<QList<QRect>>("changed");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QList<QRect>>("region");
        const QSize size(100, 70);
        (void)size;
        QTest::newRow("nothing") << QList<QRect>{} << 1.0 << QList<QRect>{};
        QTest::newRow("one tile") << QList<QRect>{QRect(40, 8, 8, 8)} << 1.0
                                  << QList<QRect>{QRect(32, 0, 16, 16)};
        QTest::newRow("two tiles, one block")
            << QList<QRect>{QRect(32, 0, 8, 8), QRect(40, 8, 8, 8)} << 1.0
            << QList<QRect>{QRect(32, 0, 16, 16)};
        QTest::newRow("blocks side by side")
            << QList<QRect>{QRect(24, 0, 16, 8)} << 1.0 << QList<QRect>{QRect(16, 0, 32, 16)};
        QTest::newRow("rows alike are joined")
            << QList<QRect>{QRect(0, 24, 8, 16)} << 1.0 << QList<QRect>{QRect(0, 16, 16, 32)};
        QTest::newRow("cut at the edge")
            << QList<QRect>{QRect(96, 64, 4, 6)} << 1.0 << QList<QRect>{QRect(96, 64, 4, 6)};
        QTest::newRow("twice the device pixels")
            << QList<QRect>{QRect(40, 8, 8, 8)} << 2.0 << QList<QRect>{QRect(32, 0, 16, 16)};
        QTest::newRow("a pixel wider between device pixels")
            << QList<QRect>{QRect(40, 40, 8, 8)} << 1.5 << QList<QRect>{QRect(31, 31, 18, 18)};
    }

    void repaint_region() {
        QFETCH(QList<QRect>, changed);
        QFETCH(double, ratio);
        QFETCH(QList<QRect>, region);
        const std::vector<QRect> rects(changed.begin(), changed.end());
        const QRegion got = TDXDraw_Widget::Repaint_Region(rects, QSize(100, 70), ratio);
        QRegion want;
        for (const QRect& r : region)
            want += r;
        QCOMPARE(got, want);
        QCOMPARE(got.rectCount(), want.rectCount());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window_Frames_Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "ui_window_frames.moc"
