#pragma once
// What a host of the core printed and drew, held against velbor-sim's trace and picture.
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <string>

// FNV-1a, 64 bits, as the hosts print it.
inline std::string Hash_Text(const std::string& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The first pixel where a binary PPM and a picture differ, or "" when they agree.
inline std::string Against_Picture(const std::string& ppm, const QImage& picture) {
    const std::string header = "P6\n" + std::to_string(picture.width()) + " " +
                               std::to_string(picture.height()) + "\n255\n";
    if (picture.isNull()) return "no picture";
    if (ppm.compare(0, header.size(), header) != 0) return "another header";
    if (ppm.size() != header.size() + size_t(picture.width()) * size_t(picture.height()) * 3)
        return "another size";
    const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + header.size());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x, p += 3)
            if (qRgb(p[0], p[1], p[2]) != (picture.pixel(x, y) | 0xff000000u))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}
