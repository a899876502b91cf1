#include "sim/experiment/experiment_plot.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "sim/run/chart_font.h"
#include "sim/run/chart_frame.h"
#include "sim/run/chart_output.h"

namespace {
QColor Colour(size_t index) {
    if (index == TExperiment_Plot::All_Runs) return {60, 60, 60};
    static const QColor palette[] = {
        {31, 119, 180}, {214, 39, 40},   {44, 160, 44},   {255, 127, 14}, {148, 103, 189},
        {140, 86, 75},  {227, 119, 194}, {127, 127, 127}, {188, 189, 34}, {23, 190, 207}};
    return palette[index % std::size(palette)];
}

// A series as a step function: each value holds until the next point.
std::vector<TExperiment_Plot::TPoint> Steps(const std::vector<TExperiment_Plot::TPoint>& points) {
    std::vector<TExperiment_Plot::TPoint> steps;
    for (const TExperiment_Plot::TPoint& pt : points) {
        if (!steps.empty())
            steps.push_back({pt.X, steps.back().Mean, steps.back().Low, steps.back().High});
        steps.push_back(pt);
    }
    return steps;
}

// Where the legend, title and panels go, in pixels at scale 1.
constexpr int Left = 100, Legend_Width = 280, Top = 110, Bottom = 70, Gap = 64, X_Name = 24;
} // namespace

size_t TExperiment_Plot::Add_Panel(std::string label, std::string unit, std::string x_label,
                                   bool steps, double top) {
    Panels_.push_back({std::move(label), std::move(unit), std::move(x_label), steps, top, {}});
    return Panels_.size() - 1;
}

void TExperiment_Plot::Add_Series(size_t panel, size_t colour, std::vector<TPoint> points) {
    Panels_[panel].Series.push_back({colour, std::move(points)});
}

void TExperiment_Plot::Add_Point(size_t panel, size_t colour, const TPoint& point) {
    std::vector<TSeries>& series = Panels_[panel].Series;
    auto s = std::find_if(series.begin(), series.end(),
                          [&](const TSeries& t) { return t.Colour == colour; });
    if (s == series.end()) s = series.insert(series.end(), {colour, {}});
    const auto at = std::upper_bound(s->Points.begin(), s->Points.end(), point.X,
                                     [](double x, const TPoint& p) { return x < p.X; });
    s->Points.insert(at, point);
}

void TExperiment_Plot::Add_Legend(std::string label, size_t colour) {
    Legend_.push_back({std::move(label), colour});
}

