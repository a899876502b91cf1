#pragma once
#include <string>

#include "world/result.h"

// Where an output path leads, worked out before a run so that a bad path is
// refused before any tick is spent.
struct TOutput_Target {
    std::string Path;     // as given; "-" is standard output
    std::string Resolved; // the file actually written, links followed; "-" for standard output
    std::string Identity; // equal for two spellings of one file; empty for a character device
    bool Exists = false;  // Resolved names an existing file
    bool Direct = false;  // written in place: standard output, a device, a FIFO or a socket
};

// Resolves path as an output: a regular file (new, or existing and readable, in
// a folder that exists and can be written) or an existing non-regular file that
// can be written; refused with one line.
TResult Find_Output_Target(const std::string& path, TOutput_Target& target);

// The identity of an existing file of any kind (device and inode), or empty
// when path cannot be examined. Standard output is "-".
std::string File_Identity(const std::string& path);

// True for "-" and for any path that leads to where standard output goes.
bool Is_Standard_Output(const std::string& path);

// The identity of whatever standard output is, or empty for a character device.
std::string Standard_Output_Identity();
