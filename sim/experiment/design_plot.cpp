#include "sim/experiment/design_plot.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <map>

#include "sim/run/chart_font.h"
#include "sim/run/chart_frame.h"
#include "sim/run/chart_output.h"
#include "sim/run/chart_text.h"

namespace {
// Where the panels go, in pixels at scale 1: the first row's top (below a heading of one line
// each), the room left of the panels for the outcome's unit and of each panel for its labels,
// the room under a panel for its labels and between rows, and each further line of a name.
constexpr int Top = 110, Unit_Room = 40, Labels_Room = 64, Right_Room = 16, Under = 22,
              Between = 62, Bottom = 16, Label_Pitch = 21;
// The least a panel needs to be read: its width, and its height for four labels up its axis.
constexpr int Least_Width = 150, Least_Height = 90;

const QColor Point_Colour(31, 119, 180), Mean_Colour(214, 39, 40);

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A point where the outcome's mean is drawn: the mean of the input's values and of the
// outcomes it takes.
struct TMean {
    double X, Y;
};
} // namespace

struct TDesign_Plot::TLayout {
    bool Fits = false;
    TChart_Heading Heading;
    int Columns = 1;
    std::vector<std::vector<QString>> Labels; // each panel's title, in lines
    std::vector<QRect> Areas;
    int Y_Labels = 6;
};

TDesign_Plot::TDesign_Plot(std::string title, std::string subtitle, TSize size,
                           std::vector<std::string> inputs, std::string unit)
    : Title_(std::move(title)), Subtitle_(std::move(subtitle)), Size_(size),
      Inputs_(std::move(inputs)), Notes_(Inputs_.size()), Unit_(std::move(unit)) {}

void TDesign_Plot::Set_Note(size_t input, std::string note) {
    Notes_[input] = std::move(note);
}

void TDesign_Plot::Add_Point(const std::vector<int32_t>& values, double outcome) {
    Values_.insert(Values_.end(), values.begin(), values.end());
    Outcomes_.push_back(outcome);
}

std::string TDesign_Plot::Panel_Title(size_t input) const {
    return Notes_[input].empty() ? Inputs_[input] : Inputs_[input] + ": " + Notes_[input];
}

TDesign_Plot::TLayout TDesign_Plot::Lay_Out_Columns(int width, int height, int columns) const {
    TLayout layout;
    layout.Heading = Chart_Heading(Q(Title_), Q(Subtitle_), width);
    layout.Columns = columns;
    const int n = int(Inputs_.size());
    const int rows = (n + columns - 1) / columns;
    const int cell = (width - Unit_Room - Right_Room) / columns;
    const int plot_width = cell - Labels_Room - Right_Room;
    const QFont font = Chart_Font(17, true);
    // A row is as low as its longest title lets it be.
    std::vector<int> extra(size_t(rows), 0);
    for (int i = 0; i < n; ++i) {
        layout.Labels.push_back(Wrap_Text(font, Q(Panel_Title(size_t(i))), plot_width));
        size_t lines = layout.Labels.back().size();
        if (!Reserved_.empty())
            lines = std::max(
                lines,
                Wrap_Text(font, Q(Inputs_[size_t(i)] + ": " + Reserved_), plot_width).size());
        int& e = extra[size_t(i / columns)];
        e = std::max(e, Label_Pitch * int(lines - 1));
    }
    const int top = Top + layout.Heading.Extra();
    int taken = Under + Bottom + (rows - 1) * (Under + Between);
    for (int e : extra)
        taken += e;
    const int tall = (height - top - taken) / std::max(1, rows);
    int y = top;
    for (int r = 0; r < rows; ++r) {
        y += extra[size_t(r)];
        for (int c = 0; c < columns && r * columns + c < n; ++c)
            layout.Areas.emplace_back(Unit_Room + cell * c + Labels_Room, y, plot_width, tall);
        y += tall + Under + Between;
    }
    layout.Y_Labels = std::clamp(tall / 20, 2, 6);
    layout.Fits = n > 0 && plot_width >= Least_Width && tall >= Least_Height;
    return layout;
}

TDesign_Plot::TLayout TDesign_Plot::Lay_Out(int width, int height) const {
    // The columns that give the panels the most room at about three wide to two high.
    TLayout best;
    double best_score = -1;
    for (int columns = 1; columns <= std::max<int>(1, int(Inputs_.size())); ++columns) {
        TLayout layout = Lay_Out_Columns(width, height, columns);
        if (layout.Areas.empty()) return layout;
        const QRect& a = layout.Areas.front();
        const double score = std::min(2.0 * a.width(), 3.0 * a.height()) + (layout.Fits ? 1e9 : 0);
        if (score > best_score) {
            best_score = score;
            best = std::move(layout);
        }
    }
    return best;
}

bool TDesign_Plot::Fits(int width, int height) const {
    return Lay_Out(width, height).Fits;
}

