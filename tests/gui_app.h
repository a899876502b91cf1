#pragma once
// Drawing text needs a GUI application; it never needs a display.
#include <QGuiApplication>
#include <cstdlib>

inline void Ensure_Gui_App() {
    if (QCoreApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "velbor_core_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}
