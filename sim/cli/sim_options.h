#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/cli/experiment_options.h"
#include "sim/cli/sim_option.h"
#include "sim/run/output_paths.h"
#include "world/result.h"

// One option as the command line gave it: its long name and value ("" for a flag), and
// whether the option takes a list (one value per key or per part), so that it reads back as one.
struct TGiven_Option {
    std::string Name;
    std::string Value;
    bool Flag = false;
    bool List = false;
};

// Command line of the headless runner.
struct TSim_Options {
    uint64_t Ticks = 1000;
    std::optional<uint64_t> Seed;
    std::string Ini_Path;
    std::vector<std::pair<std::string, int32_t>> Sets; // key as in the settings file, value
    std::string Trace_Path;                            // "-" is standard output
    bool No_Draw = false;
    std::string Csv_Path;
    std::string Png_Path;
    std::string Plot_Path;
    std::string Video_Path; // .gif or .mp4
    uint64_t Video_Every = 2;
    double Video_Scale = 1.0;
    uint64_t Runs = 1;
    std::string Summary_Path;
    bool Check_Invariants = false;
    uint64_t Check_Every = 1000;
    bool Help = false;
    bool Version = false;
    bool List_Keys = false;     // the settings keys, one a line
    bool List_Metrics = false;  // the metrics of --until and the tables, one a line
    bool List_Settings = false; // the settings table: defaults, ranges, labels, meanings
    TExperiment_Options Experiment;
    // --until beside a single run's outputs (or none): it ends that run early. With an
    // experiment's outputs it is Experiment.Until and ends each of its runs.
    std::optional<TExperiment_Until> Until;
    // What the results record of how they were made, and runs made again from that record.
    bool Quiet = false;          // no progress line
    std::string Experiment_File; // --experiment: the options come from this file
    // The settings the record of Experiment_File gives every combination (its first
    // combination's, in a record written before they had their own place); empty when it
    // records none, as one written by hand.
    std::vector<std::pair<std::string, int32_t>> Recorded_Settings;
    std::vector<std::string> Arguments; // the command line after the program's name
    std::vector<TGiven_Option> Given;   // every option given, in order
};

// The files the command line reads besides the settings file, each named for what it is: the
// design and the record it runs again. No output may be one of them.
std::vector<TNamed_Output> Input_Files(const TSim_Options& options);

// Parses the arguments after the program name; refused with one line saying what is wrong,
// an option given in a mode it means nothing in among them.
TResult Parse_Sim_Options(const std::vector<std::string>& args, TSim_Options& out);

// Every option of the runner, in the order --help lists them.
std::vector<TSim_Option> Sim_Option_Table();

// Checks the options against one another once every one is read: those of a command line, or
// of a record with the options given beside it.
TResult Check_Sim_Options(const TSim_Options& options);

// Reads one more option, as given, into options.
TResult Apply_Option(TSim_Options& options, const TGiven_Option& given);

// What a command line does: its mode.
TSim_Mode Mode_Of(const TSim_Options& options);

// Refuses the first of given whose option means nothing in mode, naming both.
TResult Check_Option_Modes(const std::vector<TGiven_Option>& given, TSim_Mode mode,
                           const TSim_Options& options);

// Usage lines.
const char* Sim_Usage();

// The --help text: the usage lines and one line per option.
std::string Sim_Help();

// What --help, --version, --list-keys, --list-metrics or --list-settings print; empty when none
// is given.
std::string Sim_Answer(const TSim_Options& options);
