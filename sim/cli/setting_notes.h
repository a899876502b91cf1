#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TSim_Options;

// The notes for settings values the world does not run with as given (it clamps them into its
// range), one line each without the program's name: per source, key and value used, naming the
// values given. file_settings are the settings file's values, in the settings table's order.
std::vector<std::string>
Setting_Notes(const TSim_Options& options,
              const std::vector<std::pair<std::string, int32_t>>& file_settings);
