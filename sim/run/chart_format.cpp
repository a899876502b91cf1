/*
 * Picks a chart's format from the text after the last dot of its path, compared in lower case.
 */
#include "sim/run/chart_format.h"

#include <cctype>

std::optional<TChart_Format> Chart_Format_Of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "out.d/chart" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return TChart_Format::Png;
    std::string extension = path.substr(dot + 1);
    for (char& ch : extension)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (extension == "png") return TChart_Format::Png;
    if (extension == "svg") return TChart_Format::Svg;
    if (extension == "pdf") return TChart_Format::Pdf;
    return std::nullopt;
}
