#include "ui/dx_draw_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <vector>

TDXDraw_Widget::TDXDraw_Widget(TDXDraw& draw, QWidget* parent) : QWidget(parent), Draw(draw) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    Draw.On_Flip = [this] { Show_Back_Buffer(); };
    Draw.Set_Bounds(800, 640);
    Front_Image = Draw.Surface.Picture().copy();
}

QRegion TDXDraw_Widget::Repaint_Region(const std::vector<QRect>& changed, qreal ratio) {
    QRegion region;
    if (changed.empty()) return region;
    if (ratio == std::floor(ratio)) {
        // Whole device pixels per field pixel: the changed rectangles are exact. They come in
        // bands of one height, sorted and apart, as QRegion keeps its own; a band that goes on
        // a band just above it with the same rectangles is joined to it, as QRegion would.
        std::vector<QRect> bands;
        bands.reserve(changed.size());
        size_t previous = 0, current = 0; // where the band above and the band being read start
        for (size_t i = 0; i < changed.size();) {
            size_t end = i;
            while (end < changed.size() && changed[end].top() == changed[i].top())
                ++end;
            const size_t count = end - i, above = current - previous;
            bool joins = count == above && current > previous &&
                         bands[previous].bottom() + 1 == changed[i].top();
            for (size_t k = 0; joins && k < count; ++k)
                joins = bands[previous + k].left() == changed[i + k].left() &&
                        bands[previous + k].right() == changed[i + k].right();
            if (joins) {
                for (size_t k = 0; k < count; ++k)
                    bands[previous + k].setBottom(changed[i + k].bottom());
            } else {
                previous = bands.size();
                bands.insert(bands.end(), changed.begin() + std::ptrdiff_t(i),
                             changed.begin() + std::ptrdiff_t(end));
                current = bands.size();
            }
            i = end;
        }
        region.setRects(bands.data(), static_cast<int>(bands.size()));
    } else {
        // A field pixel covers parts of device pixels, which a rectangle scaled and rounded
        // to device pixels may leave out: one field pixel more on each side takes them in.
        for (const QRect& r : changed)
            region += r.adjusted(-1, -1, 1, 1);
    }
    return region;
}

void TDXDraw_Widget::Show_Back_Buffer() {
    const QImage& back = Draw.Surface.Picture();
    if (Front_Image.size() != back.size() || Front_Image.format() != back.format() ||
        Draw.Surface.Changed().All_Marked()) {
        if (Front_Image.size() != back.size() || Front_Image.format() != back.format())
            Front_Image = QImage(back.size(), back.format());
        if (!back.isNull()) std::memcpy(Front_Image.bits(), back.constBits(), back.sizeInBytes());
        Last_Update = QRegion(Front_Image.rect());
        update();
        return;
    }
    // Only what changed since the previous flip is copied and repainted.
    Changed_Runs.clear();
    Draw.Surface.Changed().For_Each_Run([&](const QRect& r) { Changed_Runs.push_back(r); });
    if (Changed_Runs.empty()) return;
    uchar* const front = Front_Image.bits();
    const qsizetype front_line = Front_Image.bytesPerLine(), back_line = back.bytesPerLine();
    const uchar* const from = back.constBits();
    for (const QRect& r : Changed_Runs)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(front + y * front_line + qsizetype(r.left()) * 4,
                        from + y * back_line + qsizetype(r.left()) * 4, size_t(r.width()) * 4);
    Last_Update = Repaint_Region(Changed_Runs, devicePixelRatio());
    update(Last_Update);
}

void TDXDraw_Widget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // On a scaled screen each field pixel becomes a sharp block, never a blur.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The field's top-left pixel stays at the widget's top-left; the painter is clipped to
    // the region being repainted.
    painter.drawImage(QPoint(0, 0), Front_Image);
    const QRect shown(QPoint(0, 0), Front_Image.size());
    const QRegion rest = QRegion(rect()).subtracted(shown);
    for (const QRect& r : rest)
        painter.fillRect(r, Qt::black);
}

void TDXDraw_Widget::resizeEvent(QResizeEvent*) {
    // The back buffer is made anew at the control's size, black until the next tick.
    if (Draw.Surface.Width() != width() || Draw.Surface.Height() != height()) {
        Draw.Set_Bounds(width(), height());
        Front_Image = Draw.Surface.Picture().copy();
    }
}

void TDXDraw_Widget::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (On_Mouse_Down)
        On_Mouse_Down(event->button(), static_cast<int>(std::floor(p.x())),
                      static_cast<int>(std::floor(p.y())));
}
