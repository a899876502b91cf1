#pragma once
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "world/result.h"

// Command line of the window program.
struct TWindow_Options {
    std::optional<uint64_t> Seed;
    std::string Ini_Path;                              // empty: the usual settings file
    std::vector<std::pair<std::string, int32_t>> Sets; // key as in the settings file, value
    bool Start = false;
    int Speed = -1; // index of the Speed dialog's item; -1 keeps the default
    bool Help = false;
    bool Version = false;
    bool List_Keys = false; // the settings keys, one a line
    // Parsing found options it does not know (perhaps Qt's own, such as -platform).
    bool Unknown_Options = false;
};

// Parses the arguments after the program name, as Program_Arguments gives them; a malformed one
// is refused with one line saying what is wrong.
TResult Parse_Window_Options(const QStringList& args, TWindow_Options& out);

// The arguments after the program name, with the bytes of each kept (Argument_Text) where the
// system gives bytes; on Windows, the wide arguments Qt took.
QStringList Program_Arguments(int argc, char** argv);

// The --help text, naming the settings file used without --ini.
std::string Window_Help(const std::string& settings_file);
