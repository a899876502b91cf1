#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/result.h"

// Field geometry in pixels, and the grid of 32-pixel cells over it.
inline constexpr int32_t Field_Width = 800;
inline constexpr int32_t Field_Height = 640;
inline constexpr int32_t Cell_Size = 32;
inline constexpr int32_t Grid_Columns = 25;
inline constexpr int32_t Grid_Rows = 20;

// Cell codes of the grid.
inline constexpr uint8_t cell_empty = 0; // free ground
inline constexpr uint8_t cell_hill = 1;  // one of the hill's 7 x 7 cells
inline constexpr uint8_t cell_grass = 2; // a grass patch or a start egg's cell
inline constexpr uint8_t cell_stone = 3; // a stone or the well

// Item states.
inline constexpr uint8_t state_in_hill = 1; // part of the hill
inline constexpr uint8_t state_lying = 2;   // on the field, to be picked up
inline constexpr uint8_t state_gone = 3; // delivered; a wood waits to regrow, an egg's slot is free
inline constexpr uint8_t state_carried = 4; // carried by a worker

// Limits on the running values Reset takes from the settings, so that no
// settings file can hang the field's construction or break the item codes.
inline constexpr int32_t Max_Ants = 1000;
inline constexpr int32_t Max_Woods = 1000;
inline constexpr int32_t Max_Hill_Woods = 100000;
inline constexpr int32_t Max_Egg_Slots = 90; // egg codes 10..99
inline constexpr int32_t Max_Hill_Size = 400;

// One wood or egg: its top-left corner and its state.
struct TItem {
    int32_t x = 0;
    int32_t y = 0;
    // One of the state_ codes.
    uint8_t State = 0;
};

// A list of item records; woods and eggs share the record.
using TItem_List = std::vector<TItem>;
// A list of woods (lying on the field or making up the hill).
using TWood = TItem_List;
// A list of eggs.
using TEgg = TItem_List;

// A point in field pixels.
struct TPlace {
    int32_t x = 0;
    int32_t y = 0;
};

class TTolvek;
class TField_Layer;
class TIniFile;
struct TDraw_Context;
class TItem_Index;

// The world: the settings, the field's grid and items, the hill and its
// economy, and the picking of workers with the mouse.
class TAnt_Hill {
  public:
    // Makes an empty world with no settings read.
    TAnt_Hill();
    ~TAnt_Hill();
    TAnt_Hill(const TAnt_Hill&) = delete;
    TAnt_Hill& operator=(const TAnt_Hill&) = delete;

    // Start settings, as read from and written to the settings file.
    int32_t Num_Ants = 0;       // workers made at Start
    int32_t Num_Woods = 0;      // woods lying on the field at Start
    int32_t Num_Hill_Woods = 0; // woods the hill is made of at Start
    int32_t Num_Eggs = 0;       // eggs lying on the field at Start
    int32_t Hill_Size = 0;      // hill diameter at Start
    int32_t Hill_Pos_x = 0;     // hill centre at Start
    int32_t Hill_Pos_y = 0;
    // Running state.
    int32_t Well_x = 0; // the well's top-left corner
    int32_t Well_y = 0;
    int32_t Ant_Count = 0;       // workers in the worker array, living or dead
    int32_t Live_Ants = 0;       // living workers
    int32_t Wood_Count = 0;      // entries of Woods
    int32_t Free_Woods = 0;      // woods lying on the field
    int32_t Carried_Woods = 0;   // woods carried by workers
    int32_t Egg_Count = 0;       // entries of Field_Eggs
    int32_t Hill_Wood_Count = 0; // entries of Hill_Woods
    int32_t Cur_Hill_Size = 0;   // hill diameter now
    int32_t Cur_Hill_x = 0;      // hill centre
    int32_t Cur_Hill_y = 0;
    int32_t Selected_Ant = 0;  // index of the held or watched worker; -1 when none
    int32_t Regrow_Tick = 0;   // ticks since the last regrowth
    int32_t Regrow_Period = 0; // ticks between regrowths
    int32_t Regrow_Batch = 0;  // woods put back at the next regrowth
    // Cell codes of the 25 x 20 grid, indexed [column][row].
    uint8_t Grid[Grid_Columns][Grid_Rows] = {};
    std::array<TPlace, 21> Grass = {};  // grass patches 1..20
    TWood Woods;                        // woods of the field: lying, carried or gone
    TWood Hill_Woods;                   // woods that make up the hill
    std::array<TPlace, 21> Stones = {}; // stones 1..20
    TEgg Field_Eggs;                    // eggs: lying, carried or gone

