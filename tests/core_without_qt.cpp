// The core alone, built and linked without Qt: velbor-sim's seeded run, drawn into the core's
// back buffer with the sprites carried in the core, printing the FNV-1a hash of its trace.
// world_core_without_qt.cpp compares both with velbor-sim's.
//
// usage: core_without_qt SEED TICKS [KEY=VALUE]... [--ppm PATH]
// --ppm writes the field at the last tick as a binary PPM.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "graphics/direct_draw_surface.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "world/colony.h"
#include "world/ini_file.h"
#include "world/random.h"
#include "world/run_owner.h"
#include "world/seeded_clock.h"
#include "world/settings_keys.h"
#include "world/trace_writer.h"
#include "world/velbor.h"

namespace {
int Refuse(const std::string& message) {
    std::fprintf(stderr, "core_without_qt: %s\n", message.c_str());
    return 2;
}

bool Parse_Count(std::string_view text, uint64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// The field's pixels as a binary PPM, written beside path and renamed onto it only once every
// byte is written and the file closed.
bool Write_Ppm(const TDirectDrawSurface& surface, const std::string& path) {
    const std::string temporary = path + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return false;
    const std::string header =
        "P6\n" + std::to_string(Field_Width) + " " + std::to_string(Field_Height) + "\n255\n";
    bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    std::vector<unsigned char> line(size_t(Field_Width) * 3);
    for (int y = 0; ok && y < Field_Height; ++y) {
        for (int x = 0; x < Field_Width; ++x) {
            const uint32_t pixel = surface.Pixel(x, y);
            line[size_t(x) * 3] = static_cast<unsigned char>(pixel >> 16);
            line[size_t(x) * 3 + 1] = static_cast<unsigned char>(pixel >> 8);
            line[size_t(x) * 3 + 2] = static_cast<unsigned char>(pixel);
        }
        ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    }
    ok = std::fclose(out) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}
} // namespace

int main(int argc, char** argv) {
    uint64_t seed = 0, ticks = 0;
    if (argc < 3 || !Parse_Count(argv[1], seed) || !Parse_Count(argv[2], ticks))
        return Refuse("usage: core_without_qt SEED TICKS [KEY=VALUE]... [--ppm PATH]");
    std::vector<std::pair<const TSetting_Key*, int32_t>> sets;
    std::string ppm;
    for (int i = 3; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--ppm" && i + 1 < argc) {
            ppm = argv[++i];
            continue;
        }
        const TSetting_Key* key = nullptr;
        int32_t value = 0;
        if (const TResult parsed = Parse_Setting(word, key, value); !parsed)
            return Refuse(parsed.Message());
        sets.emplace_back(key, value);
    }

    TDXImageList sprites;
    if (const TResult loaded = sprites.Load_Catalogue(); !loaded) {
        std::fprintf(stderr, "core_without_qt: %s\n", loaded.Message().c_str());
        return 1;
    }
    TDXDraw draw;
    draw.Set_Bounds(Field_Width, Field_Height);
    TAnt_Hill world;
    // As velbor-sim runs: a fresh world, the seeded clock, the generator at its start state, the
    // settings' defaults and then each KEY=VALUE.
    const TRun_Owner owner({&world, &draw, &sprites, {}, Seeded_Clock(seed)});
    Rand_Seed = 0;
    world.Load_Settings(TIniFile::FromText("", ""));
    for (const auto& [key, value] : sets)
        world.*key->Field = value;

    uint64_t hash = 0xCBF29CE484222325ull; // FNV-1a, 64 bits
    TTrace_Writer trace([&](std::string_view text) {
        for (const unsigned char c : text) {
            hash ^= c;
            hash *= 0x100000001B3ull;
        }
    });
    Start_Colony();
    trace.Write_Start();
    for (uint64_t t = 1; t <= ticks; ++t) {
        Tick_Colony();
        trace.Write_Tick(t);
    }
    if (!ppm.empty() && !Write_Ppm(draw.Surface, ppm)) {
        std::fprintf(stderr, "core_without_qt: cannot write %s\n", ppm.c_str());
        return 1;
    }
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
