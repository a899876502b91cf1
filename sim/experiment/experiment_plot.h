#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "world/result.h"

// The chart of an experiment: for each series its mean as a line over a shaded
// band from minimum to maximum, with a legend.
class TExperiment_Plot {
  public:
    // One measured point: where on the x axis, and the mean, minimum and maximum there.
    struct TPoint {
        double X, Mean, Low, High;
    };

    // A chart whose x axis is "tick" or a settings key.
    explicit TExperiment_Plot(std::string x_label) : X_Label_(std::move(x_label)) {}

    // Whether the x axis is a settings key rather than the tick.
    bool Against_Key() const { return X_Label_ != "tick"; }
    // Adds a whole series; series of one colour share one combination.
    void Add_Series(const std::string& label, size_t colour, bool dashed,
                    std::vector<TPoint> points);
    // Adds a point to the series of that label, starting it when new.
    void Add_Point(const std::string& label, size_t colour, const TPoint& point);
    // Sets png to the chart as PNG bytes; fails (Failed) when it cannot be encoded.
    TResult Render(std::string& png) const;

  private:
    struct TSeries {
        std::string Label;
        size_t Colour;
        bool Dashed;
        std::vector<TPoint> Points;
    };
    std::string X_Label_;
    std::vector<TSeries> Series_;
};