void TDesign_Plot::Paint_Panel(QPainter& p, size_t input, const TLayout& layout) const {
    const QRect& area = layout.Areas[input];
    const size_t k = Inputs_.size(), n = Outcomes_.size();
    double low = 0, high = 0, top = 1;
    for (size_t i = 0; i < n; ++i) {
        const double x = Values_[i * k + input];
        low = i ? std::min(low, x) : x;
        high = i ? std::max(high, x) : x;
    }
    for (double y : Outcomes_)
        top = std::max(top, y);
    // A little room at both ends, so that no point sits on an axis.
    const double pad = high > low ? (high - low) / 20 : 0.5;
    // Labels along the axis as close as their digits let them be.
    const size_t digits =
        std::max(std::to_string(int64_t(low)).size(), std::to_string(int64_t(high)).size());
    int x_labels = std::clamp(area.width() / (9 * int(digits) + 30), 2, 8);
    // Two labels at least, to read a scale from.
    while (x_labels < 8 &&
           TChart_Frame(area, low - pad, high + pad, top, 2, x_labels).X_Label_Count() < 2)
        ++x_labels;
    const TChart_Frame frame(area, low - pad, high + pad, top, layout.Y_Labels, x_labels);
    p.setFont(Chart_Font(15));
    frame.Draw(p, area.bottom() + 64, QString());
    p.setFont(Chart_Font(17, true));
    const std::vector<QString>& label = layout.Labels[input];
    for (size_t i = 0; i < label.size(); ++i)
        p.drawText(QRectF(area.left(), area.top() - 28 - Label_Pitch * double(label.size() - 1 - i),
                          area.width(), 24),
                   Qt::AlignLeft | Qt::AlignVCenter, label[i]);
    // The outcome's unit along the first panel's axis of each row, where it fits; the subtitle
    // names it too.
    if (input % size_t(layout.Columns) == 0 &&
        Text_Width(Chart_Font(16), Q(Unit_)) <= area.height()) {
        p.save();
        p.setFont(Chart_Font(16));
        p.translate(20, area.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-area.height() / 2.0, -12, area.height(), 24), Qt::AlignCenter, Q(Unit_));
        p.restore();
    }

    // The mean at each level, or over each equal part of the range when there are too many.
    std::map<int32_t, std::pair<double, double>> sums; // level: sum of x, sum of y
    std::map<int32_t, uint64_t> counts;
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = Values_[i * k + input];
        counts[x]++;
    }
    const bool parts = counts.size() > Most_Levels;
    counts.clear();
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = Values_[i * k + input];
        const int32_t level = parts ? int32_t((int64_t(x) - int64_t(low)) * int64_t(Parts) /
                                              (int64_t(high) - int64_t(low) + 1))
                                    : x;
        sums[level].first += x;
        sums[level].second += Outcomes_[i];
        counts[level]++;
    }
    std::vector<TMean> means;
    for (const auto& [level, sum] : sums)
        means.push_back({sum.first / double(counts[level]), sum.second / double(counts[level])});

    p.save();
    p.setClipRect(area.adjusted(-4, -4, 4, 4));
    // Fainter and smaller points when there are many, so that where they crowd shows.
    QColor dot = Point_Colour;
    dot.setAlpha(n > 500 ? 70 : 150);
    const double radius = n > 500 ? 2.5 : 3.5;
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    for (size_t i = 0; i < n; ++i)
        p.drawEllipse(QPointF(frame.X(Values_[i * k + input]), frame.Y(Outcomes_[i])), radius,
                      radius);
    if (!means.empty()) {
        QPainterPath line;
        line.moveTo(frame.X(means[0].X), frame.Y(means[0].Y));
        for (const TMean& m : means)
            line.lineTo(frame.X(m.X), frame.Y(m.Y));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Mean_Colour, 2.5));
        p.drawPath(line);
        p.setPen(Qt::NoPen);
        p.setBrush(Mean_Colour);
        for (const TMean& m : means)
            p.drawRect(QRectF(frame.X(m.X) - 3.5, frame.Y(m.Y) - 3.5, 7, 7));
    }
    p.restore();
}

void TDesign_Plot::Paint(QPainter& p, const TLayout& layout) const {
    p.fillRect(QRect(0, 0, Size_.Width, Size_.Height), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    Draw_Chart_Heading(p, layout.Heading, Size_.Width);
    for (size_t i = 0; i < Inputs_.size(); ++i)
        Paint_Panel(p, i, layout);
}

TResult TDesign_Plot::Render(TChart_Format format, std::string& bytes) const {
    const TLayout layout = Lay_Out(Size_.Width, Size_.Height);
    return Laid_Out_Chart_Bytes(
        layout.Fits, format, Size_, Title_, [&](QPainter& p) { Paint(p, layout); }, bytes);
}
