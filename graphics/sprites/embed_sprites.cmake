# Writes OUTPUT, a C++ source holding the bytes of each sprite picture of FILES (paths joined
# by "|"), named as its file without .bmp, for graphics/sprite_files.h. Runs at build time with
# CMake alone, so that a cross build needs no program built for the build machine.
string(REPLACE "|" ";" files "${FILES}")
set(arrays "")
set(table "")
set(index 0)
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME_WE)
  file(READ ${file} hex HEX)
  if(hex STREQUAL "")
    message(FATAL_ERROR "sprite picture ${file} is empty")
  endif()
  # Sixteen bytes a line.
  string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const uint8_t File_${index}[] = {\n${bytes}\n};\n")
  string(APPEND table "    {\"${name}\", File_${index}, sizeof File_${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT} "// Made at build time by graphics/sprites/embed_sprites.cmake; not edited.
#include \"graphics/sprite_files.h\"

namespace {
${arrays}
const TSprite_File Files[] = {
${table}};
} // namespace

std::span<const TSprite_File> Sprite_Files() {
    return Files;
}
")
