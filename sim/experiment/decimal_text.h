#pragma once
#include <string>

// Appends v with a fixed number of decimals, always with a point: the same text on every machine
// and in every locale.
void Append_Fixed(std::string& line, double v, int decimals);
