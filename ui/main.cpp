// Velbor: an ant-hill simulation.
#include <QApplication>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <optional>

#include "host_qt/command_line.h"
#include "ui/program.h"
#include "ui/settings_location.h"
#include "ui/window_options.h"
#include "world/settings_keys.h"

namespace {
// Qt takes the user's locale for the whole process on Unix; what the program writes through
// the C library (numbers, system messages) stays the same in every locale.
void Keep_C_Locale() {
    std::setlocale(LC_ALL, "C");
}

// Help, version and mistakes are answered here, with no display needed. Returns the exit
// status when the program ends here.
std::optional<int> Answer(const TWindow_Options& options, const TResult& parsed) {
    if (!parsed) {
        std::fprintf(stderr, "velbor: %s\n", parsed.Message().c_str());
        return 2;
    }
    if (options.Help) {
        const std::string file =
            options.Ini_Path.empty() ? Settings_Location().File.toStdString() : options.Ini_Path;
        std::fputs(Window_Help(file).c_str(), stdout);
    } else if (options.Version) {
        std::printf("%s\n%s\n", Version_Text, Arithmetic_Text);
    } else if (options.List_Keys) {
        std::fputs(Setting_Key_Lines().c_str(), stdout);
    } else {
        return std::nullopt;
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("Velbor"));
    TWindow_Options options;
    TResult parsed;
    {
        QCoreApplication core(argc, argv);
        Keep_C_Locale();
        const QStringList args = Program_Arguments(argc, argv);
        parsed = Parse_Window_Options(args, options);
        // Qt's own options (-platform, -style, ...) have one dash; the application object
        // takes them, so such a command line is read again after it.
        const bool qt_options = std::any_of(args.begin(), args.end(), [](const QString& a) {
            return a.startsWith(QLatin1Char('-')) && !a.startsWith(QLatin1String("--"));
        });
        if (parsed || !qt_options || !options.Unknown_Options)
            if (const std::optional<int> status = Answer(options, parsed)) return *status;
    }
    QApplication app(argc, argv);
    Keep_C_Locale();
    if (!parsed) {
        options = {};
        // The application object took its own options out of argv.
        parsed = Parse_Window_Options(Program_Arguments(argc, argv), options);
        if (const std::optional<int> status = Answer(options, parsed)) return *status;
    }
    if (!options.Ini_Path.empty()) return Run_Program(options.Ini_Path, options);
    const TSettings_Location location = Settings_Location();
    return Run_Program(location.File.toStdString(), options, location.In_Config_Folder);
}
