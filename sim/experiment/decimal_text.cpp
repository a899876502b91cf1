#include "sim/experiment/decimal_text.h"

#include <charconv>

void Append_Fixed(std::string& line, double v, int decimals) {
    // Exactly rounded from the binary value, as printf would, but never through the locale.
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    line.append(text, end.ptr);
}

std::string Fixed_Text(double v, int decimals) {
    std::string text;
    Append_Fixed(text, v, decimals);
    return text;
}

std::string General_Text(double v, int digits) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, digits);
    return std::string(text, end.ptr);
}

bool Parse_Decimal(std::string_view text, double& v) {
    // strtod took a leading plus sign; from_chars does not.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size();
}
