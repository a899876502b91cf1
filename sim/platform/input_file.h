#pragma once
#include <cstddef>
#include <string>

#include "world/result.h"

// Reads the whole of a readable stream into memory: a regular file, a pipe, a
// FIFO, /dev/stdin. A folder, a file that cannot be read, or one larger than
// any settings file could be, is refused with one line; a stop (Stop_Requested) while a
// stream is waited for ends the read as stopped.
// what names the file in those lines; largest is the size refused beyond, in MiB.
TResult Read_Whole_Input(const std::string& path, std::string& content,
                         const std::string& what = "settings file", size_t largest_mib = 64);
