#pragma once
#include <optional>
#include <string>

// The file formats of a chart, chosen by the output's extension.
enum class TChart_Format { Png, Svg, Pdf };

// The format of a chart written to path: .png, .svg or .pdf, any case; a name without an
// extension (a device, say) is PNG, as before there was a choice. None for another extension.
std::optional<TChart_Format> Chart_Format_Of(const std::string& path);
