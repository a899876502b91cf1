// The settings keys and the settings file of the world.
#include "world/settings_keys.h"

#include "world/ini_file.h"
#include "world/names.h"
#include "world/velbor.h"

namespace {
const char* const Section = "Options";

// One line a setting, so that the table reads as one.
// clang-format off
const TSetting_Key Keys[] = {
    {"num_tolvek",         &TAnt_Hill::Num_Ants,       30,  "Number of Ants : ",             "Ants",      10,  99,  5,  2, 0, 0},
    {"num_vetvicek",       &TAnt_Hill::Num_Woods,      70,  "Number of Woods out : ",        "Wood",      10,  99,  5,  2, 2, 2},
    {"num_vet_v_velbor",   &TAnt_Hill::Num_Hill_Woods, 50,  "Number of Woods in Anthill : ", "Wood_hill", 10,  99,  5,  2, 1, 1},
    // Eggs comes last in the tab order although its row is the fourth.
    {"num_eggs",           &TAnt_Hill::Num_Eggs,       5,   "Number of Eggs : ",             "Eggs",      1,   9,   1,  1, 3, 6},
    {"roz_velbor",         &TAnt_Hill::Hill_Size,      100, "Size of Anthill : ",            "Size_Hill", 30,  99,  5,  2, 4, 3},
    {"positon_ant_hill_x", &TAnt_Hill::Hill_Pos_x,     400, "Position Data X of Anthill : ", "Hill_x",    100, 700, 10, 2, 5, 4},
    {"positon_ant_hill_y", &TAnt_Hill::Hill_Pos_y,     320, "Position Data Y of Anthill : ", "Hill_y",    100, 500, 10, 2, 6, 5},
};
// clang-format on
} // namespace

std::span<const TSetting_Key> Setting_Keys() {
    return Keys;
}

std::string Setting_Key_Lines() {
    std::string text;
    for (const TSetting_Key& k : Keys)
        text += std::string(k.Key) + '\n';
    return text;
}

const TSetting_Key* Find_Setting_Key(std::string_view name) {
    for (const TSetting_Key& k : Keys)
        if (Same_Name(k.Key, name)) return &k;
    return nullptr;
}

int32_t Read_Setting(const TIniFile& ini, const TSetting_Key& key) {
    return ini.ReadInteger(Section, key.Key, key.Default);
}

void TAnt_Hill::Load_Settings() {
    Load_Settings(TIniFile(Settings_File));
}

void TAnt_Hill::Load_Settings(const TIniFile& ini) {
    for (const TSetting_Key& k : Keys)
        this->*k.Field = Read_Setting(ini, k);
}

TResult TAnt_Hill::Save_Settings() {
    TIniFile ini(Settings_File);
    for (const TSetting_Key& k : Keys)
        if (TResult r = ini.WriteInteger(Section, k.Key, this->*k.Field); !r) return r;
    return ini.UpdateFile();
}

bool Parse_Setting(std::string_view text, const TSetting_Key*& key, int32_t& value,
                   std::string& error) {
    const std::string kv(text);
    const size_t eq = kv.find('=');
    if (eq == std::string::npos) {
        error = "option --set takes KEY=VALUE, not '" + kv + "'";
        return false;
    }
    const std::string name = kv.substr(0, eq), number = kv.substr(eq + 1);
    key = Find_Setting_Key(name);
    if (!key) {
        error = "option --set: unknown settings key '" + name + "'";
        return false;
    }
    const std::optional<int32_t> v = Profile_To_Int(number);
    if (!v) {
        error = "option --set: value of " + name + " is not a 32-bit integer: '" + number + "'";
        return false;
    }
    value = *v;
    return true;
}
