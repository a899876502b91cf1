// The web page's host of the core: a small C API over one seeded run, for web/app.js and the tests
// that run the module under Node. Every run is velbor-sim's: a fresh world, the seeded clock, the
// generator at its start state, the settings' defaults and then the values set. The page keeps
// time (the frame timer's rule) and puts the frame on a canvas; the core draws it.
#include <emscripten/emscripten.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ants/tolvek.h"
#include "graphics/direct_draw_surface.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "graphics/text_hook.h"
#include "world/colony.h"
#include "world/ini_file.h"
#include "world/random.h"
#include "world/run_owner.h"
#include "world/seeded_clock.h"
#include "world/settings_keys.h"
#include "world/trace_writer.h"
#include "world/velbor.h"

#ifndef VELBOR_SOFTWARE_EXTENDED
#error "WebAssembly's long double is not the x87 type: the core must use the software one"
#endif

namespace {
// The page's text: Module.velborText draws it on a canvas and writes the pixels back (app.js);
// without it (under Node) no text is drawn. The answer is the rectangle written on.
// clang-format off
EM_JS(int, Page_Text, (uint32_t* pixels, int width, int height, int stride, int x, int y,
                       const char* text, int length, uint32_t background, int* rect), {
    if (!Module.velborText) return 0;
    return Module.velborText(pixels, width, height, stride, x, y, UTF8ToString(text, length),
                             background, rect);
});
// clang-format on

TPixel_Rect Canvas_Text(const TText_Target& target, int x, int y, std::string_view text,
                        uint32_t background) {
    int rect[4] = {};
    if (!Page_Text(target.Pixels, target.Width, target.Height, target.Stride, x, y, text.data(),
                   static_cast<int>(text.size()), background, rect))
        return {};
    return {rect[0], rect[1], rect[2], rect[3]};
}

struct TWeb_Host {
    TDXImageList Sprites;
    TDXDraw Draw;
    // The values set for the next Start, in the settings file's order.
    std::vector<int32_t> Settings;
    bool Scanning = true;
    // The run; the owner goes before the world it installed.
    std::unique_ptr<TAnt_Hill> World;
    std::unique_ptr<TRun_Owner> Owner;
    uint64_t Ticks = 0;
    bool Tracing = false;
    uint64_t Hash = 0;
    std::unique_ptr<TTrace_Writer> Trace;
    // The frame as a canvas's bytes (red, green, blue, alpha), and the box changed at the last
    // flip.
    std::vector<uint32_t> Rgba;
    int Box[4] = {};
    std::string Text; // answers handed out as C strings
};

TWeb_Host* Host = nullptr;

// The tiles the flip says changed, from the buffer's 0xffRRGGBB to the canvas's byte order.
void Copy_Changed() {
    TDirectDrawSurface& s = Host->Draw.Surface;
    int x0 = s.Width(), y0 = s.Height(), x1 = 0, y1 = 0;
    s.Changed().For_Each_Run([&](const TPixel_Rect& r) {
        for (int y = r.y; y < r.y + r.Height; ++y) {
            const uint32_t* from = s.Scan_Line(y) + r.x;
            uint32_t* to = Host->Rgba.data() + size_t(y) * size_t(s.Width()) + size_t(r.x);
            for (int i = 0; i < r.Width; ++i) {
                const uint32_t p = from[i];
                to[i] = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            }
        }
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.Width);
        y1 = std::max(y1, r.y + r.Height);
    });
    Host->Box[0] = x0;
    Host->Box[1] = y0;
    Host->Box[2] = x1 > x0 ? x1 - x0 : 0;
    Host->Box[3] = y1 > y0 ? y1 - y0 : 0;
}

const TSetting_Key* Key(int i) {
    const auto keys = Setting_Keys();
    return i >= 0 && size_t(i) < keys.size() ? &keys[size_t(i)] : nullptr;
}

const char* Answer(std::string text) {
    Host->Text = std::move(text);
    return Host->Text.c_str();
}
} // namespace

