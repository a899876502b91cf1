#pragma once
// Reading back the runner's CSV outputs in tests.
#include <sstream>
#include <string>
#include <vector>

// The lines of text, without their ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// The cells of a CSV line; a trailing comma ends in an empty cell.
inline std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string c; std::getline(in, c, ',');)
        cells.push_back(c);
    if (!line.empty() && line.back() == ',') cells.push_back("");
    return cells;
}
