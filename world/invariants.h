#pragma once
#include <string>

// Checks what must hold in the world between ticks: counts equal their
// arrays, carried codes name carried slots, woods add up, ants stay on the
// field. Returns an empty text when all hold, else what broke.
std::string Check_World_Invariants();
