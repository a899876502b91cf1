/*
 * Maps values to pixels and draws a chart's grid, labels and axes. The constructor fixes the y
 * step and rounded top that Y and Draw share, while the x step is worked out afresh from the same
 * inputs wherever it is needed.
 */
#include "sim/run/chart_frame.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace {
// A round step for about `count` axis labels over a span.
double Nice_Step(double span, int count) {
    if (span <= 0) return 1;
    const double raw = span / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // A span of 870 for 6 labels gives raw 145 and magnitude 100, so the step is 200.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * magnitude) return m * magnitude;
    return 10 * magnitude;
}
} // namespace

TChart_Frame::TChart_Frame(const QRect& plot, double x_low, double x_high, double top, int y_labels,
                           int x_labels)
    : Plot(plot), X_Low(x_low), X_High(x_high), Y_Step(Nice_Step(top, y_labels)),
      X_Labels(x_labels) {
    // Set here, not in the initializer list, because Top_ is declared before Y_Step and would read
    // it unset. With step 200, 870 becomes 1000.
    Top_ = std::ceil(top / Y_Step) * Y_Step;
}

double TChart_Frame::X(double x) const {
    return Plot.left() + (x - X_Low) / (X_High - X_Low) * Plot.width();
}

double TChart_Frame::Y(double v) const {
    // Pixel rows grow downwards, so larger values are subtracted from the bottom.
    return Plot.bottom() - v / Top_ * Plot.height();
}

int TChart_Frame::X_Label_Count() const {
    const double x_step = Nice_Step(X_High - X_Low, X_Labels);
    int count = 0;
    // Must match the loop in Draw; the 1e-9 keeps a last label that summed rounding errors push
    // just past X_High.
    for (double x = std::ceil(X_Low / x_step) * x_step; x <= X_High + 1e-9; x += x_step)
        ++count;
    return count;
}

void TChart_Frame::Draw(QPainter& p, int image_height, const QString& x_label) const {
    for (double v = 0; v <= Top_ + 1e-9; v += Y_Step) {
        p.setPen(QColor(225, 225, 225));
        p.drawLine(QPointF(Plot.left(), Y(v)), QPointF(Plot.right(), Y(v)));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, Y(v) - 8, Plot.left() - 8, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'g', 8));
    }
    const double x_step = Nice_Step(X_High - X_Low, X_Labels);
    for (double x = std::ceil(X_Low / x_step) * x_step; x <= X_High + 1e-9; x += x_step) {
        p.setPen(QColor(225, 225, 225));
        p.drawLine(QPointF(X(x), Plot.top()), QPointF(X(x), Plot.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(X(x) - 40, Plot.bottom() + 6, 80, 16), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(x, 'g', 10));
    }
    // The axes come after the grid so that its grey lines do not cover them.
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(Plot.bottomLeft(), Plot.bottomRight());
    p.drawLine(Plot.bottomLeft(), Plot.topLeft());
    p.drawText(QRectF(Plot.left(), image_height - 40, Plot.width(), 20), Qt::AlignCenter, x_label);
}
