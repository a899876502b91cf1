#include "host_qt/offscreen_app.h"

#include <QByteArray>
#include <QGuiApplication>
#include <clocale>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host_qt/qt_text.h"

namespace {
// What Qt reads while it starts that would change how text is drawn: the platform, and the
// scale and dots per inch of its screens. Each is set aside while the application starts.
constexpr const char* Environment_Set_Aside[] = {
    "QT_QPA_PLATFORM",      "QT_SCALE_FACTOR",           "QT_SCREEN_SCALE_FACTORS",
    "QT_FONT_DPI",          "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY",
    "QT_USE_PHYSICAL_DPI",  "QT_QPA_PLATFORMTHEME",      "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_DEVICE_PIXEL_RATIO"};

// The environment as it was, put back when this goes.
class TEnvironment_Aside {
  public:
    TEnvironment_Aside() {
        for (const char* name : Environment_Set_Aside) {
            if (qEnvironmentVariableIsSet(name)) Saved.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ~TEnvironment_Aside() {
        qunsetenv("QT_QPA_PLATFORM");
        for (const auto& [name, value] : Saved)
            qputenv(name, value);
    }
    TEnvironment_Aside(const TEnvironment_Aside&) = delete;
    TEnvironment_Aside& operator=(const TEnvironment_Aside&) = delete;

  private:
    std::vector<std::pair<const char*, QByteArray>> Saved;
};
} // namespace

QGuiApplication& Offscreen_Gui_App(const char* program_name) {
    // Text in the back buffer is drawn with the application's fonts.
    Install_Qt_Text();
    if (auto* running = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return *running;
    // Qt keeps argc and argv for the application's lifetime.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(program_name), nullptr};
    // Qt takes the user's locale for the whole process on Unix; numbers written with the C
    // library would then get a decimal comma, and messages another language. The locale the
    // process had is put back.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    static QGuiApplication* app = [] {
        const TEnvironment_Aside aside;
        // Kept to the end of the process, as nothing ends it earlier.
        return new QGuiApplication(argc, argv);
    }();
    std::setlocale(LC_ALL, locale.c_str());
    return *app;
}
