#include "sim/experiment/decimal_text.h"

#include <charconv>

void Append_Fixed(std::string& line, double v, int decimals) {
    // Exactly rounded from the binary value, as printf would, but never through the locale.
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    line.append(text, end.ptr);
}
