#pragma once
#include <cstdint>

#include "ants/ant.h"

// The queen: wanders, turns at the hill, stones and the well, and lays eggs.
class TQueen_Ant : public TAnt {
  public:
    int32_t Egg_Timer = 0;

    TQueen_Ant();

    void Live();
    void Draw();
};
