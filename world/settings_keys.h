#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "world/result.h"

class TAnt_Hill;
class TIniFile;

// One start setting: its key in the settings file and on the command line, the world's field
// it fills, its default, its row in the Settings dialog, what it means and what the world makes
// of it.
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
    const char* Meaning;   // what it sets, for --list-settings
    // The range the world clamps the value into when it lays out a field, both included; wider
    // than the dialog's, which only limits what the dialog lets through.
    int32_t World_Min, World_Max;
};

// The seven settings, in the order the settings file is read and written.
std::span<const TSetting_Key> Setting_Keys();

// The keys one a line, as --list-keys prints them for shell completion.
std::string Setting_Key_Lines();

// The settings as a table for people: key, default, the dialog's range (for studies), the world's
// range (what a run accepts), the dialog's label and meaning, one line each after a header line,
// then a line saying which range is which.
std::string Setting_Table_Text();

// "unknown settings key 'NAME' (one of KEY, KEY, ...)".
std::string Unknown_Setting_Text(std::string_view name);

// The value the world runs with when the setting is given value.
int32_t World_Value(const TSetting_Key& key, int32_t value);

// The key whose name matches without regard to case; null when none does.
const TSetting_Key* Find_Setting_Key(std::string_view name);

// The setting's value in the settings file, or its default.
int32_t Read_Setting(const TIniFile& ini, const TSetting_Key& key);

// Reads "--set KEY=VALUE"'s text into the key's own spelling and a 32-bit value; refused with
// one line when the key is unknown or the value no integer.
TResult Parse_Setting(std::string_view text, const TSetting_Key*& key, int32_t& value);
