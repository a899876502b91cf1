#pragma once
// Reading a file whole, shared by every test.
#include <fstream>
#include <iterator>
#include <string>

// The whole file as bytes, or nothing when it cannot be read.
inline std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
