// The window on a high-resolution screen (QT_SCALE_FACTOR=2): twice the size, the field drawn
// pixel-sharp, and a click still lands on the ant drawn under the pointer.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "ants/tolvek.h"
#include "host_qt/surface_image.h"
#include "tests/window_frames.h"
#include "ui/dx_draw_widget.h"
#include "ui/fanim.h"
#include "world/velbor.h"

class High_Dpi_Test : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

  private slots:
    void field_is_sharp_and_clicks_hit_the_ant_under_the_pointer() {
        QVERIFY(Dir.isValid());
        TVelborForm form(Dir.filePath(QStringLiteral("option.ini")).toStdString());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.devicePixelRatio(), 2.0);
        TDXDraw_Widget* widget = form.DXDraw1_Widget;
        QCOMPARE(widget->size(), QSize(800, 640));

        form.Start1Click();
        for (int t = 0; t < 20; ++t)
            QVERIFY(form.Run_Tick());
        // The drawing area in device pixels: the field, each pixel a 2 x 2 block.
        const QImage field =
            Surface_Image(form.DXDraw1.Surface).convertToFormat(QImage::Format_RGB32);
        const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(1600, 1280));
        QVERIFY(shown == field.scaled(1600, 1280, Qt::IgnoreAspectRatio, Qt::FastTransformation));

        // An ant whose place, read as device pixels, would not hold it: a click mapped twice
        // over would miss it.
        int found = -1, x = 0, y = 0;
        for (size_t i = 0; i < Array_Ants.size() && found < 0; ++i) {
            if (!Array_Ants[i]) continue;
            x = int(std::lround(Array_Ants[i]->Pos_x));
            y = int(std::lround(Array_Ants[i]->Pos_y));
            if (x < 10 || y < 10 || x >= 790 || y >= 630) continue;
            if (Hill->Ant_At(x, y) == int(i) && Hill->Ant_At(2 * x, 2 * y) != int(i))
                found = int(i);
        }
        QVERIFY(found >= 0);
        QVERIFY(form.ControlAnt1->isChecked());
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(x, y));
        QCOMPARE(Hill->Selected_Ant, found);
    }

    // Only the changed region is repainted, in device pixels twice the field's, and the window
    // shows every frame whole: the watched worker's bars and text come and go with the rest.
    void repaints_only_what_changed_and_shows_every_frame() {
        QVERIFY(Dir.isValid());
        TVelborForm form(Dir.filePath(QStringLiteral("option.ini")).toStdString());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Start1Click();
        const TShown_Frames shown = Check_Shown_Frames(form, 120, [&](int t) {
            if (t != 10 && t != 90) return;
            for (const auto& ant : Array_Ants)
                if (ant && ant->Life > 0) {
                    Hill->Select_Monitor(t == 10 ? int(std::lround(ant->Pos_x)) : -100,
                                         t == 10 ? int(std::lround(ant->Pos_y)) : -100);
                    break;
                }
        });
        QCOMPARE(QString::fromStdString(shown.Problem), QString());
        QCOMPARE(shown.Ticks, 120);
        QVERIFY2(shown.Partial > 110, qPrintable(QString::number(shown.Partial)));
    }
};

int main(int argc, char** argv) {
    // Read when the application object is made.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    High_Dpi_Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "ui_high_dpi.moc"
