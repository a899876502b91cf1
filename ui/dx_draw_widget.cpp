#include "ui/dx_draw_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "world/velbor.h"

TDXDraw_Widget::TDXDraw_Widget(TDXDraw& draw, QWidget* parent) : QWidget(parent), Draw(draw) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    Draw.On_Flip = [this] { Show_Back_Buffer(); };
    Draw.Set_Bounds(Field_Width, Field_Height);
    Front_Image = Draw.Surface.Picture().copy();
}

QSize TDXDraw_Widget::sizeHint() const {
    return {Field_Width, Field_Height};
}

void TDXDraw_Widget::Show_Back_Buffer() {
    const QImage& back = Draw.Surface.Picture();
    if (Front_Image.size() != back.size() || Front_Image.format() != back.format())
        Front_Image = QImage(back.size(), back.format());
    if (!back.isNull()) std::memcpy(Front_Image.bits(), back.constBits(), back.sizeInBytes());
    update();
}

void TDXDraw_Widget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // On a scaled screen each field pixel becomes a sharp block, never a blur.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The field's top-left pixel stays at the widget's top-left.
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
