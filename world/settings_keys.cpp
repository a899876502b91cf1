// The settings keys and the settings file of the world.
#include "world/settings_keys.h"

#include <algorithm>
#include <vector>

#include "world/ini_file.h"
#include "world/names.h"
#include "world/velbor.h"

namespace {
// Loading and storing share this section name, so stored settings are found again.
const char* const Section = "Options";

// One line a setting, so that the table reads as one. The world's ranges are those
// TAnt_Hill::Reset clamps into.
// clang-format off
const TSetting_Key Keys[] = {
    {"num_tolvek",         &TAnt_Hill::Num_Ants,       30,  "Number of Ants : ",             "Ants",      10,  99,  5,  2, 0, 0,
     "workers at the start",                                0,             Max_Ants},
    {"num_vetvicek",       &TAnt_Hill::Num_Woods,      70,  "Number of Woods out : ",        "Wood",      10,  99,  5,  2, 2, 2,
     "woods lying on the field at the start",               0,             Max_Woods},
    {"num_vet_v_velbor",   &TAnt_Hill::Num_Hill_Woods, 50,  "Number of Woods in Anthill : ", "Wood_hill", 10,  99,  5,  2, 1, 1,
     "woods the hill is made of at the start",              0,             Max_Hill_Woods},
    // Eggs comes last in the tab order although its row is the fourth.
    {"num_eggs",           &TAnt_Hill::Num_Eggs,       5,   "Number of Eggs : ",             "Eggs",      1,   9,   1,  1, 3, 6,
     "eggs lying on the field at the start",                0,             Max_Egg_Slots},
    {"roz_velbor",         &TAnt_Hill::Hill_Size,      100, "Size of Anthill : ",            "Size_Hill", 30,  99,  5,  2, 4, 3,
     "the hill's diameter at the start, in pixels",         0,             Max_Hill_Size},
    // The hill's 7 x 7 cells stay inside the field's grid.
    {"positon_ant_hill_x", &TAnt_Hill::Hill_Pos_x,     400, "Position Data X of Anthill : ", "Hill_x",    100, 700, 10, 2, 5, 4,
     "the hill centre's x, in pixels from the field's left", 3 * Cell_Size, 22 * Cell_Size - 1},
    {"positon_ant_hill_y", &TAnt_Hill::Hill_Pos_y,     320, "Position Data Y of Anthill : ", "Hill_y",    100, 500, 10, 2, 6, 5,
     "the hill centre's y, in pixels from the field's top",  3 * Cell_Size, 17 * Cell_Size - 1},
};
// clang-format on
} // namespace

// The span views the static table, so it and pointers into it stay valid while the program runs.
std::span<const TSetting_Key> Setting_Keys() {
    return Keys;
}

std::string Setting_Key_Lines() {
    std::string text;
    for (const TSetting_Key& k : Keys)
        text += std::string(k.Key) + '\n';
    return text;
}

// Collects all cells as text first, because a column's width is known only once its longest cell
// is.
std::string Setting_Table_Text() {
    const auto range = [](int32_t low, int32_t high) {
        return std::to_string(low) + ".." + std::to_string(high);
    };
    // The dialog's range comes first: it is the one a study's --vary and --sample mean to span.
    std::vector<std::vector<std::string>> rows = {
        {"key", "default", "study range", "world range", "dialog label", "meaning"}};
    for (const TSetting_Key& k : Keys) {
        std::string label = k.Label;
        // Cuts the blanks and colon that end a dialog label: in "Number of Ants : " the last other
        // character is at 13, so everything from 14 on goes. A label of nothing else would become
        // empty, as npos + 1 is 0.
        label.erase(label.find_last_not_of(" :") + 1);
        rows.push_back({k.Key, std::to_string(k.Default), range(k.Min, k.Max),
                        range(k.World_Min, k.World_Max), label, k.Meaning});
    }
    // Sized by the header row, so every row must have as many cells as the header and no more.
    std::vector<size_t> width(rows[0].size(), 0);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], row[c].size());
    std::string text;
    for (const auto& row : rows) {
        // Pads all but the last column, which leaves no trailing blanks. The longest key has 18
        // characters, so "key" is followed by 18 + 2 - 3 = 17 spaces.
        for (size_t c = 0; c + 1 < row.size(); ++c)
            text += row[c] + std::string(width[c] + 2 - row[c].size(), ' ');
        text += row.back() + '\n';
    }
    return text + "study range: the Settings dialog's, meant for studies; world range: what a run "
                  "accepts\n";
}

std::string Unknown_Setting_Text(std::string_view name) {
    std::string keys;
    for (const TSetting_Key& k : Keys)
        keys += (keys.empty() ? "" : ", ") + std::string(k.Key);
    return "unknown settings key '" + std::string(name) + "' (one of " + keys + ")";
}

// Both ends are allowed results: -5 for num_tolvek gives 0. Each row needs World_Min no greater
// than World_Max, as std::clamp requires.
int32_t World_Value(const TSetting_Key& key, int32_t value) {
    return std::clamp(value, key.World_Min, key.World_Max);
}

// Returns the table's own entry, so a caller that typed NUM_EGGS gets the spelling num_eggs from
// it.
const TSetting_Key* Find_Setting_Key(std::string_view name) {
    for (const TSetting_Key& k : Keys)
        if (Same_Name(k.Key, name)) return &k;
    return nullptr;
}

// The number is passed on as read, even outside the world range; World_Value is the function that
// clamps.
int32_t Read_Setting(const TIniFile& ini, const TSetting_Key& key) {
    return ini.ReadInteger(Section, key.Key, key.Default);
}

// Assigns every field in the table through its member pointer. A key the file lacks sets its field
// to the default, so no earlier value survives a load.
void TAnt_Hill::Load_Settings(const TIniFile& ini) {
    for (const TSetting_Key& k : Keys)
        this->*k.Field = Read_Setting(ini, k);
}

// Stops at the first refused write and returns that failure; keys written before it stay changed
// in ini.
TResult TAnt_Hill::Store_Settings(TIniFile& ini) const {
    for (const TSetting_Key& k : Keys)
        if (TResult r = ini.WriteInteger(Section, k.Key, this->*k.Field); !r) return r;
    return {};
}

// The outputs are set step by step: without '=' neither is touched, an unknown name leaves key
// null, and a bad number leaves key set but value unchanged. Callers should use them only on
// success.
TResult Parse_Setting(std::string_view text, const TSetting_Key*& key, int32_t& value) {
    const auto refused = [](std::string message) {
        return TResult::Fail(TFailure_Kind::Usage, std::move(message));
    };
    const std::string kv(text);
    // Splits at the first '=', so "num_eggs=5=6" has the number text "5=6", which is refused
    // because something follows the digits.
    const size_t eq = kv.find('=');
    if (eq == std::string::npos) return refused("option --set takes KEY=VALUE, not '" + kv + "'");
    const std::string name = kv.substr(0, eq), number = kv.substr(eq + 1);
    key = Find_Setting_Key(name);
    if (!key) return refused("option --set: " + Unknown_Setting_Text(name));
    // Takes the same number forms as the settings reader, so "num_eggs=0x10" gives 16. Only the
    // form and the 32-bit size are checked here, not the setting's range.
    const std::optional<int32_t> v = Profile_To_Int(number);
    if (!v)
        return refused("option --set: value of " + name + " is not a 32-bit integer: '" + number +
                       "'");
    value = *v;
    return {};
}
