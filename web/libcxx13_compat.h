// Debian's emscripten (3.1.6) ships libc++ 13, which lacks two C++20 pieces the core uses:
// std::bit_cast and std::to_chars of a double with a precision. The WebAssembly build includes
// this before every source; with a newer libc++ it adds nothing.
#pragma once
#include <bit>
#include <charconv>
#include <cstdio>
#include <system_error>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
template <class To, class From> constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

// As printf's %.*g, %.*e or %.*f, which is what the standard defines these as; musl's printf is
// exact and WebAssembly's C library knows no locale but "C".
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
    const char* pattern = format == chars_format::fixed        ? "%.*f"
                          : format == chars_format::scientific ? "%.*e"
                          : format == chars_format::general    ? "%.*g"
                                                               : nullptr;
    if (!pattern) return {last, errc::invalid_argument};
    const int n = std::snprintf(first, size_t(last - first), pattern, precision, value);
    if (n < 0 || n >= last - first) return {last, errc::value_too_large};
    return {first + n, errc()};
}
} // namespace std
#endif
