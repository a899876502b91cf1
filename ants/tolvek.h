#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ants/ant.h"
#include "ants/queen_ant.h"
#include "world/velbor.h"

struct TDraw_Context;

// A worker ant (tolvek): carries woods or eggs home, drinks at the well, dies
// and is reborn from a delivered egg.
class TTolvek : public TAnt {
  public:
    // Remaining life; 0 means dead.
    uint8_t Life = 0;
    // Always 5: times 20 the search radius in pixels, and the re-steer interval in steps.
    uint8_t Scan_Range = 0;
    // Water reserve, refilled at the well.
    uint8_t Water = 0;

    // Makes a worker on a free cell with random role, life and water.
    TTolvek();

    // Brings a dead worker back at the hill's centre, full of life and water.
    void Reborn();
    // Turns towards the nearest lying wood within reach.
    void Find_Wood();
    // Turns towards the nearest lying egg within reach.
    void Find_Egg();
    // One tick of the worker: age, thirst, pump the messages, sense and act,
    // step, draw with the given drawing (null: only the frame moves on).
    void Live(const TDraw_Context* draw = nullptr);
    // Advances the animation frame and draws the worker with its scanning
    // lines and overlay (null: only the frame moves on).
    void Draw(const TDraw_Context* draw);

    // 256ths of a turn a worker is drawn at; right angles are bumped a degree.
    static int32_t Drawing_Angle(double direction);
    // The sprite and its drawn size for a worker's age and load.
    struct TLook {
        int Sprite;
        int Size;
    };
    // The look of this worker now.
    TLook Look() const;

  private:
    void Find_Item(const TItem_List& items, const TItem_Index& index, int32_t count);
    void Resteer();
    void Pick_Up(int32_t code);
    void Draw_Scanning(const TDraw_Context& draw, int32_t x, int32_t y);
    void Draw_Overlay(const TDraw_Context& draw, int32_t x, int32_t y);
};

// Workers are shared so that an update interrupted by a new run keeps its
// worker alive until it returns.
using Type_Array_Ants = std::vector<std::shared_ptr<TTolvek>>;

// The workers of the run under way, indexed from 0; dead ones stay.
extern Type_Array_Ants Array_Ants;
// The queen of the run under way; null before the first Start.
extern std::shared_ptr<TQueen_Ant> Queen;

// Counts runs; an ant update that finds it changed after the message pump
// belongs to a replaced run and ends at once.
extern uint64_t Run_Number;
