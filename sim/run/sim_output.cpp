/*
 * Turns a run's results into image bytes in memory: the field's picture from the back buffer, and
 * a line chart of the recorded history. The picture goes straight from the surface to the PNG
 * encoder. The chart is painted by a callback handed to Chart_Bytes, so the painting code knows
 * nothing of the output format. Which series appear, with their order, colours and legend text,
 * comes from the Metrics table alone.
 */
#include "sim/run/sim_output.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "host_qt/surface_image.h"
#include "sim/run/chart_font.h"
#include "sim/run/chart_frame.h"
#include "sim/run/chart_output.h"
#include "sim/run/metrics.h"
#include "sim/run/png_bytes.h"
#include "sim/run/png_encoder.h"
#include "world/velbor.h"

namespace {
// The metrics the run's chart shows, in table order.
std::vector<const TMetric*> Charted_Metrics() {
    std::vector<const TMetric*> charted;
    // The pointers lead into Metrics itself, and a metric with an empty Chart_Label stays off the
    // chart.
    for (const TMetric& m : Metrics)
        if (!m.Chart_Label.empty()) charted.push_back(&m);
    return charted;
}

QColor Colour_Of(const TMetric& m) {
    return QColor(m.Chart_Colour.Red, m.Chart_Colour.Green, m.Chart_Colour.Blue);
}
} // namespace

QByteArray Field_Png(const TDXDraw& draw) {
    const TDirectDrawSurface& surface = draw.Surface;
    // Encoding in place would read past the end of a surface smaller than the field. QImage::copy
    // instead pads the missing part with zero pixels, so the picture keeps its full size.
    if (surface.Width() < Field_Width || surface.Height() < Field_Height)
        return Png_Bytes(Surface_Image(surface).copy(0, 0, Field_Width, Field_Height));
    // The back buffer's own pixels, without a copy.
    const std::string png = Png_Encode({Field_Width, Field_Height, TPng_Layout::Xrgb32,
                                        reinterpret_cast<const uint8_t*>(surface.Scan_Line(0)),
                                        ptrdiff_t(surface.Stride()) * 4});
    // QByteArray copies the bytes, so they outlive the local string; an empty encoding gives an
    // empty array.
    return QByteArray(png.data(), qsizetype(png.size()));
}

namespace {
constexpr int Chart_Width = 960, Chart_Height = 540;

// The run's chart on p, Chart_Width by Chart_Height.
void Paint_Run_Chart(QPainter& p, const TPlot_History& history) {
    const std::vector<TPlot_History::TBucket>& buckets = history.Buckets();
    const int width = Chart_Width, height = Chart_Height;
    // The plot is 850 by 410, leaving 30 pixels on the right and 70 below for the axis text.
    const QRect plot(80, 60, width - 110, height - 130);
    p.fillRect(QRect(0, 0, width, height), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);

    const std::vector<const TMetric*> series = Charted_Metrics();
    // At least 1, so that an empty history or one holding just tick 0 still spans a range; top
    // starts at 1 for the same reason.
    const double last_tick =
        buckets.empty() ? 1.0 : std::max<double>(1.0, double(buckets.back().Max.Tick));
    double top = 1;
    for (const TPlot_History::TBucket& b : buckets)
        for (const TMetric* s : series)
            top = std::max(top, double(b.Max.*s->Field));
    const TChart_Frame frame(plot, 0, last_tick, top);
    auto px = [&](double tick) { return frame.X(tick); };
    auto py = [&](double v) { return frame.Y(v); };

    const QFont font = Chart_Font(13);
    p.setFont(font);
    frame.Draw(p, height, "tick");
    p.save();
    // Turning about the middle of the plot's left side makes the label read upwards; restore then
    // keeps the turn away from the series.
    p.translate(18, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-100, -10, 200, 20), Qt::AlignCenter, "count");
    p.restore();

    // The series: a bucket of one tick is a point, a longer one a stroke from
    // its least to its greatest value.
    for (const TMetric* s : series) {
        QPainterPath path;
        for (size_t i = 0; i < buckets.size(); ++i) {
            const TPlot_History::TBucket& b = buckets[i];
            // A bucket stands at the middle of its ticks: ticks 10 to 13 are drawn at 11.5.
            const double x = px((double(b.Min.Tick) + double(b.Max.Tick)) / 2);
            const QPointF low(x, py(double(b.Min.*s->Field)));
            if (i == 0)
                path.moveTo(low);
            else
                path.lineTo(low);
            if (b.Max.*s->Field != b.Min.*s->Field) path.lineTo(x, py(double(b.Max.*s->Field)));
        }
        p.setPen(QPen(Colour_Of(*s), 2));
        // drawPath also fills with the current brush, which would turn a series into a solid
        // shape.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    // Title and legend.
    p.setFont(Chart_Font(18, true));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 12, width, 30), Qt::AlignCenter, "Velbor colony over the run");
    p.setFont(font);
    // One line per series, 21 pixels apart, with 16 above the first and below the last.
    const QRectF legend(plot.left() + 12, plot.top() + 10, 150,
                        16 + 21 * double(series.size() - 1) + 16);
    p.setPen(QColor(160, 160, 160));
    // Slightly see-through, so a series running behind the legend still shows.
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(legend);
    for (size_t i = 0; i < series.size(); ++i) {
        // With three series the rows lie 16, 37 and 58 below the top of a box 74 high.
        const double y = legend.top() + 16 + 21 * double(i);
        p.setPen(QPen(Colour_Of(*series[i]), 3));
        p.drawLine(QPointF(legend.left() + 10, y), QPointF(legend.left() + 36, y));
        p.setPen(Qt::black);
        p.drawText(QRectF(legend.left() + 44, y - 9, 110, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(series[i]->Chart_Label));
    }
}
} // namespace

TResult Plot_Chart(const TPlot_History& history, TChart_Format format, std::string& bytes) {
    return Chart_Bytes(
        format, {Chart_Width, Chart_Height, 1}, "Velbor colony over the run",
        [&](QPainter& p) { Paint_Run_Chart(p, history); }, bytes);
}
