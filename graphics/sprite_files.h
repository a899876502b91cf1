#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// One sprite picture's file, carried in the program.
struct TSprite_File {
    const char* Name; // the file's name without .bmp
    const uint8_t* Bytes;
    size_t Size;
};

// The files of graphics/sprites/*.bmp, put into a C++ source at build time by
// graphics/sprites/embed_sprites.cmake: the core reads no file and no resource for them.
std::span<const TSprite_File> Sprite_Files();
