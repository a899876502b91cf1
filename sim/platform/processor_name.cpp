/*
 * Tries keys of the cpuinfo text in order of preference, each lookup scanning from the start, and
 * falls back to the caller's machine name when none has a value.
 */
#include "sim/platform/processor_name.h"

#include <sstream>

namespace {
std::string Trimmed(const std::string& s) {
    const size_t from = s.find_first_not_of(" \t");
    if (from == std::string::npos) return "";
    return s.substr(from, s.find_last_not_of(" \t\r") + 1 - from);
}

// The value of the first line whose key (before the colon) is key; empty when none.
std::string First_Value(const std::string& cpuinfo, const std::string& key) {
    std::istringstream lines(cpuinfo);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        // Padding before the colon is trimmed, so "model name\t: X" matches; only the first colon
        // splits, so a value may hold others.
        if (colon == std::string::npos || Trimmed(line.substr(0, colon)) != key) continue;
        // An empty value ends the search too, and reads as a missing key.
        return Trimmed(line.substr(colon + 1));
    }
    return "";
}
} // namespace

std::string Processor_Name(const std::string& cpuinfo, const std::string& machine) {
    if (std::string model = First_Value(cpuinfo, "model name"); !model.empty()) return model;
    const std::string implementer = First_Value(cpuinfo, "CPU implementer");
    if (!implementer.empty()) {
        const std::string part = First_Value(cpuinfo, "CPU part");
        return "ARM implementer " + implementer + (part.empty() ? "" : " part " + part);
    }
    return machine;
}
