#pragma once
#include <string_view>

// True when the two names match without regard to ASCII case; other bytes
// must be equal (std::tolower would depend on the locale).
inline bool Same_Name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i], y = b[i];
        const char lx = (x >= 'A' && x <= 'Z') ? static_cast<char>(x - 'A' + 'a') : x;
        const char ly = (y >= 'A' && y <= 'Z') ? static_cast<char>(y - 'A' + 'a') : y;
        if (lx != ly) return false;
    }
    return true;
}