void TExperiment_Plot::Paint_Panel(QPainter& p, const TPanel& panel, const QRect& area,
                                   bool x_label) const {
    double x_low = 0, x_high = 1, top = 1;
    bool first = true;
    for (const TSeries& s : panel.Series)
        for (const TPoint& pt : s.Points) {
            x_low = first ? pt.X : std::min(x_low, pt.X);
            x_high = first ? pt.X : std::max(x_high, pt.X);
            top = std::max(top, pt.High);
            first = false;
        }
    if (panel.Top > 0) top = panel.Top;
    if (x_high <= x_low) x_high = x_low + 1;
    const TChart_Frame frame(area, x_low, x_high, top);
    p.setFont(Chart_Font(15));
    // The frame puts the x axis's name 40 pixels above the height it is given.
    frame.Draw(p, area.bottom() + 64, x_label ? QString::fromStdString(panel.X_Label) : QString());
    // The panel's name above it, its unit along its axis.
    p.setFont(Chart_Font(17, true));
    p.drawText(QRectF(area.left(), area.top() - 28, area.width(), 24),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(panel.Label));
    p.save();
    p.setFont(Chart_Font(16));
    p.translate(24, area.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-area.height() / 2.0, -12, area.height(), 24), Qt::AlignCenter,
               QString::fromStdString(panel.Unit));
    p.restore();

    p.save();
    p.setClipRect(area.adjusted(0, -2, 2, 0));
    for (const TSeries& s : panel.Series) {
        if (s.Points.empty()) continue;
        const std::vector<TPoint> points = panel.Steps ? Steps(s.Points) : s.Points;
        QColor band = Colour(s.Colour);
        band.setAlpha(45);
        QPolygonF shape;
        for (const TPoint& pt : points)
            shape << QPointF(frame.X(pt.X), frame.Y(pt.High));
        for (auto it = points.rbegin(); it != points.rend(); ++it)
            shape << QPointF(frame.X(it->X), frame.Y(it->Low));
        p.setPen(Qt::NoPen);
        p.setBrush(band);
        p.drawPolygon(shape);
        QPainterPath line;
        line.moveTo(frame.X(points[0].X), frame.Y(points[0].Mean));
        for (const TPoint& pt : points)
            line.lineTo(frame.X(pt.X), frame.Y(pt.Mean));
        p.setPen(QPen(Colour(s.Colour), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        if (points.size() == 1)
            p.drawEllipse(QPointF(frame.X(points[0].X), frame.Y(points[0].Mean)), 4, 4);
    }
    p.restore();
}

void TExperiment_Plot::Paint_Legend(QPainter& p, const QRect& area) const {
    p.setFont(Chart_Font(16));
    const int line = 26;
    // A long legend ends with how many it leaves out.
    const size_t room = size_t(std::max(1, area.height() / line));
    for (size_t i = 0; i < Legend_.size() && i < room; ++i) {
        const double y = area.top() + line * (double(i) + 0.5);
        const bool last = i + 1 == room && Legend_.size() > room;
        if (!last) {
            p.setPen(QPen(Colour(Legend_[i].Colour), 4));
            p.drawLine(QPointF(area.left(), y), QPointF(area.left() + 30, y));
        }
        p.setPen(Qt::black);
        const QString text = last ? QString("... and %1 more").arg(Legend_.size() - i)
                                  : QString::fromStdString(Legend_[i].Label);
        p.drawText(QRectF(area.left() + 38, y - line / 2.0, area.width() - 38, line),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void TExperiment_Plot::Paint(QPainter& p) const {
    const int width = Size_.Width, height = Size_.Height;
    p.fillRect(QRect(0, 0, width, height), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setFont(Chart_Font(26, true));
    p.drawText(QRectF(20, 10, width - 40, 36), Qt::AlignCenter, QString::fromStdString(Title_));
    p.setFont(Chart_Font(17));
    p.drawText(QRectF(20, 48, width - 40, 26), Qt::AlignCenter, QString::fromStdString(Subtitle_));

    const int right = width - Legend_Width - 30;
    // The x axis's name under a panel whose next one has another axis, and the last one; a name
    // between two panels takes room of its own.
    std::vector<bool> x_label(Panels_.size());
    int gaps = 0;
    for (size_t i = 0; i < Panels_.size(); ++i) {
        x_label[i] = i + 1 == Panels_.size() || Panels_[i + 1].X_Label != Panels_[i].X_Label;
        if (i + 1 < Panels_.size()) gaps += Gap + (x_label[i] ? X_Name : 0);
    }
    const int n = int(std::max<size_t>(1, Panels_.size()));
    const int tall = (height - Top - Bottom - gaps) / n;
    int y = Top;
    for (size_t i = 0; i < Panels_.size(); ++i) {
        Paint_Panel(p, Panels_[i], QRect(Left, y, right - Left, tall), x_label[i]);
        y += tall + Gap + (x_label[i] ? X_Name : 0);
    }
    Paint_Legend(p, QRect(right + 30, Top, Legend_Width, height - Top - Bottom));
}

TResult TExperiment_Plot::Render(TChart_Format format, std::string& bytes) const {
    return Chart_Bytes(
        format, {Size_.Width, Size_.Height, Size_.Scale}, Title_, [this](QPainter& p) { Paint(p); },
        bytes);
}
