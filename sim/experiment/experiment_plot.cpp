#include "sim/experiment/experiment_plot.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "sim/run/chart_font.h"
#include "sim/run/chart_frame.h"
#include "sim/run/chart_output.h"
#include "sim/run/chart_text.h"

namespace {
QColor Palette(size_t index) {
    if (index == TExperiment_Plot::All_Runs) return {60, 60, 60};
    // Twelve, so that a legend of twelve never repeats a colour.
    static const QColor palette[] = {{31, 119, 180},  {214, 39, 40},   {44, 160, 44},
                                     {255, 127, 14},  {148, 103, 189}, {140, 86, 75},
                                     {227, 119, 194}, {127, 127, 127}, {188, 189, 34},
                                     {23, 190, 207},  {31, 31, 120},   {170, 130, 0}};
    return palette[index % std::size(palette)];
}

// A scale from dark violet through teal to green (viridis, without its last pale yellow, which
// does not show on white).
constexpr int Scale_Stops[][3] = {
    {68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {170, 220, 50}};
constexpr size_t Scale_Count = std::size(Scale_Stops);

QColor Scale_Colour(double t) {
    t = std::clamp(t, 0.0, 1.0) * double(Scale_Count - 1);
    const size_t i = std::min(size_t(t), Scale_Count - 2);
    const double f = t - double(i);
    int rgb[3];
    for (int c = 0; c < 3; ++c)
        rgb[c] = int(Scale_Stops[i][c] + (Scale_Stops[i + 1][c] - Scale_Stops[i][c]) * f + 0.5);
    return {rgb[0], rgb[1], rgb[2]};
}

// A series as a step function: each value holds until the next point.
std::vector<TExperiment_Plot::TPoint> Steps(const std::vector<TExperiment_Plot::TPoint>& points) {
    std::vector<TExperiment_Plot::TPoint> steps;
    for (const TExperiment_Plot::TPoint& pt : points) {
        // The extra point carries the old value to the new x, which makes the jump vertical: means
        // 1 at x 0 and 0.8 at x 10 become (0, 1), (10, 1), (10, 0.8).
        if (!steps.empty())
            steps.push_back({pt.X, steps.back().Mean, steps.back().Low, steps.back().High});
        steps.push_back(pt);
    }
    return steps;
}

// Where the legend, title and panels go, in pixels at scale 1.
constexpr int Left = 100, Legend_Width = 280, Top = 110, Bottom = 70, Gap = 64, X_Name = 24;
// The gap between panels when they are short of height: just the labels under one and the
// name above the next.
constexpr int Tight_Gap = 50;
// A legend's line, and where its text starts after the colour's sample.
constexpr int Line = 26, Sample = 38;
// Each further line of a panel's name.
constexpr int Label_Pitch = 21;
// The least a panel needs to be read: its width, and its height for three labels up its axis;
// below Roomy, the panels close up.
constexpr int Least_Width = 180, Least_Height = 56, Roomy = 100;
// The room under the last panel for its labels and the axis's name.
constexpr int Foot = 52;
// The colour scale: its bar's length and thickness, and the room its labels take.
constexpr int Bar_Length = 220, Bar_Thickness = 24, Bar_Labels = 70;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

// Where everything goes at one size; Fits says whether that is readable.
struct TExperiment_Plot::TLayout {
    bool Fits = false;
    TChart_Heading Heading;
    std::vector<std::vector<QString>> Labels; // each panel's name, in lines
    std::vector<QRect> Areas;
    std::vector<bool> X_Label;
    bool Below = false;                  // the legend under the panels, across the chart
    bool Short = false;                  // combinations as their values under a heading
    std::vector<QString> Legend_Heading; // the keys, or the scale's key
    QRect Legend;
    int Columns = 1, Column_Width = 0;
};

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
    // Relies on the points being in order of x already; a point whose x is there already goes
    // after it.
    const auto at = std::upper_bound(s->Points.begin(), s->Points.end(), point.X,
                                     [](double x, const TPoint& p) { return x < p.X; });
    s->Points.insert(at, point);
}

void TExperiment_Plot::Add_Legend(std::string label, size_t colour) {
    Legend_.push_back({std::move(label), colour, false});
}

void TExperiment_Plot::Set_Keys(std::vector<std::string> keys) {
    Keys_ = std::move(keys);
}

void TExperiment_Plot::Add_Combination(size_t colour, std::vector<int32_t> values) {
    std::string label, shorter;
    for (size_t k = 0; k < values.size(); ++k) {
        label += (k ? " " : "") + Keys_[k] + "=" + std::to_string(values[k]);
        shorter += (k ? ", " : "") + std::to_string(values[k]);
    }
    if (values.empty()) {
        Add_Legend("all runs", colour);
        return;
    }
    Legend_.push_back({std::move(label), colour, true, std::move(shorter)});
}

void TExperiment_Plot::Set_Colour_Scale(std::string key, double low, double high) {
    Scale_ = TScale{std::move(key), low, high};
}

void TExperiment_Plot::Set_Shade(size_t colour, double value) {
    if (colour >= Shades_.size()) Shades_.resize(colour + 1, 0);
    Shades_[colour] = value;
}

QColor TExperiment_Plot::Colour(size_t colour) const {
    if (!Scale_ || colour == All_Runs) return Palette(colour);
    const double value = colour < Shades_.size() ? Shades_[colour] : Scale_->Low;
    const double span = Scale_->High - Scale_->Low;
    return Scale_Colour(span > 0 ? (value - Scale_->Low) / span : 0.5);
}

void TExperiment_Plot::Lay_Out_Panels(TLayout& layout, int height, int right, int bottom,
                                      int spare) const {
    const int top = Top + layout.Heading.Extra();
    const QFont label_font = Chart_Font(17, true);
    layout.Labels.clear();
    layout.X_Label.assign(Panels_.size(), false);
    // The x axis's name under a panel whose next one has another axis, and the last one; a name
    // between two panels takes room of its own, and so do a name's further lines.
    int lines = 0, gaps = 0, names = 0;
    for (size_t i = 0; i < Panels_.size(); ++i) {
        layout.Labels.push_back(Wrap_Text(label_font, Q(Panels_[i].Label), right - Left));
        layout.X_Label[i] = i + 1 == Panels_.size() || Panels_[i + 1].X_Label != Panels_[i].X_Label;
        lines += Label_Pitch * int(layout.Labels[i].size() - 1);
        if (i + 1 < Panels_.size()) {
            ++gaps;
            names += layout.X_Label[i] ? X_Name : 0;
        }
    }
    const int n = int(std::max<size_t>(1, Panels_.size()));
    const auto height_at = [&](int gap, int foot) {
        return (height - top - foot - lines - names - gap * gaps) / n;
    };
    // Short of height, the panels close up to the labels between them and under the last.
    const bool tight = height_at(Gap, bottom) < Roomy;
    const int gap = tight && gaps ? Tight_Gap : Gap;
    const int tall = height_at(gap, tight ? bottom - spare : bottom);
    layout.Areas.clear();
    int y = top;
    for (size_t i = 0; i < Panels_.size(); ++i) {
        y += Label_Pitch * int(layout.Labels[i].size() - 1);
        layout.Areas.emplace_back(Left, y, right - Left, tall);
        y += tall + gap + (layout.X_Label[i] ? X_Name : 0);
    }
    layout.Fits = right - Left >= Least_Width && tall >= Least_Height;
}

TExperiment_Plot::TLegend_Text TExperiment_Plot::Legend_Text() const {
    TLegend_Text text;
    const QFont font = Chart_Font(16), bold = Chart_Font(16, true);
    for (const TEntry& e : Legend_) {
        text.Widest = std::max(text.Widest, Text_Width(font, Q(e.Label)));
        text.Widest_Short =
            std::max(text.Widest_Short, Text_Width(font, Q(e.Combination ? e.Short : e.Label)));
        text.Combinations = text.Combinations || e.Combination;
    }
    std::string keys;
    for (size_t k = 0; k < Keys_.size(); ++k)
        keys += (k ? ", " : "") + Keys_[k];
    text.Heading = Scale_ ? Q("colour: " + Scale_->Key) : Q(keys);
    for (const QString& word : text.Heading.split(' ', Qt::SkipEmptyParts))
        text.Heading_Word = std::max(text.Heading_Word, Text_Width(bold, word));
    return text;
}

bool TExperiment_Plot::Lay_Out_Beside(TLayout& layout, int width, int height,
                                      const TLegend_Text& text, int legend_width,
                                      bool shorter) const {
    const int top = Top + layout.Heading.Extra();
    const int beside = height - top - Bottom;
    const int right = width - legend_width - 30;
    // Only as long as the panels keep most of the width.
    if (right - Left < std::max(Least_Width, (width - 130) * 3 / 5)) return false;
    layout.Below = false;
    layout.Legend = QRect(width - legend_width, top, legend_width, beside);
    layout.Short = shorter;
    layout.Legend_Heading.clear();
    int lines = int(Legend_.size());
    if (Scale_ || shorter) {
        layout.Legend_Heading = Wrap_Text(Chart_Font(16, true), text.Heading, legend_width);
        lines += int(layout.Legend_Heading.size());
    }
    const int needed = Line * lines + (Scale_ ? Bar_Length + 16 : 0);
    const double widest = shorter ? text.Widest_Short : text.Widest;
    Lay_Out_Panels(layout, height, right, Bottom, Bottom - Foot);
    return layout.Fits && needed <= beside && widest <= legend_width - Sample &&
           (!Scale_ || legend_width >= Bar_Thickness + Bar_Labels + 12);
}

bool TExperiment_Plot::Lay_Out_Below(TLayout& layout, int width, int height,
                                     const TLegend_Text& text, bool shorter) const {
    // Entries in columns across the chart, row by row.
    layout.Below = true;
    layout.Short = shorter;
    const int across = width - Left - 30;
    const double widest = shorter ? text.Widest_Short : text.Widest;
    layout.Legend_Heading.clear();
    if (Scale_ || shorter)
        layout.Legend_Heading = Wrap_Text(Chart_Font(16, true), text.Heading, across);
    layout.Column_Width = int(widest) + Sample + 24;
    layout.Columns = std::clamp(across / layout.Column_Width, 1, std::max(1, int(Legend_.size())));
    const int rows = (int(Legend_.size()) + layout.Columns - 1) / layout.Columns;
    const int legend_height =
        Line * (rows + int(layout.Legend_Heading.size())) + (Scale_ ? Bar_Thickness + 8 : 0);
    layout.Legend = QRect(Left, height - 16 - legend_height, across, legend_height);
    Lay_Out_Panels(layout, height, width - 30, Foot + legend_height + 16, 0);
    return layout.Fits && widest <= across - Sample &&
           (!Scale_ || across >= 2 * (Bar_Labels + 8) + 100);
}

TExperiment_Plot::TLayout TExperiment_Plot::Lay_Out(int width, int height) const {
    TLayout layout;
    layout.Heading = Chart_Heading(Q(Title_), Q(Subtitle_), width);
    const TLegend_Text text = Legend_Text();
    // Beside the panels as wide as it has always been, then as narrow as its text; under them,
    // "k=v k=v" first, then "v, v" under the keys when that is what fits.
    const bool must_shorten = text.Combinations && text.Widest > Legend_Width - Sample;
    if (Lay_Out_Beside(layout, width, height, text, Legend_Width, !Scale_ && must_shorten))
        return layout;
    const int margin = 16;
    if (Scale_) {
        const int narrow =
            int(std::max<double>(Bar_Thickness + Bar_Labels + 12, text.Heading_Word)) + margin;
        if (Lay_Out_Beside(layout, width, height, text, narrow, false)) return layout;
    } else {
        if (Lay_Out_Beside(layout, width, height, text, int(text.Widest) + Sample + margin, false))
            return layout;
        if (text.Combinations &&
            Lay_Out_Beside(layout, width, height, text,
                           int(std::max(text.Widest_Short + Sample, text.Heading_Word)) + margin,
                           true))
            return layout;
    }
    if (Lay_Out_Below(layout, width, height, text, false)) return layout;
    if (!Scale_ && text.Combinations && Lay_Out_Below(layout, width, height, text, true))
        return layout;
    layout.Fits = false;
    return layout;
}

bool TExperiment_Plot::Fits(int width, int height) const {
    return Lay_Out(width, height).Fits;
}

void TExperiment_Plot::Paint_Panel(QPainter& p, const TPanel& panel, const QRect& area,
                                   const std::vector<QString>& label, bool x_label) const {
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
    // Labels at least 20 pixels apart up the axis and 70 along it, and two along it at least.
    const int y_labels = std::clamp(area.height() / 20, 2, 6);
    int x_labels = std::clamp(area.width() / 70, 2, 8);
    while (x_labels < 8 &&
           TChart_Frame(area, x_low, x_high, top, y_labels, x_labels).X_Label_Count() < 2)
        ++x_labels;
    const TChart_Frame frame(area, x_low, x_high, top, y_labels, x_labels);
    p.setFont(Chart_Font(15));
    // The frame puts the x axis's name 40 pixels above the height it is given.
    frame.Draw(p, area.bottom() + 64, x_label ? QString::fromStdString(panel.X_Label) : QString());
    // The panel's name above it, its last line where a name of one line goes; its unit along
    // its axis.
    p.setFont(Chart_Font(17, true));
    for (size_t i = 0; i < label.size(); ++i)
        p.drawText(QRectF(area.left(), area.top() - 28 - Label_Pitch * double(label.size() - 1 - i),
                          area.width(), 24),
                   Qt::AlignLeft | Qt::AlignVCenter, label[i]);
    // The unit is in the name too: along a panel too short for it, it is left out.
    if (Text_Width(Chart_Font(16), Q(panel.Unit)) <= area.height()) {
        p.save();
        p.setFont(Chart_Font(16));
        p.translate(24, area.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-area.height() / 2.0, -12, area.height(), 24), Qt::AlignCenter,
                   QString::fromStdString(panel.Unit));
        p.restore();
    }

