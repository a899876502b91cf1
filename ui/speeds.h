#pragma once
#include <iterator>

// One speed of the frame timer, as the Speed dialog shows it and --speed names it.
struct TSpeed {
    const char* Caption; // the Speed dialog's item
    const char* Option;  // the value of --speed
    int Interval;        // the timer's interval in milliseconds
};

// The five speeds, slowest first; the Speed dialog's item ids are their indices.
inline constexpr TSpeed Speeds[] = {
    {"Very Slow", "very-slow", 100}, {"Slow", "slow", 80},
    {"Normal", "normal", 50},        {"Fast", "fast", 30},
    {"Very Fast", "very-fast", 10},
};
inline constexpr int Speed_Count = static_cast<int>(std::size(Speeds));
// The speed of the timer's starting interval.
inline constexpr int Normal_Speed = 2;
