#pragma once
#include <string>

// Reads the whole of a readable stream into memory: a regular file, a pipe, a
// FIFO, /dev/stdin. A folder, a file that cannot be read, or one larger than
// any settings file could be, gives false with one line in error; so does a stop
// (Stop_Requested) while a stream is waited for.
bool Read_Whole_Input(const std::string& path, std::string& content, std::string& error);
