#include "ui/dx_draw_widget.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <vector>

#include "host_qt/surface_image.h"
#include "world/velbor.h"

TDXDraw_Widget::TDXDraw_Widget(TDXDraw& draw, QWidget* parent) : QWidget(parent), Draw(draw) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    Draw.On_Flip = [this] { Show_Back_Buffer(); };
    Draw.Set_Bounds(Field_Width, Field_Height);
    Front_Image = Surface_Image(Draw.Surface).copy();
}

QSize TDXDraw_Widget::sizeHint() const {
    return {Field_Width, Field_Height};
}

QRegion TDXDraw_Widget::Repaint_Region(const std::vector<QRect>& changed, QSize size, qreal ratio) {
    // Each rectangle repainted costs a request to the window system (and, where the picture is
    // scaled, a pass of the painter), so the changed tiles are widened to 16 x 16 blocks: far
    // fewer rectangles, for a few pixels more that show what they already show. Wider blocks
    // repaint twice the area for the same changes.
    constexpr int Block = 16;
    const int columns = (size.width() + Block - 1) / Block,
              rows = (size.height() + Block - 1) / Block;
    std::vector<uint8_t> blocks(size_t(std::max(columns, 0)) * size_t(std::max(rows, 0)), 0);
    for (const QRect& r : changed) {
        const QRect on = r.intersected(QRect(QPoint(0, 0), size));
        if (on.isEmpty()) continue;
        for (int row = on.top() / Block; row <= on.bottom() / Block; ++row)
            for (int c = on.left() / Block; c <= on.right() / Block; ++c)
                blocks[size_t(row) * size_t(columns) + size_t(c)] = 1;
    }
    // Runs of blocks in bands of one height, sorted and apart, as QRegion keeps its own; a band
    // that goes on a band just above it with the same rectangles is joined to it, as QRegion
    // would.
    std::vector<QRect> bands;
    size_t above = 0; // where the band above starts
    for (int row = 0; row < rows; ++row) {
        const size_t start = bands.size();
        const int top = row * Block, height = std::min(size.height(), top + Block) - top;
        for (int c = 0; c < columns;) {
            if (!blocks[size_t(row) * size_t(columns) + size_t(c)]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && blocks[size_t(row) * size_t(columns) + size_t(c)])
                ++c;
            bands.emplace_back(first * Block, top,
                               std::min(size.width(), c * Block) - first * Block, height);
        }
        const size_t count = bands.size() - start;
        bool joins = count > 0 && start - above == count && bands[above].bottom() + 1 == top;
        for (size_t k = 0; joins && k < count; ++k)
            joins = bands[above + k].left() == bands[start + k].left() &&
                    bands[above + k].right() == bands[start + k].right();
        if (joins) {
            for (size_t k = 0; k < count; ++k)
                bands[above + k].setBottom(bands[start + k].bottom());
            bands.resize(start);
        } else if (count > 0) {
            above = start;
        }
    }
    QRegion region;
    if (bands.empty()) return region;
    if (ratio == std::floor(ratio)) {
        region.setRects(bands.data(), static_cast<int>(bands.size()));
    } else {
        // A field pixel covers parts of device pixels, which a rectangle scaled and rounded
        // to device pixels may leave out: one field pixel more on each side takes them in.
        for (const QRect& r : bands)
            region += r.adjusted(-1, -1, 1, 1);
    }
    return region;
}

void TDXDraw_Widget::Show_Back_Buffer() {
    const QImage back = Surface_Image(Draw.Surface);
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
    Draw.Surface.Changed().For_Each_Run(
        [&](const TPixel_Rect& r) { Changed_Runs.emplace_back(r.x, r.y, r.Width, r.Height); });
    if (Changed_Runs.empty()) return;
    uchar* const front = Front_Image.bits();
    const qsizetype front_line = Front_Image.bytesPerLine(), back_line = back.bytesPerLine();
    const uchar* const from = back.constBits();
    for (const QRect& r : Changed_Runs)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(front + y * front_line + qsizetype(r.left()) * 4,
                        from + y * back_line + qsizetype(r.left()) * 4, size_t(r.width()) * 4);
    Last_Update = Repaint_Region(Changed_Runs, Front_Image.size(), devicePixelRatio());
    update(Last_Update);
}

bool TDXDraw_Widget::Copy_Into_Device(QPainter& painter, const QRegion& region) const {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto* target = static_cast<QImage*>(device);
    const QTransform to_device = painter.deviceTransform();
    // An opaque pixel is the same word in all three formats.
    const QImage::Format format = target->format();
    if (to_device.type() > QTransform::TxTranslate ||
        Front_Image.format() != QImage::Format_RGB32 ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied))
        return false;
    const int dx = int(to_device.dx()), dy = int(to_device.dy());
    if (dx != to_device.dx() || dy != to_device.dy()) return false;
    const QRect within = Front_Image.rect() & target->rect().translated(-dx, -dy);
    uchar* const bits = target->bits();
    const qsizetype line = target->bytesPerLine();
    // Every pixel of the back buffer, and so of the front image, is 0xffRRGGBB: a copy of the
    // rows is already opaque in the formats that keep an alpha byte.
    for (const QRect& r : region) {
        const QRect on = r & within;
        for (int y = on.top(); y <= on.bottom(); ++y)
            std::memcpy(bits + (y + dy) * line + qsizetype(on.left() + dx) * 4,
                        Front_Image.constScanLine(y) + qsizetype(on.left()) * 4,
                        size_t(on.width()) * 4);
    }
    return true;
}

void TDXDraw_Widget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // On a scaled screen each field pixel becomes a sharp block, never a blur.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The field's top-left pixel stays at the widget's top-left. Where the window's picture has
    // the field's own pixels, the region's rows are copied into it as they are; otherwise the
    // picture is drawn once for each rectangle of the region, clipped to it: clipped to the
    // whole region at once, the painter would go through the whole picture, a pixel at a time.
    if (!Copy_Into_Device(painter, event->region())) {
        for (const QRect& r : event->region()) {
            painter.setClipRect(r);
            painter.drawImage(QPoint(0, 0), Front_Image);
        }
        painter.setClipping(false);
    }
    const QRect shown(QPoint(0, 0), Front_Image.size());
    const QRegion rest = event->region().subtracted(shown);
    for (const QRect& r : rest)
        painter.fillRect(r, Qt::black);
}

void TDXDraw_Widget::resizeEvent(QResizeEvent*) {
    // The back buffer is made anew at the control's size, black until the next tick.
    if (Draw.Surface.Width() != width() || Draw.Surface.Height() != height()) {
        Draw.Set_Bounds(width(), height());
        Front_Image = Surface_Image(Draw.Surface).copy();
    }
}

void TDXDraw_Widget::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (On_Mouse_Down)
        On_Mouse_Down(event->button(), static_cast<int>(std::floor(p.x())),
                      static_cast<int>(std::floor(p.y())));
}
