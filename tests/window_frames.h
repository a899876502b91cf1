#pragma once
// What the window shows after each tick, where only the changed region is repainted: the part
// of the window's backing store under the drawing area, compared with the back buffer.
#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "host_qt/surface_image.h"
#include "ui/dx_draw_widget.h"
#include "ui/fanim.h"

// Counts the paint events of a widget and the area of the latest one.
class TPaint_Counter : public QObject {
  public:
    int Paints = 0;
    long long Last_Area = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            Last_Area = 0;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                Last_Area += (long long)r.width() * r.height();
        }
        return false;
    }
};

// The part of the window system's picture of the window under its drawing area, in device
// pixels; null when the platform keeps no such picture. A 32-bit picture keeps its own words,
// alpha byte and all, so that a pixel shown without its alpha differs from the back buffer's.
inline QImage Shown_Drawing_Area(TVelborForm& form) {
    QBackingStore* store = form.backingStore();
    auto* picture = store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
    if (!picture) return {};
    const qreal ratio = form.devicePixelRatio();
    const QPoint at = form.DXDraw1_Widget->mapTo(&form, QPoint(0, 0));
    const QSize size = form.DXDraw1_Widget->size();
    const QImage part =
        picture->copy(QRect(QPoint(int(at.x() * ratio), int(at.y() * ratio)),
                            QSize(int(size.width() * ratio), int(size.height() * ratio))));
    const QImage::Format format = part.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
        format == QImage::Format_ARGB32_Premultiplied)
        return part;
    return part.convertToFormat(QImage::Format_RGB32);
}

struct TShown_Frames {
    std::string Problem; // what differed first; empty when nothing did
    int Ticks = 0;
    int Partial = 0; // repaints that covered only part of the drawing area
};

// Runs ticks of a started window by hand (its timer stopped); before each, before_tick(tick)
// may give commands. After each, waits for the drawing area's repaint and compares what is
// shown with the back buffer, each of its pixels a block of device pixels.
inline TShown_Frames Check_Shown_Frames(TVelborForm& form, int ticks,
                                        const std::function<void(int)>& before_tick) {
    TShown_Frames result;
    TPaint_Counter counter;
    TDXDraw_Widget* area = form.DXDraw1_Widget;
    area->installEventFilter(&counter);
    form.DXTimer1.Set_Enabled(false);
    const qreal ratio = form.devicePixelRatio();
    for (int t = 1; t <= ticks && result.Problem.empty(); ++t) {
        if (before_tick) before_tick(t);
        if (!form.Run_Tick()) {
            result.Problem = "tick " + std::to_string(t) + " did not run";
            break;
        }
        // Counted after the tick: its workers' message pumps may repaint the previous frame.
        const int paints = counter.Paints;
        QElapsedTimer waited;
        waited.start();
        while (counter.Paints == paints && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (counter.Paints == paints) {
            result.Problem = "tick " + std::to_string(t) + ": no repaint";
            break;
        }
        ++result.Ticks;
        result.Partial += counter.Last_Area < (long long)area->width() * area->height();
        const QImage field = Surface_Image(form.DXDraw1.Surface);
        const QImage shown = Shown_Drawing_Area(form);
        const QImage want = field
                                .scaled(int(field.width() * ratio), int(field.height() * ratio),
                                        Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                .convertToFormat(QImage::Format_RGB32);
        if (shown.size() != want.size()) {
            result.Problem = "tick " + std::to_string(t) + ": shown area of another size";
            break;
        }
        for (int y = 0; y < want.height() && result.Problem.empty(); ++y) {
            const auto* a = reinterpret_cast<const uint32_t*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const uint32_t*>(want.constScanLine(y));
            if (std::equal(a, a + want.width(), b)) continue;
            for (int x = 0; x < want.width(); ++x)
                if (a[x] != b[x]) {
                    result.Problem = "tick " + std::to_string(t) + ": device pixel " +
                                     std::to_string(x) + "," + std::to_string(y) +
                                     " shows another colour than the back buffer";
                    break;
                }
        }
    }
    area->removeEventFilter(&counter);
    return result;
}
