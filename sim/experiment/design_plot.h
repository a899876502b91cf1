#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/experiment/experiment_plot.h"
#include "sim/run/chart_format.h"
#include "world/result.h"

class QPainter;

// The chart of a design: one scatter panel per input, the outcome of each design point against
// the input's value, and a line through the outcome's mean at each level of the input. The
// panels share the outcome's axis and are laid out in as many columns as the size reads best.
class TDesign_Plot {
  public:
    using TSize = TExperiment_Plot::TSize;
    // More levels than this and the means are taken over equal parts of the input's range.
    static constexpr size_t Most_Levels = 25, Parts = 20;

    // The inputs, in the order of a point's values; unit names the outcome along its axis.
    TDesign_Plot(std::string title, std::string subtitle, TSize size,
                 std::vector<std::string> inputs, std::string unit);

    // Text after an input's name in its panel's title, such as a sensitivity index.
    void Set_Note(size_t input, std::string note);
    // Lays every title out as if its note were note, so that a chart whose size is checked
    // before the notes are known (before any run) still fits once they are.
    void Reserve_Note(std::string note) { Reserved_ = std::move(note); }
    // Adds a design point: its inputs' values and its outcome.
    void Add_Point(const std::vector<int32_t>& values, double outcome);

    size_t Panel_Count() const { return Inputs_.size(); }
    std::string Panel_Title(size_t input) const;
    const std::string& Title() const { return Title_; }
    size_t Point_Count() const { return Outcomes_.size(); }

    // Whether the chart is readable at width × height: every panel has room for its axes.
    bool Fits(int width, int height) const;
    // Sets bytes to the chart in format; fails (Failed) when it cannot be drawn or encoded, or
    // does not fit its size.
    TResult Render(TChart_Format format, std::string& bytes) const;

  private:
    struct TLayout;
    TLayout Lay_Out(int width, int height) const;
    TLayout Lay_Out_Columns(int width, int height, int columns) const;
    void Paint(QPainter& p, const TLayout& layout) const;
    void Paint_Panel(QPainter& p, size_t input, const TLayout& layout) const;

    std::string Title_, Subtitle_;
    TSize Size_;
    std::vector<std::string> Inputs_, Notes_;
    std::string Unit_, Reserved_;
    std::vector<int32_t> Values_; // each point's values, one after the other
    std::vector<double> Outcomes_;
};
