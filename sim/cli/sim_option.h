#pragma once
#include <QStringList>

#include "sim/cli/option_reader.h"

struct TSim_Options;

// One option of the runner: what --help says of it and how its value is read.
struct TSim_Option {
    QStringList Names;       // the last is the one --help and the messages use
    const char* Value_Name;  // nullptr for a flag
    const char* Description; // its line in --help
    // Reads the option's value into the options; false when the reader refused it.
    bool (*Read)(TOption_Reader& read, TSim_Options& out);
    TOption_Reader::TWording Wording = TOption_Reader::TWording::Names_Option;
};
