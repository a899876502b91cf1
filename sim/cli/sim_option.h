#pragma once
#include <QStringList>
#include <string>

#include "sim/cli/option_reader.h"

struct TSim_Options;

// What a command line does, each as one bit, so that an option names every mode it means
// something in.
enum TSim_Mode : unsigned {
    Mode_Single = 1,       // one run, or --runs K of them
    Mode_Experiment = 2,   // --vary, --design, --sample, --table, ...
    Mode_Shard = 4,        // an experiment's --shard I/N
    Mode_Resume = 8,       // an experiment's --resume
    Mode_Merge_Parts = 16, // --merge of shards' journals
    Mode_Merge_Table = 32, // --merge of a finished table and its record
    Mode_Rerun = 64,       // --experiment RECORD: what may be given beside it
};

// Every mode.
constexpr unsigned Mode_Any = 127;
// The modes that run an experiment.
constexpr unsigned Mode_Runs_Experiment = Mode_Experiment | Mode_Shard | Mode_Resume;
// The modes that make runs.
constexpr unsigned Mode_Runs = Mode_Single | Mode_Runs_Experiment;
// The modes that write an experiment's outputs.
constexpr unsigned Mode_Reports = Mode_Runs_Experiment | Mode_Merge_Parts | Mode_Merge_Table;

// The mode's name in a refusal, "a single run".
std::string Mode_Name(TSim_Mode mode);

// One option of the runner: what --help says of it, how its value is read, and in which modes
// it means something.
struct TSim_Option {
    QStringList Names;       // the last is the one --help and the messages use
    const char* Value_Name;  // nullptr for a flag
    const char* Description; // its line in --help
    // Reads the option's value into the options; false when the reader refused it.
    bool (*Read)(TOption_Reader& read, TSim_Options& out);
    TOption_Reader::TWording Wording = TOption_Reader::TWording::Names_Option;
    unsigned Modes = Mode_Any; // TSim_Mode bits; given in any other mode, it is refused
};
