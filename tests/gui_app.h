#pragma once
// Drawing text needs a GUI application; it never needs a display.
#include "host_qt/offscreen_app.h"

inline void Ensure_Gui_App() {
    Offscreen_Gui_App("velbor_tests");
}
