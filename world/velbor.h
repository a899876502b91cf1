#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Field geometry.
inline constexpr int32_t Field_Width = 800;
inline constexpr int32_t Field_Height = 640;
inline constexpr int32_t Cell_Size = 32;
inline constexpr int32_t Grid_Columns = 25;
inline constexpr int32_t Grid_Rows = 20;

// Cell codes of the grid.
inline constexpr uint8_t cell_empty = 0;
inline constexpr uint8_t cell_hill = 1;
inline constexpr uint8_t cell_grass = 2;
inline constexpr uint8_t cell_stone = 3;

// Item states.
inline constexpr uint8_t state_in_hill = 1;
inline constexpr uint8_t state_lying = 2;
inline constexpr uint8_t state_gone = 3;
inline constexpr uint8_t state_carried = 4;

// Limits on the running values Reset takes from the settings, so that no
// settings file can hang the field's construction or break the item codes.
inline constexpr int32_t Max_Ants = 1000;
inline constexpr int32_t Max_Woods = 1000;
inline constexpr int32_t Max_Hill_Woods = 100000;
inline constexpr int32_t Max_Egg_Slots = 90; // egg codes 10..99
inline constexpr int32_t Max_Hill_Size = 400;

struct TItem {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t State = 0;
};

using TWood = std::vector<TItem>;
using TEgg = std::vector<TItem>;

struct TPlace {
    int32_t x = 0;
    int32_t y = 0;
};

class TField_Layer;

class TAnt_Hill {
  public:
    TAnt_Hill();
    ~TAnt_Hill();
    TAnt_Hill(const TAnt_Hill&) = delete;
    TAnt_Hill& operator=(const TAnt_Hill&) = delete;

    // Start settings.
    int32_t Num_Ants = 0;
    int32_t Num_Woods = 0;
    int32_t Num_Hill_Woods = 0;
    int32_t Num_Eggs = 0;
    int32_t Hill_Size = 0;
    int32_t Hill_Pos_x = 0;
    int32_t Hill_Pos_y = 0;
    // Running state.
    int32_t Well_x = 0;
    int32_t Well_y = 0;
    int32_t Ant_Count = 0;
    int32_t Live_Ants = 0;
    int32_t Wood_Count = 0;
    int32_t Free_Woods = 0;
    int32_t Carried_Woods = 0;
    int32_t Egg_Count = 0;
    int32_t Hill_Wood_Count = 0;
    int32_t Cur_Hill_Size = 0;
    int32_t Cur_Hill_x = 0;
    int32_t Cur_Hill_y = 0;
    int32_t Selected_Ant = 0;
    int32_t Regrow_Tick = 0;
    int32_t Regrow_Period = 0;
    int32_t Regrow_Batch = 0;
    uint8_t Grid[Grid_Columns][Grid_Rows] = {};
    std::array<TPlace, 21> Grass = {}; // 1..20
    TWood Woods;
    TWood Hill_Woods;
    std::array<TPlace, 21> Stones = {}; // 1..20
    TEgg Field_Eggs;

    // Settings file; empty means the default beside the executable.
    std::string Settings_File;
    // Counts every re-placing of the whole hill (a new field or a growth), so
    // the drawing can tell when its prepared layer is out of date.
    uint64_t Hill_Layout = 0;
    // Draws every item each tick instead of using the prepared layer.
    bool Draw_Every_Item = false;

    void Load_Settings();
    void Save_Settings();

    void Reset();
    void Generate();
    void Place_Hill_Woods(int32_t s, int32_t n);

    void Grow_Hill();
    void Deliver(int32_t c, int32_t s);
    void Regrow();
    void Respawn_Woods(uint8_t b);
    void Lay_Egg(int32_t x, int32_t y);

    void Draw_World();
    // True when Draw_World paints the whole field (there is a surface and a sprite list).
    bool Draws_Field() const;

    void Toggle_Stop(int32_t x, int32_t y);
    void Select_Control(int32_t x, int32_t y);
    void Select_Monitor(int32_t x, int32_t y);

    // Index of the first worker whose box holds (x, y); -1 when none.
    int32_t Ant_At(int32_t x, int32_t y) const;

    // Grid code at a pixel; pixels outside the grid read as empty.
    uint8_t Cell_At(int32_t x, int32_t y) const;
    // True when (x, y) lies in a strip that keeps lying woods off the hill and the well.
    bool In_Wood_Strips(int32_t x, int32_t y) const;

  private:
    std::unique_ptr<TField_Layer> Field_Layer;
    void Release_Selection();
    void Select(int32_t x, int32_t y, uint8_t mode);
    TPlace Draw_Hill_Place(int32_t s) const;
    TPlace Draw_Wood_Place() const;
};

extern TAnt_Hill* Hill;

// Settings file used when none is handed in: "INI_Files/option.ini" in the
// working folder. The window hands in the one beside its executable.
std::string Default_Settings_File();