extern "C" {

// Loads the sprites and puts in the hooks; 0 on success, 1 with vb_error's line otherwise.
EMSCRIPTEN_KEEPALIVE int vb_init() {
    if (Host) return 0;
    Host = new TWeb_Host;
    if (const TResult loaded = Host->Sprites.Load_Catalogue(); !loaded) {
        Answer(loaded.Message());
        return 1;
    }
    Host->Draw.Set_Bounds(Field_Width, Field_Height);
    Host->Draw.On_Flip = Copy_Changed;
    Host->Rgba.assign(size_t(Field_Width) * size_t(Field_Height), 0xff000000u);
    Set_Text_Hook(&Canvas_Text);
    for (const TSetting_Key& k : Setting_Keys())
        Host->Settings.push_back(k.Default);
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* vb_error() {
    return Host ? Host->Text.c_str() : "";
}

EMSCRIPTEN_KEEPALIVE int vb_setting_count() {
    return static_cast<int>(Setting_Keys().size());
}

// What the page shows of setting i: 0 key, 1 the dialog's label.
EMSCRIPTEN_KEEPALIVE const char* vb_setting_text(int i, int what) {
    const TSetting_Key* k = Key(i);
    if (!k) return "";
    return what == 0 ? k->Key : k->Label;
}

// Setting i's numbers: 0 the dialog's minimum, 1 its maximum, 2 its step, 3 the default, 4 the
// dialog's row, 5 the value set for the next Start.
EMSCRIPTEN_KEEPALIVE int vb_setting_number(int i, int what) {
    const TSetting_Key* k = Key(i);
    if (!k) return 0;
    switch (what) {
    case 0:
        return k->Min;
    case 1:
        return k->Max;
    case 2:
        return k->Step;
    case 3:
        return k->Default;
    case 4:
        return k->Row;
    default:
        return Host->Settings[size_t(i)];
    }
}

// Sets setting i for the next Start; the page lets through only the dialog's range.
EMSCRIPTEN_KEEPALIVE void vb_set_setting(int i, int value) {
    if (Key(i)) Host->Settings[size_t(i)] = value;
}

// "KEY=VALUE" as velbor-sim's --set reads it; 0 when set, 2 with vb_error's line when refused.
EMSCRIPTEN_KEEPALIVE int vb_set_text(const char* text) {
    const TSetting_Key* key = nullptr;
    int32_t value = 0;
    if (const TResult parsed = Parse_Setting(text, key, value); !parsed) {
        Answer(parsed.Message());
        return 2;
    }
    for (int i = 0; i < vb_setting_count(); ++i)
        if (Key(i) == key) Host->Settings[size_t(i)] = value;
    return 0;
}

// Starts a new seeded run (seed in decimal, 0 to 2^64 - 1) with the settings set, its trace
// hashed when tracing is non-zero; 0 on success, 2 with vb_error's line when the seed is refused.
EMSCRIPTEN_KEEPALIVE int vb_start(const char* seed_text, int tracing) {
    const std::string_view text = seed_text;
    uint64_t seed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        Answer("the seed must be a whole number from 0 to 18446744073709551615");
        return 2;
    }
    Host->Trace.reset();
    Host->Owner.reset();
    Host->World = std::make_unique<TAnt_Hill>();
    Host->Draw.Set_Bounds(Field_Width, Field_Height);
    TUi_Hooks hooks;
    hooks.Wood_Scanning = [] { return Host->Scanning; };
    Host->Owner = std::make_unique<TRun_Owner>(TRun_Owner::TParts{
        Host->World.get(), &Host->Draw, &Host->Sprites, hooks, Seeded_Clock(seed)});
    Rand_Seed = 0;
    Host->World->Load_Settings(TIniFile::FromText("", ""));
    for (int i = 0; i < vb_setting_count(); ++i)
        Host->World.get()->*Key(i)->Field = Host->Settings[size_t(i)];
    Host->Ticks = 0;
    Host->Tracing = tracing != 0;
    Host->Hash = 0xCBF29CE484222325ull; // FNV-1a, 64 bits
    Start_Colony();
    if (Host->Tracing) {
        Host->Trace = std::make_unique<TTrace_Writer>([](std::string_view piece) {
            uint64_t h = Host->Hash;
            for (const unsigned char c : piece) {
                h ^= c;
                h *= 0x100000001B3ull;
            }
            Host->Hash = h;
        });
        Host->Trace->Write_Start();
    }
    return 0;
}

// Runs count ticks, the last of them drawn when drawn is non-zero and the others not, as
// velbor-sim --png does; answers the ticks done. Before a Start nothing happens.
EMSCRIPTEN_KEEPALIVE int vb_tick(int count, int drawn) {
    if (!Host || !Host->Owner) return 0;
    for (int i = 0; i < count; ++i) {
        Tick_Colony(drawn && i == count - 1);
        ++Host->Ticks;
        if (Host->Trace) Host->Trace->Write_Tick(Host->Ticks);
    }
    return count;
}

EMSCRIPTEN_KEEPALIVE double vb_ticks() {
    return Host ? double(Host->Ticks) : 0;
}

// The FNV-1a hash of the run's trace so far, as velbor-sim --trace's file would hash; empty
// without tracing.
EMSCRIPTEN_KEEPALIVE const char* vb_trace_hash() {
    if (!Host || !Host->Trace) return "";
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Host->Hash));
    return Answer(text);
}

