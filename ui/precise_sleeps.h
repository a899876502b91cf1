#pragma once

// Asks the system to end the calling thread's short sleeps as close to their time as it can.
// Linux lets a sleep run up to 50 microseconds long by default to save wake-ups; the frame
// timer then has to watch the clock for that long before every tick.
void Ask_For_Precise_Sleeps();
