#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ants/ant.h"
#include "ants/queen_ant.h"
#include "world/velbor.h"

// A worker ant.
class TTolvek : public TAnt {
  public:
    uint8_t Life = 0;
    uint8_t Scan_Range = 0;
    uint8_t Water = 0;

    TTolvek();

    void Reborn();
    void Find_Wood();
    void Find_Egg();
    void Live();
    void Draw();

    // 256ths of a turn a worker is drawn at; right angles are bumped a degree.
    static int32_t Drawing_Angle(double direction);
    // The sprite and its drawn size for a worker's age and load.
    struct TLook {
        int Sprite;
        int Size;
    };
    TLook Look() const;

  private:
    void Find_Item(const TWood& items, int32_t count);
    void Resteer();
    void Pick_Up(int32_t code);
    void Draw_Scanning(int32_t x, int32_t y);
    void Draw_Overlay(int32_t x, int32_t y);
};

// Workers are shared so that an update interrupted by a new run keeps its
// worker alive until it returns.
using Type_Array_Ants = std::vector<std::shared_ptr<TTolvek>>;

extern Type_Array_Ants Array_Ants;
extern std::shared_ptr<TQueen_Ant> Queen;

// Counts runs; an ant update that finds it changed after the message pump
// belongs to a replaced run and ends at once.
extern uint64_t Run_Number;
