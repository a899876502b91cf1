#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TAnt_Hill;
class TIniFile;

// One start setting: its key in the settings file and on the command line, the world's field
// it fills, its default, and its row in the Settings dialog.
struct TSetting_Key {
    const char* Key;
    int32_t TAnt_Hill::*Field;
    int32_t Default;       // when the file lacks the key or its text is no integer
    const char* Label;     // the dialog's text left of the edit
    const char* Edit_Name; // the dialog's spin edit, by its component name
    int32_t Min, Max;      // what the dialog lets through, both included; never equal
    int32_t Step;          // what the edit's up and down buttons add or take away
    int32_t Length;        // the longest text the user may type into the edit
    int32_t Row;           // the dialog's row, counted from 0 at the top
    int32_t Tab;           // the edit's place in the dialog's tab order, from 0
};

// The seven settings, in the order the settings file is read and written.
std::span<const TSetting_Key> Setting_Keys();

// The keys one a line, as --list-keys prints them for shell completion.
std::string Setting_Key_Lines();

// The key whose name matches without regard to case; null when none does.
const TSetting_Key* Find_Setting_Key(std::string_view name);

// The setting's value in the settings file, or its default.
int32_t Read_Setting(const TIniFile& ini, const TSetting_Key& key);

// Reads "--set KEY=VALUE"'s text into the key's own spelling and a 32-bit value;
// false with one line in error when the key is unknown or the value no integer.
bool Parse_Setting(std::string_view text, const TSetting_Key*& key, int32_t& value,
                   std::string& error);
