#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TAnt_Hill;

// The seven keys of the settings file, in the order load and save handle them.
struct TSetting_Key {
    const char* Key;
    int32_t TAnt_Hill::*Field;
    int32_t Default;
};

std::span<const TSetting_Key> Setting_Keys();

// The keys one a line, as --list-keys prints them for shell completion.
std::string Setting_Key_Lines();

// The key whose name matches without regard to case; null when none does.
const TSetting_Key* Find_Setting_Key(std::string_view name);

// Reads "--set KEY=VALUE"'s text into the key's own spelling and a 32-bit value;
// false with one line in error when the key is unknown or the value no integer.
bool Parse_Setting(std::string_view text, const TSetting_Key*& key, int32_t& value,
                   std::string& error);
