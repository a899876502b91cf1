#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "sim/run/chart_format.h"
#include "world/result.h"

class QColor;
class QPainter;
class QRect;
class QRectF;

// The chart of an experiment: panels stacked one above the other, each with its own y axis,
// where each series is a mean drawn as a line over a shaded band, one colour per combination;
// a title and one legend entry per combination, or a colour scale of one key when there are
// too many. The layout follows the size: text is wrapped, never cut, and the legend goes
// beside the panels or under them.
class TExperiment_Plot {
  public:
    // One measured point: where on the x axis, the mean there and the band around it.
    struct TPoint {
        double X, Mean, Low, High;
    };
    // The chart's size in pixels at scale 1; a PNG has scale times as many each way.
    struct TSize {
        int Width = 1600, Height = 900;
        double Scale = 1;
    };
    // The colour of series that stand for every combination at once.
    static constexpr size_t All_Runs = size_t(-1);

    TExperiment_Plot(std::string title, std::string subtitle, TSize size)
        : Title_(std::move(title)), Subtitle_(std::move(subtitle)), Size_(size) {}

    // Adds a panel below the others, named label, its values in unit; its y axis runs from 0 to
    // the highest band, or to top when top is above 0. Steps draws each series as a step
    // function. Returns its index.
    size_t Add_Panel(std::string label, std::string unit, std::string x_label, bool steps,
                     double top = 0);
    // Adds a series to a panel.
    void Add_Series(size_t panel, size_t colour, std::vector<TPoint> points);
    // Adds a point to the panel's series of that colour, in the order of x, starting it when new.
    void Add_Point(size_t panel, size_t colour, const TPoint& point);
    // Adds the legend's entry of a colour.
    void Add_Legend(std::string label, size_t colour);
    // Names the keys whose values tell the combinations apart in the legend.
    void Set_Keys(std::vector<std::string> keys);
    // Adds the legend's entry of a combination: the values of the keys, in their order. It reads
    // "k=v k=v" when every entry fits on a line, else "v, v" under a heading naming the keys.
    void Add_Combination(size_t colour, std::vector<int32_t> values);
    // Colours the series along a scale of key's values from low to high instead, each colour
    // shaded by its value.
    void Set_Colour_Scale(std::string key, double low, double high);
    void Set_Shade(size_t colour, double value);

    size_t Panel_Count() const { return Panels_.size(); }
    const std::string& Title() const { return Title_; }
    // The entries of the legend.
    size_t Legend_Count() const { return Legend_.size(); }

    // Whether the chart is readable at width × height: nothing overlaps, every panel and the
    // legend have room.
    bool Fits(int width, int height) const;

    // Sets bytes to the chart in format; fails (Failed) when it cannot be drawn or encoded, or
    // does not fit its size.
    TResult Render(TChart_Format format, std::string& bytes) const;

  private:
    struct TSeries {
        size_t Colour;
        std::vector<TPoint> Points;
    };
    struct TPanel {
        std::string Label, Unit, X_Label;
        bool Steps;
        double Top;
        std::vector<TSeries> Series;
    };
    struct TEntry {
        std::string Label;
        size_t Colour;
        bool Combination;    // a combination's values, shown as Short under a heading of keys
        std::string Short{}; // "v, v"
    };
    struct TScale {
        std::string Key;
        double Low, High;
    };
    struct TLayout;
    // The widths the legend's text needs.
    struct TLegend_Text {
        double Widest = 0, Widest_Short = 0, Heading_Word = 0;
        bool Combinations = false;
        QString Heading;
    };
    TLayout Lay_Out(int width, int height) const;
    TLegend_Text Legend_Text() const;
    // Lays out the chart with the legend beside the panels, legend_width wide, or under them;
    // shorter gives the combinations as their values. False when that does not fit.
    bool Lay_Out_Beside(TLayout& layout, int width, int height, const TLegend_Text& text,
                        int legend_width, bool shorter) const;
    bool Lay_Out_Below(TLayout& layout, int width, int height, const TLegend_Text& text,
                       bool shorter) const;
    // Lays out the panels from Left to right, ending bottom pixels above the chart's foot, or
    // spare pixels lower when they are short of height.
    void Lay_Out_Panels(TLayout& layout, int height, int right, int bottom, int spare) const;
    void Paint(QPainter& p, const TLayout& layout) const;
    void Paint_Panel(QPainter& p, const TPanel& panel, const QRect& area,
                     const std::vector<QString>& label, bool x_label) const;
    void Paint_Legend(QPainter& p, const TLayout& layout) const;
    void Paint_Scale(QPainter& p, const QRectF& area, bool across) const;
    QColor Colour(size_t colour) const;

    std::string Title_, Subtitle_;
    TSize Size_;
    std::vector<TPanel> Panels_;
    std::vector<TEntry> Legend_;
    std::vector<std::string> Keys_;
    std::optional<TScale> Scale_;
    std::vector<double> Shades_; // by colour, in scale units
};

// The bytes of a laid-out chart of size in format, which paint draws; a failure naming the size
// when the layout does not fit in it.
TResult Laid_Out_Chart_Bytes(bool fits, TChart_Format format, const TExperiment_Plot::TSize& size,
                             const std::string& title, const std::function<void(QPainter&)>& paint,
                             std::string& bytes);
