/*
 * Lists the built-in sprites at compile time: the loader walks the table in order to find, check
 * and cut each picture. The enum repeats the row positions, so both must change together:
 * sprite_kralovna is 9 because "kralovna" is the tenth row.
 */
#pragma once
#include <array>
#include <cstdint>

// The sprites of the sprite list, in list order.
struct TSprite_Entry {
    const char* Name;
    // Width and Height must equal the picture's real size, or the whole load fails.
    int Width;
    int Height;
    int Bits;
    int Pattern_Width; // 0: the whole picture
    int Pattern_Height;
    // Agrees with what the sizes give: 72 / 24 is 3 for "ant".
    int Patterns;
    bool Transparent;
    uint32_t Transparent_Color; // 0xRRGGBB
    bool System_Memory;
};

// Key colours are matched exactly, so a pixel one shade off stays opaque.
inline constexpr uint32_t clMedGray = 0xa0a0a4;
inline constexpr uint32_t clYellow = 0xffff00;
inline constexpr uint32_t Key_White = 0xffffff;

// Indices used by the drawing code.
enum TSprite_Index : int {
    sprite_pozadi = 0,
    sprite_ant = 1,
    sprite_ant_full = 2,
    sprite_vetvicka = 3,
    sprite_travicka2 = 4,
    sprite_travicka = 5,
    sprite_kaminek = 6,
    sprite_ant_dead_man = 7,
    sprite_vajicko_anim = 8,
    sprite_kralovna = 9,
    sprite_vajicko = 10,
    sprite_studna = 11,
    sprite_ant_egg = 12,
    sprite_ant_little = 13,
};

// Keep the count equal to the rows: a missing row would leave a last entry with a null name.
inline constexpr std::array<TSprite_Entry, 14> Sprite_Catalogue = {{
    {"pozadi", 160, 160, 24, 0, 0, 1, false, 0, false},
    {"ant", 72, 24, 8, 24, 24, 3, true, clMedGray, true},
    {"ant-full", 72, 24, 8, 24, 24, 3, true, clMedGray, true},
    {"vetvicka", 14, 14, 8, 0, 0, 1, true, clMedGray, false},
    {"travicka2", 47, 16, 8, 0, 0, 1, true, Key_White, false},
    {"travicka", 56, 32, 8, 0, 0, 1, true, clMedGray, false},
    {"kaminek", 34, 25, 8, 0, 0, 1, true, clYellow, false},
    {"ant-dead-man", 72, 24, 8, 24, 24, 3, true, clMedGray, false},
    {"vajicko-anim", 317, 27, 24, 24, 27, 13, true, Key_White, false},
    {"kralovna", 96, 33, 8, 32, 33, 3, true, clMedGray, false},
    {"vajicko", 24, 25, 24, 0, 0, 1, true, clYellow, false},
    {"studna", 32, 32, 24, 0, 0, 1, true, Key_White, false},
    {"ant_egg", 72, 24, 8, 24, 24, 3, true, clMedGray, false},
    {"ant_little", 48, 16, 8, 16, 16, 3, true, clMedGray, false},
}};
