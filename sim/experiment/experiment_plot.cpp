#include "sim/experiment/experiment_plot.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/offscreen_app.h"
#include "sim/platform/session_environment.h"
#include "sim/run/chart_frame.h"
#include "sim/run/png_bytes.h"

namespace {
QColor Colour(size_t index) {
    static const QColor palette[] = {
        {31, 119, 180}, {214, 39, 40},   {44, 160, 44},   {255, 127, 14}, {148, 103, 189},
        {140, 86, 75},  {227, 119, 194}, {127, 127, 127}, {188, 189, 34}, {23, 190, 207}};
    return palette[index % std::size(palette)];
}

// Text needs a GUI application for its fonts; it never needs a display.
void Ensure_Application() {
    Ensure_Runtime_Folder();
    Offscreen_Gui_App("velbor-sim");
}
} // namespace

void TExperiment_Plot::Add_Series(const std::string& label, size_t colour, bool dashed,
                                  std::vector<TPoint> points) {
    Series_.push_back({label, colour, dashed, std::move(points)});
}

void TExperiment_Plot::Add_Point(const std::string& label, size_t colour, const TPoint& point) {
    for (TSeries& s : Series_)
        if (s.Label == label) {
            s.Points.push_back(point);
            return;
        }
    Series_.push_back({label, colour, false, {point}});
}

TResult TExperiment_Plot::Render(std::string& png) const {
    Ensure_Application();
    const int width = 1100, height = 600;
    const QRect plot(80, 60, 700, height - 130);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    double x_low = 0, x_high = 1, top = 1;
    bool first = true;
    for (const TSeries& s : Series_)
        for (const TPoint& pt : s.Points) {
            x_low = first ? pt.X : std::min(x_low, pt.X);
            x_high = first ? pt.X : std::max(x_high, pt.X);
            top = std::max(top, pt.High);
            first = false;
        }
    if (x_high <= x_low) x_high = x_low + 1;
    const TChart_Frame frame(plot, x_low, x_high, top);
    auto px = [&](double x) { return frame.X(x); };
    auto py = [&](double v) { return frame.Y(v); };

    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    frame.Draw(p, height, QString::fromStdString(X_Label_));

    for (const TSeries& s : Series_) {
        if (s.Points.empty()) continue;
        QColor band = Colour(s.Colour);
        band.setAlpha(50);
        QPolygonF area;
        for (const TPoint& pt : s.Points)
            area << QPointF(px(pt.X), py(pt.High));
        for (auto it = s.Points.rbegin(); it != s.Points.rend(); ++it)
            area << QPointF(px(it->X), py(it->Low));
        p.setPen(Qt::NoPen);
        p.setBrush(band);
        p.drawPolygon(area);
        QPainterPath line;
        line.moveTo(px(s.Points[0].X), py(s.Points[0].Mean));
        for (const TPoint& pt : s.Points)
            line.lineTo(px(pt.X), py(pt.Mean));
        QPen pen(Colour(s.Colour), 2);
        if (s.Dashed) pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        if (s.Points.size() == 1)
            p.drawEllipse(QPointF(px(s.Points[0].X), py(s.Points[0].Mean)), 3, 3);
    }

    QFont title = font;
    title.setPixelSize(18);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 12, width, 30), Qt::AlignCenter,
               "Velbor experiment: mean with minimum to maximum");
    p.setFont(font);
    // The legend beside the chart; a long one ends with how many it leaves out.
    const size_t room = size_t(plot.height() / 20);
    for (size_t i = 0; i < Series_.size() && i < room; ++i) {
        const double y = plot.top() + 8 + 20.0 * double(i);
        const bool last = i + 1 == room && Series_.size() > room;
        if (!last) {
            QPen pen(Colour(Series_[i].Colour), 3);
            if (Series_[i].Dashed) pen.setStyle(Qt::DashLine);
            p.setPen(pen);
            p.drawLine(QPointF(plot.right() + 20, y), QPointF(plot.right() + 46, y));
        }
        p.setPen(Qt::black);
        const QString text = last ? QString("... and %1 more").arg(Series_.size() - i)
                                  : QString::fromStdString(Series_[i].Label);
        p.drawText(QRectF(plot.right() + 52, y - 9, width - plot.right() - 56, 18),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.end();
    const QByteArray bytes = Png_Bytes(image);
    if (bytes.isEmpty())
        return TResult::Fail(TFailure_Kind::Failed, "cannot encode the chart as PNG");
    png.assign(bytes.constData(), size_t(bytes.size()));
    return {};
}
