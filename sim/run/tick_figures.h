#pragma once
#include <cstdint>

// One row of the per-tick figures; every figure but Tick is a metric of sim/run/metrics.h.
struct TTick_Figures {
    uint64_t Tick = 0;
    int32_t Live_Ants = 0;
    int32_t Ant_Count = 0;
    int32_t Hill_Woods = 0;
    int32_t Hill_Size = 0;
    int32_t Woods_Carried = 0;
    int32_t Woods_Lying = 0;
    int32_t Eggs_Lying = 0;
    int32_t Eggs_Carried = 0;
};
