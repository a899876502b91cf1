#include "sim/run/sim_output.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "sim/run/chart_frame.h"
#include "sim/run/png_bytes.h"
#include "world/velbor.h"

namespace {
struct TSeries {
    const char* Label;
    QColor Colour;
    int32_t TTick_Figures::*Field;
};
} // namespace

QByteArray Field_Png(const TDXDraw& draw) {
    return Png_Bytes(draw.Surface.Picture().copy(0, 0, Field_Width, Field_Height));
}

QByteArray Plot_Png(const TPlot_History& history) {
    const std::vector<TPlot_History::TBucket>& buckets = history.Buckets();
    const int width = 960, height = 540;
    const QRect plot(80, 60, width - 110, height - 130);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const TSeries series[] = {{"living ants", QColor(200, 40, 40), &TTick_Figures::Live_Ants},
                              {"hill woods", QColor(30, 110, 30), &TTick_Figures::Hill_Woods},
                              {"lying woods", QColor(40, 80, 200), &TTick_Figures::Woods_Lying}};
    const double last_tick =
        buckets.empty() ? 1.0 : std::max<double>(1.0, double(buckets.back().Max.Tick));
    double top = 1;
    for (const TPlot_History::TBucket& b : buckets)
        for (const TSeries& s : series)
            top = std::max(top, double(b.Max.*s.Field));
    const TChart_Frame frame(plot, 0, last_tick, top);
    auto px = [&](double tick) { return frame.X(tick); };
    auto py = [&](double v) { return frame.Y(v); };

    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    frame.Draw(p, height, "tick");
    p.save();
    p.translate(18, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-100, -10, 200, 20), Qt::AlignCenter, "count");
    p.restore();

    // The series: a bucket of one tick is a point, a longer one a stroke from
    // its least to its greatest value.
    for (const TSeries& s : series) {
        QPainterPath path;
        for (size_t i = 0; i < buckets.size(); ++i) {
            const TPlot_History::TBucket& b = buckets[i];
            const double x = px((double(b.Min.Tick) + double(b.Max.Tick)) / 2);
            const QPointF low(x, py(double(b.Min.*s.Field)));
            if (i == 0)
                path.moveTo(low);
            else
                path.lineTo(low);
            if (b.Max.*s.Field != b.Min.*s.Field) path.lineTo(x, py(double(b.Max.*s.Field)));
        }
        p.setPen(QPen(s.Colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    // Title and legend.
    QFont title = font;
    title.setPixelSize(18);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 12, width, 30), Qt::AlignCenter, "Velbor colony over the run");
    p.setFont(font);
    const QRectF legend(plot.left() + 12, plot.top() + 10, 150, 74);
    p.setPen(QColor(160, 160, 160));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(legend);
    for (size_t i = 0; i < std::size(series); ++i) {
        const double y = legend.top() + 16 + 21 * double(i);
        p.setPen(QPen(series[i].Colour, 3));
        p.drawLine(QPointF(legend.left() + 10, y), QPointF(legend.left() + 36, y));
        p.setPen(Qt::black);
        p.drawText(QRectF(legend.left() + 44, y - 9, 110, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   series[i].Label);
    }
    p.end();
    return Png_Bytes(image);
}
