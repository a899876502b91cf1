#include "world/velbor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unistd.h>

#include "ants/tolvek.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "graphics/sprite_catalogue.h"
#include "world/field_layer.h"
#include "world/ini_file.h"
#include "world/numeric.h"
#include "world/random.h"
#include "world/settings_keys.h"

TAnt_Hill* Hill = nullptr;

namespace {
const char* const Section = "Options";

const TSetting_Key Keys[] = {
    {"num_tolvek", &TAnt_Hill::Num_Ants, 30},
    {"num_vetvicek", &TAnt_Hill::Num_Woods, 70},
    {"num_vet_v_velbor", &TAnt_Hill::Num_Hill_Woods, 50},
    {"num_eggs", &TAnt_Hill::Num_Eggs, 5},
    {"roz_velbor", &TAnt_Hill::Hill_Size, 100},
    {"positon_ant_hill_x", &TAnt_Hill::Hill_Pos_x, 400},
    {"positon_ant_hill_y", &TAnt_Hill::Hill_Pos_y, 320},
};
} // namespace

std::span<const TSetting_Key> Setting_Keys() {
    return Keys;
}

const TSetting_Key* Find_Setting_Key(std::string_view name) {
    for (const TSetting_Key& k : Keys) {
        const std::string_view key = k.Key;
        if (key.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < key.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(key[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return &k;
    }
    return nullptr;
}

TAnt_Hill::TAnt_Hill() : Field_Layer(std::make_unique<TField_Layer>()) {}
TAnt_Hill::~TAnt_Hill() = default;

std::string Default_Settings_File() {
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    exe.resize(n > 0 ? static_cast<size_t>(n) : 0);
    const size_t slash = exe.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
    return folder + "INI_Files/option.ini";
}

void TAnt_Hill::Load_Settings() {
    const TIniFile ini(Settings_File.empty() ? Default_Settings_File() : Settings_File);
    for (const TSetting_Key& k : Keys)
        this->*k.Field = ini.ReadInteger(Section, k.Key, k.Default);
}

void TAnt_Hill::Save_Settings() {
    TIniFile ini(Settings_File.empty() ? Default_Settings_File() : Settings_File);
    for (const TSetting_Key& k : Keys)
        ini.WriteInteger(Section, k.Key, this->*k.Field);
    ini.UpdateFile();
}

// ---------------------------------------------------------------- generation

void TAnt_Hill::Reset() {
    const int32_t ants = std::clamp(Num_Ants, 0, Max_Ants);
    const int32_t woods = std::clamp(Num_Woods, 0, Max_Woods);
    Ant_Count = ants;
    Live_Ants = ants;
    Wood_Count = woods;
    Free_Woods = woods;
    Hill_Wood_Count = std::clamp(Num_Hill_Woods, 0, Max_Hill_Woods);
    Egg_Count = std::clamp(Num_Eggs, 0, Max_Egg_Slots);
    Carried_Woods = 0;
    Cur_Hill_Size = std::clamp(Hill_Size, 0, Max_Hill_Size);
    // The 7 x 7 hill block must lie inside the grid.
    Cur_Hill_x = std::clamp(Hill_Pos_x, 3 * Cell_Size, 22 * Cell_Size - 1);
    Cur_Hill_y = std::clamp(Hill_Pos_y, 3 * Cell_Size, 17 * Cell_Size - 1);
    Woods.resize(static_cast<size_t>(Wood_Count));
    Hill_Woods.resize(static_cast<size_t>(Hill_Wood_Count));
    Array_Ants.resize(static_cast<size_t>(Ant_Count));
    Field_Eggs.resize(static_cast<size_t>(Egg_Count));
    Selected_Ant = -1;
    Generate();
}

uint8_t TAnt_Hill::Cell_At(int32_t x, int32_t y) const {
    // Truncating division: a probe a few pixels left of the field reads column 0.
    const int32_t cx = x / Cell_Size, cy = y / Cell_Size;
    if (cx < 0 || cy < 0 || cx >= Grid_Columns || cy >= Grid_Rows) return cell_empty;
    return Grid[cx][cy];
}

bool TAnt_Hill::In_Wood_Strips(int32_t x, int32_t y) const {
    const int32_t h = Cur_Hill_Size / 2;
    return (Cur_Hill_x - h <= x && x <= Cur_Hill_x + h) ||
           (Cur_Hill_y - h <= y && y <= Cur_Hill_y + h) || (Well_x <= x && x <= Well_x + 32) ||
           (Well_y <= y && y <= Well_y + 32);
}

TPlace TAnt_Hill::Draw_Wood_Place() const {
    TPlace p;
    do {
        Reseed();
        p.x = Rand(750) + 20;
        p.y = Rand(550) + 20;
    } while (In_Wood_Strips(p.x, p.y));
    return p;
}

TPlace TAnt_Hill::Draw_Hill_Place(int32_t s) const {
    const int32_t h = s / 2;
    int32_t a, b;
    do {
        a = Rand(s);
        b = Rand(s);
    } while (Round_Dist(a - h, b - h) > h);
    return {Cur_Hill_x + a - h, Cur_Hill_y + b - h};
}

void TAnt_Hill::Generate() {
    std::memset(Grid, cell_empty, sizeof Grid);
    const int32_t hx = Cur_Hill_x / Cell_Size, hy = Cur_Hill_y / Cell_Size;
    for (int32_t cx = hx - 3; cx <= hx + 3; ++cx)
        for (int32_t cy = hy - 3; cy <= hy + 3; ++cy)
            if (cx >= 0 && cy >= 0 && cx < Grid_Columns && cy < Grid_Rows) Grid[cx][cy] = cell_hill;

    Place_Hill_Woods(Cur_Hill_Size, Hill_Wood_Count);

    // Grass, stones and start eggs take free cells off the border.
    auto free_inner_cell = [this](int32_t& cx, int32_t& cy) {
        do {
            Reseed();
            cx = Rand(23) + 1;
            cy = Rand(18) + 1;
        } while (Grid[cx][cy] != cell_empty);
    };
    int32_t cx = 0, cy = 0;
    for (int i = 1; i <= 20; ++i) {
        free_inner_cell(cx, cy);
        Grid[cx][cy] = cell_grass;
        Grass[i] = {Cell_Size * cx, Cell_Size * cy};
    }
    for (int i = 1; i <= 20; ++i) {
        free_inner_cell(cx, cy);
        Grid[cx][cy] = cell_stone;
        Stones[i] = {Cell_Size * cx, Cell_Size * cy};
    }
    do {
        Reseed();
        cx = Rand(15) + 5;
        cy = Rand(10) + 5;
    } while (Grid[cx][cy] != cell_empty);
    Grid[cx][cy] = cell_stone;
    Well_x = Cell_Size * cx;
    Well_y = Cell_Size * cy;

    for (int32_t k = 0; k < Wood_Count; ++k) {
        const TPlace p = Draw_Wood_Place();
        Woods[k] = {p.x, p.y, state_lying};
    }
    for (int32_t k = 0; k < Egg_Count; ++k) {
        free_inner_cell(cx, cy);
        Grid[cx][cy] = cell_grass;
        Field_Eggs[k] = {Cell_Size * cx, Cell_Size * cy, state_lying};
    }

    Regrow_Batch = Rand(5) + 1;
    Regrow_Period = Rand(100) + 50;
    Regrow_Tick = 0;
}

void TAnt_Hill::Place_Hill_Woods(int32_t s, int32_t n) {
    const int32_t count = std::min<int32_t>(n, static_cast<int32_t>(Hill_Woods.size()));
    for (int32_t i = 0; i < count; ++i) {
        const TPlace p = Draw_Hill_Place(s);
        Hill_Woods[i] = {p.x, p.y, state_in_hill};
    }
    ++Hill_Layout;
}

// ---------------------------------------------------------------- economy

void TAnt_Hill::Deliver(int32_t c, int32_t s) {
    if (c >= 100) {
        const int32_t w = c - 100;
        if (w < Wood_Count) Woods[w].State = state_gone;
        ++Hill_Wood_Count;
        Hill_Woods.resize(static_cast<size_t>(Hill_Wood_Count));
        const TPlace p = Draw_Hill_Place(s);
        Hill_Woods.back() = {p.x, p.y, state_in_hill};
        Grow_Hill();
        --Carried_Woods;
        return;
    }
    const int32_t e = c - 10;
    if (e >= 0 && e < Egg_Count) Field_Eggs[e].State = state_gone;
    for (int32_t i = 0; i < Ant_Count; ++i) {
        const std::shared_ptr<TTolvek> ant = Array_Ants[i];
        if (ant && ant->Life == 0) {
            ant->Reborn();
            return;
        }
    }
    ++Ant_Count;
    Array_Ants.resize(static_cast<size_t>(Ant_Count));
    auto born = std::make_shared<TTolvek>();
    Array_Ants.back() = born;
    born->Reborn();
}

void TAnt_Hill::Grow_Hill() {
    const int32_t n = Hill_Wood_Count;
    struct TRule {
        bool Counts;
        int32_t Below;
        bool Step;
        int32_t Increment;
    };
    const TRule rules[] = {
        {n < 100, 50, n % 5 == 0, 5},
        {100 < n && n < 200, 150, n % 7 == 0, 3},
        {200 < n && n < 400, 200, n % 10 == 0, 2},
        {n > 400, 400, (n - 400) % 20 == 0, 1},
    };
    for (const TRule& r : rules) {
        if (r.Counts && Cur_Hill_Size < r.Below && r.Step) {
            Cur_Hill_Size += r.Increment;
            Place_Hill_Woods(Cur_Hill_Size, n);
        }
    }
}

void TAnt_Hill::Regrow() {
    if (Regrow_Tick == Regrow_Period) {
        Respawn_Woods(static_cast<uint8_t>(Regrow_Batch));
        Reseed();
        Regrow_Batch = Rand(10) + 1;
        Regrow_Period = Rand(50);
        Regrow_Tick = -1;
    }
    Regrow_Tick = Wrap_Add(Regrow_Tick, 1);
}

void TAnt_Hill::Respawn_Woods(uint8_t b) {
    int32_t put_back = 0;
    for (int32_t i = 0; i < Wood_Count && put_back < b; ++i) {
        if (Woods[i].State != state_gone) continue;
        const TPlace p = Draw_Wood_Place();
        Woods[i] = {p.x, p.y, state_lying};
        ++put_back;
    }
    Free_Woods += put_back;
}

void TAnt_Hill::Lay_Egg(int32_t x, int32_t y) {
    for (int32_t i = 0; i < Egg_Count; ++i) {
        if (Field_Eggs[i].State == state_gone) {
            Field_Eggs[i] = {x, y, state_lying};
            return;
        }
    }
    // Egg codes end at 99: no slot beyond 90.
    if (Egg_Count >= Max_Egg_Slots) return;
    ++Egg_Count;
    Field_Eggs.resize(static_cast<size_t>(Egg_Count));
    Field_Eggs.back() = {x, y, state_lying};
}

// ---------------------------------------------------------------- drawing

bool TAnt_Hill::Draws_Field() const {
    return DXDraw1 && DXImageList1 && DXImageList1->Items.size() >= Sprite_Catalogue.size();
}

void TAnt_Hill::Draw_World() {
    if (!Draws_Field()) return;
    if (Draw_Every_Item)
        TField_Layer::Draw_All(*this, DXDraw1->Surface, *DXImageList1);
    else
        Field_Layer->Draw(*this, DXDraw1->Surface, *DXImageList1);
}

// ---------------------------------------------------------------- picking

int32_t TAnt_Hill::Ant_At(int32_t x, int32_t y) const {
    const int32_t n = std::min<int32_t>(Ant_Count, static_cast<int32_t>(Array_Ants.size()));
    for (int32_t i = 0; i < n; ++i) {
        const TTolvek* ant = Array_Ants[i].get();
        if (!ant) continue;
        const int32_t px = Round_Int(ant->Pos_x), py = Round_Int(ant->Pos_y);
        if (px - 30 < x && x < px + 30 && py - 30 < y && y < py + 30) return i;
    }
    return -1;
}

void TAnt_Hill::Release_Selection() {
    if (Selected_Ant >= 0 && Selected_Ant < static_cast<int32_t>(Array_Ants.size()) &&
        Array_Ants[Selected_Ant])
        Array_Ants[Selected_Ant]->Mode = mode_free;
}

void TAnt_Hill::Toggle_Stop(int32_t x, int32_t y) {
    const int32_t i = Ant_At(x, y);
    if (i < 0) return;
    TTolvek& ant = *Array_Ants[i];
    ant.Mode = ant.Mode == mode_stopped ? mode_free : mode_stopped;
}

void TAnt_Hill::Select(int32_t x, int32_t y, uint8_t mode) {
    const int32_t i = Ant_At(x, y);
    Release_Selection();
    if (i < 0) {
        Selected_Ant = -1;
        return;
    }
    Array_Ants[i]->Mode = mode;
    Selected_Ant = i;
}

void TAnt_Hill::Select_Control(int32_t x, int32_t y) {
    Select(x, y, mode_held);
}

void TAnt_Hill::Select_Monitor(int32_t x, int32_t y) {
    Select(x, y, mode_monitored);
}
