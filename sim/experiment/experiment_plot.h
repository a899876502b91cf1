#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "sim/run/chart_format.h"
#include "world/result.h"

class QPainter;
class QRect;

// The chart of an experiment: panels stacked one above the other, each with its own y axis,
// where each series is a mean drawn as a line over a shaded band, one colour per combination;
// a title and one legend entry per combination.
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

    size_t Panel_Count() const { return Panels_.size(); }
    const std::string& Title() const { return Title_; }

    // Sets bytes to the chart in format; fails (Failed) when it cannot be drawn or encoded.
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
    };
    void Paint(QPainter& p) const;
    void Paint_Panel(QPainter& p, const TPanel& panel, const QRect& area, bool x_label) const;
    void Paint_Legend(QPainter& p, const QRect& area) const;

    std::string Title_, Subtitle_;
    TSize Size_;
    std::vector<TPanel> Panels_;
    std::vector<TEntry> Legend_;
};