    p.save();
    p.setClipRect(area.adjusted(0, -2, 2, 0));
    // Many series along a scale: fainter bands and thinner lines, so that they stay apart.
    const int band_alpha = Scale_ ? 16 : 45;
    const double line_width = Scale_ ? 1.5 : 2.5;
    for (const TSeries& s : panel.Series) {
        if (s.Points.empty()) continue;
        const std::vector<TPoint> points = panel.Steps ? Steps(s.Points) : s.Points;
        QColor band = Colour(s.Colour);
        band.setAlpha(band_alpha);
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
        p.setPen(QPen(Colour(s.Colour), line_width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        if (points.size() == 1)
            p.drawEllipse(QPointF(frame.X(points[0].X), frame.Y(points[0].Mean)), 4, 4);
    }
    p.restore();
}

// The colour scale: a bar from the key's low value to its high one, labelled at both ends;
// up the legend beside the panels, or across it under them.
void TExperiment_Plot::Paint_Scale(QPainter& p, const QRectF& area, bool across) const {
    QLinearGradient gradient = across ? QLinearGradient(area.topLeft(), area.topRight())
                                      : QLinearGradient(area.bottomLeft(), area.topLeft());
    for (size_t i = 0; i < Scale_Count; ++i)
        gradient.setColorAt(double(i) / double(Scale_Count - 1),
                            QColor(Scale_Stops[i][0], Scale_Stops[i][1], Scale_Stops[i][2]));
    p.setPen(QColor(160, 160, 160));
    p.setBrush(gradient);
    p.drawRect(area);
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    const QString low = QString::number(Scale_->Low, 'g', 10),
                  high = QString::number(Scale_->High, 'g', 10);
    if (across) {
        p.drawText(QRectF(area.left() - Bar_Labels - 8, area.top(), Bar_Labels, area.height()),
                   Qt::AlignRight | Qt::AlignVCenter, low);
        p.drawText(QRectF(area.right() + 8, area.top(), Bar_Labels, area.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, high);
    } else {
        p.drawText(QRectF(area.right() + 8, area.top() - 2, Bar_Labels, 20),
                   Qt::AlignLeft | Qt::AlignTop, high);
        p.drawText(QRectF(area.right() + 8, area.bottom() - 18, Bar_Labels, 20),
                   Qt::AlignLeft | Qt::AlignBottom, low);
    }
}

void TExperiment_Plot::Paint_Legend(QPainter& p, const TLayout& layout) const {
    const QRect& area = layout.Legend;
    // Entries first and then, under a heading, the combinations or the scale.
    std::vector<const TEntry*> plain, combinations;
    for (const TEntry& e : Legend_)
        (layout.Short && e.Combination ? combinations : plain).push_back(&e);
    const auto entry = [&](const TEntry& e, double x, double y, double width) {
        p.setPen(QPen(Colour(e.Colour), 4));
        p.drawLine(QPointF(x, y), QPointF(x + 30, y));
        p.setPen(Qt::black);
        p.drawText(QRectF(x + Sample, y - Line / 2.0, width - Sample, Line),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   Q(layout.Short && e.Combination ? e.Short : e.Label));
    };
    p.setFont(Chart_Font(16));
    double y = area.top();
    const auto place = [&](const std::vector<const TEntry*>& entries) {
        const int columns = layout.Below ? layout.Columns : 1;
        const double width = layout.Below ? layout.Column_Width : area.width();
        for (size_t i = 0; i < entries.size(); ++i) {
            const size_t column = i % size_t(columns);
            if (i && !column) y += Line;
            entry(*entries[i], area.left() + width * double(column), y + Line / 2.0, width);
        }
        if (!entries.empty()) y += Line;
    };
    place(plain);
    if (!layout.Legend_Heading.empty()) {
        p.setFont(Chart_Font(16, true));
        for (const QString& line : layout.Legend_Heading) {
            p.drawText(QRectF(area.left(), y, area.width(), Line), Qt::AlignLeft | Qt::AlignVCenter,
                       line);
            y += Line;
        }
        p.setFont(Chart_Font(16));
    }
    place(combinations);
    if (Scale_) {
        if (layout.Below)
            Paint_Scale(p,
                        QRectF(area.left() + Bar_Labels + 8, y + 4,
                               std::min(360, area.width() - 2 * (Bar_Labels + 8)), Bar_Thickness),
                        true);
        else
            Paint_Scale(p, QRectF(area.left() + 4, y + 8, Bar_Thickness, Bar_Length), false);
    }
}

void TExperiment_Plot::Paint(QPainter& p, const TLayout& layout) const {
    const int width = Size_.Width, height = Size_.Height;
    p.fillRect(QRect(0, 0, width, height), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    Draw_Chart_Heading(p, layout.Heading, width);
    for (size_t i = 0; i < Panels_.size(); ++i)
        Paint_Panel(p, Panels_[i], layout.Areas[i], layout.Labels[i], layout.X_Label[i]);
    Paint_Legend(p, layout);
}

TResult TExperiment_Plot::Render(TChart_Format format, std::string& bytes) const {
    const TLayout layout = Lay_Out(Size_.Width, Size_.Height);
    return Laid_Out_Chart_Bytes(
        layout.Fits, format, Size_, Title_, [&](QPainter& p) { Paint(p, layout); }, bytes);
}

TResult Laid_Out_Chart_Bytes(bool fits, TChart_Format format, const TExperiment_Plot::TSize& size,
                             const std::string& title, const std::function<void(QPainter&)>& paint,
                             std::string& bytes) {
    if (!fits)
        return TResult::Fail(TFailure_Kind::Failed, "the chart does not fit in " +
                                                        std::to_string(size.Width) + "x" +
                                                        std::to_string(size.Height));
    return Chart_Bytes(format, {size.Width, size.Height, size.Scale}, title, paint, bytes);
}
