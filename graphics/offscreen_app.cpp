#include "graphics/offscreen_app.h"

#include <QGuiApplication>

QGuiApplication& Offscreen_Gui_App(const char* program_name) {
    if (auto* running = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return *running;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps argc and argv for the application's lifetime.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(program_name), nullptr};
    // Kept to the end of the process, as nothing ends it earlier.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}
