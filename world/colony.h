#pragma once

// What the Start command and the frame tick do to the simulation, shared by
// the window and the headless runner.

// Builds a new field from the settings and creates the workers and the queen.
void Start_Colony();

// One tick: fill, draw the field, regrow, update every living worker and then
// the queen, and flip when there is a drawing control. With drawn false the
// back buffer is left alone, as without a drawing control; the run is the
// same either way. Returns false when a Start or an exit handled inside the
// tick ended it early.
bool Tick_Colony(bool drawn = true);

// Ends the run under way, so that an interrupted tick unwinds at once.
void Abandon_Run();

// Device colour of the back buffer where the field does not cover it.
inline constexpr unsigned Fill_Colour = 255;