    // Settings file; the program that owns the world names it, reads it and saves it
    // (host_qt/settings_file.h).
    std::string Settings_File;
    // Counts every re-placing of the whole hill (a new field or a growth), so
    // the drawing can tell when its prepared layer is out of date.
    uint64_t Hill_Layout = 0;
    // Draws every item each tick instead of using the prepared layer.
    bool Draw_Every_Item = false;

    // Reads the seven start settings from a settings file in memory (defaults for missing keys).
    void Load_Settings(const TIniFile& ini);
    // Writes the seven start settings into a settings file in memory, keeping its other
    // contents.
    TResult Store_Settings(TIniFile& ini) const;

    // Sets the running values from the settings (clamped) and generates a new field.
    void Reset();
    // Lays out the grid, the hill's woods, grass, stones, the well, woods and eggs.
    void Generate();
    // Places the first count hill woods anew in a disc of the given diameter.
    void Place_Hill_Woods(int32_t hill_size, int32_t count);

    // Makes the hill bigger when its wood count reaches the next step.
    void Grow_Hill();
    // Takes what a worker brings home: a wood joins the hill, an egg hatches a worker.
    void Deliver(int32_t carried_code, int32_t hill_size);
    // Counts a tick towards the next regrowth of lying woods, and regrows on time.
    void Regrow();
    // Puts up to batch gone woods back on the field.
    void Respawn_Woods(uint8_t batch);
    // Lays an egg at (x, y) in the first free slot, or a new one if slots remain.
    void Lay_Egg(int32_t x, int32_t y);
    // A worker takes up lying wood i: carried now, and no more in the searches.
    void Take_Wood(int32_t i);
    // A worker takes up lying egg i: carried now, and no more in the searches.
    void Take_Egg(int32_t i);

    // The lying woods and eggs by grid cell, for the searches; the world keeps
    // them in step with every item it places, takes up or delivers.
    const TItem_Index& Wood_Index() const { return *Wood_Cells; }
    const TItem_Index& Egg_Index() const { return *Egg_Cells; }
    // Indexes every wood and egg anew, after code that set the lists directly.
    void Index_Items();

    // Draws the field with the given drawing (null: nothing): ground, grass,
    // the hill's woods, lying woods, stones, the well, eggs, and the fill colour
    // beyond the field. On a buffer that still holds the field it drew last,
    // only what was drawn over since and what changed is drawn again.
    void Draw_World(const TDraw_Context* draw);

    // Stops the worker at (x, y), or sets it free when it was stopped.
    void Toggle_Stop(int32_t x, int32_t y);
    // Takes the worker at (x, y) under control, releasing the previous selection.
    void Select_Control(int32_t x, int32_t y);
    // Watches the worker at (x, y), releasing the previous selection.
    void Select_Monitor(int32_t x, int32_t y);
    // Sends the selected worker, if any, to (x, y).
    void Send_Selected(int32_t x, int32_t y);

    // Index of the first worker whose box holds (x, y); -1 when none.
    int32_t Ant_At(int32_t x, int32_t y) const;

    // Grid code at a pixel; pixels outside the grid read as empty.
    uint8_t Cell_At(int32_t x, int32_t y) const;
    // True when (x, y) lies in a strip that keeps lying woods off the hill and the well.
    bool In_Wood_Strips(int32_t x, int32_t y) const;

  private:
    std::unique_ptr<TField_Layer> Field_Layer;
    std::unique_ptr<TItem_Index> Wood_Cells;
    std::unique_ptr<TItem_Index> Egg_Cells;
    TTolvek* Selected_Worker() const;
    void Release_Selection();
    void Select(int32_t x, int32_t y, uint8_t mode);
    TPlace Draw_Hill_Place(int32_t hill_size) const;
    TPlace Draw_Wood_Place() const;
};

// The world of the run under way; installed by the run's owner.
extern TAnt_Hill* Hill;
