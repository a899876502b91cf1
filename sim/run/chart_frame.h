#pragma once
#include <QRect>
#include <QString>

class QPainter;

// The grid, axes and labels the runner's charts share, and the mapping from
// values to the chart's pixels.
class TChart_Frame {
  public:
    // A frame over [x_low, x_high] × [0, top] in the plot area; top is rounded up to a label step.
    // The labels are about y_labels up the y axis and x_labels along the x axis.
    TChart_Frame(const QRect& plot, double x_low, double x_high, double top, int y_labels = 6,
                 int x_labels = 8);

    // Draws the grid with its labels, the two axes and the x axis's label below them.
    void Draw(QPainter& p, int image_height, const QString& x_label) const;

    // How many labels the x axis has.
    int X_Label_Count() const;

    // The pixel column of x.
    double X(double x) const;
    // The pixel row of v.
    double Y(double v) const;

  private:
    QRect Plot;
    double X_Low, X_High, Top_, Y_Step;
    int X_Labels;
};
