#pragma once
#include <cstdint>

#include "ants/ant.h"

struct TDraw_Context;

// The queen (kralovna): wanders, turns at the hill, stones and the well, and lays eggs.
class TQueen_Ant : public TAnt {
  public:
    // Ticks until she lays her next egg.
    int32_t Egg_Timer = 0;

    // Makes the queen on a free cell, carrying nothing, with her first egg due.
    TQueen_Ant();

    // One tick of the queen: pump the messages, lay an egg when due, turn or
    // step, draw with the given drawing (null: only the frame moves on).
    void Live(const TDraw_Context* draw = nullptr);
    // Advances her animation frame and draws her turned to her heading (null: nothing drawn).
    void Draw(const TDraw_Context* draw);
};
