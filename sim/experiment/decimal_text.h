#pragma once
#include <string>
#include <string_view>

// Appends v with a fixed number of decimals, always with a point: the same text on every machine
// and in every locale.
void Append_Fixed(std::string& line, double v, int decimals);

// v with a fixed number of decimals, as Append_Fixed writes it.
std::string Fixed_Text(double v, int decimals);

// v with `digits` significant digits, as printf's %.*g in the C locale, in every locale.
std::string General_Text(double v, int digits);

// Reads a whole decimal number ("2", "+0.5", "1e-1") into v, in every locale; false when text
// is anything else.
bool Parse_Decimal(std::string_view text, double& v);
