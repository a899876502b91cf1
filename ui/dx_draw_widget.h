#pragma once
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <vector>

#include "graphics/dx_draw.h"

// Shows a TDXDraw's back buffer in the window. The buffer follows the
// widget's size; a flip copies what changed since the previous flip to a front
// image that paint events show, so a repaint in the middle of a tick never
// shows a half-drawn picture, and asks for a repaint of just that region.
class TDXDraw_Widget : public QWidget {
    Q_OBJECT
  public:
    explicit TDXDraw_Widget(TDXDraw& draw, QWidget* parent = nullptr);

    // The whole field, so that the window first opens with all of it in view.
    QSize sizeHint() const override;

    // Called with the button and the field pixel under the mouse.
    std::function<void(Qt::MouseButton, int, int)> On_Mouse_Down;

    // The picture of the last flip, which paint events show.
    const QImage& Front() const { return Front_Image; }
    // The region the latest flip asked to repaint, in widget coordinates.
    const QRegion& Last_Flip_Region() const { return Last_Update; }

    // The region to repaint for changed rectangles of a picture of the given size (each field
    // pixel one widget pixel) on a screen of the given device pixel ratio.
    static QRegion Repaint_Region(const std::vector<QRect>& changed, QSize size, qreal ratio);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void Show_Back_Buffer();
    // Copies the region of the front image straight into the device the painter paints on,
    // when that is an image of 32-bit pixels at whole device pixels; false otherwise.
    bool Copy_Into_Device(QPainter& painter, const QRegion& region) const;

    TDXDraw& Draw;
    QImage Front_Image;
    QRegion Last_Update;
    std::vector<QRect> Changed_Runs;
};