// The frame's bytes for a canvas, Field_Width x Field_Height, and the box the last flip changed
// (x, y, width, height).
EMSCRIPTEN_KEEPALIVE const uint32_t* vb_rgba() {
    return Host->Rgba.data();
}
EMSCRIPTEN_KEEPALIVE const int* vb_changed_box() {
    return Host->Box;
}
EMSCRIPTEN_KEEPALIVE int vb_width() {
    return Field_Width;
}
EMSCRIPTEN_KEEPALIVE int vb_height() {
    return Field_Height;
}

// The tick's figures as velbor-sim --csv writes them, after the tick column: 0 living ants,
// 1 ants in the array, 2 hill woods, 3 hill size, 4 woods carried, 5 woods lying, 6 eggs lying,
// 7 eggs carried. Before a Start, 0.
EMSCRIPTEN_KEEPALIVE int vb_figure(int what) {
    if (!Host || !Host->Owner) return 0;
    const TAnt_Hill& w = *Host->World;
    switch (what) {
    case 0:
        return w.Live_Ants;
    case 1:
        return w.Ant_Count;
    case 2:
        return w.Hill_Wood_Count;
    case 3:
        return w.Cur_Hill_Size;
    case 4:
        return w.Carried_Woods;
    case 5:
        return w.Free_Woods;
    default: {
        int n = 0;
        for (const TItem& e : w.Field_Eggs)
            n += e.State == (what == 6 ? state_lying : state_carried);
        return n;
    }
    }
}

EMSCRIPTEN_KEEPALIVE void vb_set_scanning(int on) {
    Host->Scanning = on != 0;
}

// A mouse command at field pixel (x, y), as the window's: button 0 the left, 2 the right; mode
// 0 Stop Ant, 1 Control Ant, 2 Monitor Ant. Before a Start nothing happens.
EMSCRIPTEN_KEEPALIVE void vb_mouse(int button, int mode, int x, int y) {
    if (!Host || !Host->Owner) return;
    if (button == 0) {
        if (mode == 0) Hill->Toggle_Stop(x, y);
        if (mode == 1) Hill->Select_Control(x, y);
        if (mode == 2) Hill->Select_Monitor(x, y);
    } else if (button == 2) {
        if (mode == 1) Hill->Send_Selected(x, y);
    }
}

// Worker i for the tests and the curious: 0 x, 1 y (rounded), 2 mode, 3 life; -1 past the end.
EMSCRIPTEN_KEEPALIVE int vb_ant(int i, int what) {
    if (!Host || !Host->Owner || i < 0 || size_t(i) >= Array_Ants.size() || !Array_Ants[size_t(i)])
        return -1;
    const TTolvek& a = *Array_Ants[size_t(i)];
    switch (what) {
    case 0:
        return Round_Int(a.Pos_x);
    case 1:
        return Round_Int(a.Pos_y);
    case 2:
        return a.Mode;
    default:
        return a.Life;
    }
}

// The selected worker's index; -1 when none.
EMSCRIPTEN_KEEPALIVE int vb_selected() {
    return Host && Host->Owner ? Hill->Selected_Ant : -1;
}

EMSCRIPTEN_KEEPALIVE const char* vb_version() {
    return VELBOR_VERSION;
}
}
