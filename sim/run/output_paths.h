#pragma once
#include <string>
#include <vector>

#include "world/result.h"

// An output of a run and the option that asked for it.
struct TNamed_Output {
    std::string Option; // e.g. "--csv"
    std::string Path;   // "-" is standard output
};

// Refuses, before a run, outputs that could not be written or would clobber
// one another, the settings file or a file the run reads or keeps: each output
// must resolve to a writable place (Find_Output_Target), no two may be one file
// (two spellings count as one, "-" twice counts) and none may be the settings
// file or one of kept (Option there says what the file is, e.g. "the journal"),
// whether or not that file exists yet. When no output is "-", standard output is
// counted too if it is redirected to a file. Refused with one line.
// The first of outputs that is a file: not empty, not standard output, not a device or FIFO that
// is written in place; empty when there is none.
std::string First_File_Output(const std::vector<std::string>& outputs);

TResult Check_Output_Paths(const std::vector<TNamed_Output>& outputs, const std::string& ini_path,
                           const std::vector<TNamed_Output>& kept = {});
