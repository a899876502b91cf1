#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

#include "graphics/dx_draw.h"

// Shows a TDXDraw's back buffer in the window. The buffer follows the
// widget's size; a flip copies it to a front image that paint events show,
// so a repaint in the middle of a tick never shows a half-drawn picture.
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

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void Show_Back_Buffer();

    TDXDraw& Draw;
    QImage Front_Image;
};
