#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "sim/run/tick_figures.h"

// A chart line's colour, each part from 0 to 255.
struct TChart_Colour {
    int Red = 0, Green = 0, Blue = 0;
};

// One figure measured every tick, with everything the outputs call it.
struct TMetric {
    std::string_view Name; // table column, --until and --list-metrics word
    int32_t TTick_Figures::*Field;
    std::string_view Chart_Label; // its line on a run's chart; empty when not charted
    TChart_Colour Chart_Colour;
    std::string_view Label, Unit; // its panel of an experiment's chart: "<label> (<unit>)"
};

// The metrics in the order of every table's columns, journal line and chart legend.
// A new metric is a line here, its field in TTick_Figures and its copy in Current_Figures.
inline constexpr TMetric Metrics[] = {
    {"living_ants", &TTick_Figures::Live_Ants, "living ants", {200, 40, 40}, "living ants", "ants"},
    {"ants_in_array", &TTick_Figures::Ant_Count, {}, {}, "workers, living or dead", "ants"},
    {"hill_woods",
     &TTick_Figures::Hill_Woods,
     "hill woods",
     {30, 110, 30},
     "woods in the hill",
     "woods"},
    {"hill_size", &TTick_Figures::Hill_Size, {}, {}, "hill diameter", "pixels"},
    {"woods_carried", &TTick_Figures::Woods_Carried, {}, {}, "woods carried", "woods"},
    {"woods_lying",
     &TTick_Figures::Woods_Lying,
     "lying woods",
     {40, 80, 200},
     "woods lying",
     "woods"},
    {"eggs_lying", &TTick_Figures::Eggs_Lying, {}, {}, "eggs lying", "eggs"},
    {"eggs_carried", &TTick_Figures::Eggs_Carried, {}, {}, "eggs carried", "eggs"},
};

inline constexpr size_t Metric_Count = std::size(Metrics);

// The place in Metrics of the metric kept in field.
constexpr size_t Metric_Index(int32_t TTick_Figures::*field) {
    size_t i = 0;
    while (i < Metric_Count && Metrics[i].Field != field)
        ++i;
    return i;
}

// Whether no two metrics share a name or a field: --until and a reader of the tables
// could not tell two columns of one name apart, and one figure twice is a slip.
constexpr bool Metrics_Distinct() {
    for (size_t i = 0; i < Metric_Count; ++i)
        for (size_t j = i + 1; j < Metric_Count; ++j)
            if (Metrics[i].Name == Metrics[j].Name || Metrics[i].Field == Metrics[j].Field)
                return false;
    return true;
}
static_assert(Metrics_Distinct(), "two metrics share a name or a field");

// The value of metric index in f.
constexpr int32_t Metric(const TTick_Figures& f, size_t index) {
    return f.*Metrics[index].Field;
}

// The metric with this name; none when no metric has it.
std::optional<size_t> Find_Metric(std::string_view name);

// The metric names in order with separator between them.
std::string Metric_Names(std::string_view separator);

// Appends ",value" for every metric of f in order, the cells of a row after its tick.
void Append_Metric_Cells(std::string& line, const TTick_Figures& f);
