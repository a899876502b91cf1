/*
 * Finds metrics by name and writes their names and values by walking the Metrics table, so header
 * and cells share one order.
 */
#include "sim/run/metrics.h"

#include <charconv>

std::optional<size_t> Find_Metric(std::string_view name) {
    for (size_t i = 0; i < Metric_Count; ++i)
        if (Metrics[i].Name == name) return i;
    return std::nullopt;
}

std::string Metric_Names(std::string_view separator) {
    std::string names;
    for (const TMetric& m : Metrics) {
        if (!names.empty()) names += separator;
        names += m.Name;
    }
    return names;
}

void Append_Metric_Cells(std::string& line, const TTick_Figures& f) {
    // Written for every measured tick of every run, so without printf's parsing.
    char cell[16] = {','};
    for (const TMetric& m : Metrics) {
        // The comma stays in cell[0]; the longest value, "-2147483648", needs 11 of the 15 places
        // after it.
        const auto end = std::to_chars(cell + 1, cell + sizeof cell, f.*m.Field).ptr;
        line.append(cell, end);
    }
}
