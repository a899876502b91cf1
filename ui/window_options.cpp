/*
 * Turns the command line into a TWindow_Options and writes the help text, both from one option
 * list, so the help names just what the parser accepts. Program_Arguments supplies the words
 * without the program's name, and Parse_Window_Options checks them in steps, returning at the
 * first mistake. Fields filled before a mistake stay filled, so a second reading needs a fresh
 * TWindow_Options.
 */
#include "ui/window_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "host_qt/command_line.h"
#include "ui/speeds.h"
#include "world/ini_file.h"
#include "world/settings_keys.h"

namespace {
// "very-slow, slow, normal, fast or very-fast".
std::string Speed_Option_Names() {
    std::string names;
    // The separator goes before each name: none at i = 0, a comma in the middle, and " or " at i =
    // 4, where i + 1 is no longer below the count of 5.
    for (int i = 0; i < Speed_Count; ++i)
        names += std::string(i == 0 ? "" : i + 1 < Speed_Count ? ", " : " or ") + Speeds[i].Option;
    return names;
}

QList<QCommandLineOption> Window_Option_List() {
    const auto with = Value_Option;
    const auto flag = Flag_Option;
    const std::string speed_text =
        Speed_Option_Names() + " (default " + Speeds[Normal_Speed].Option + ")";
    return {
        with("seed", "S", "the first run is velbor-sim's run with seed S"),
        with("ini", "FILE", "settings file read at start and written at exit"),
        with("set", "KEY=VALUE",
             "a setting for this session; saved only from Settings (repeatable)"),
        flag({"start"}, "starts a run once the window is shown, as Simulation > Start does"),
        with("speed", "SPEED", speed_text.c_str()),
        flag({"list-keys"}, "prints the settings keys, one a line"),
        flag({"h", "help"}, "prints this help"),
        flag({"version"}, "prints the version"),
    };
}

// A command line refused with the line that says why.
TResult Refused(std::string why) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(why));
}

} // namespace

TResult Parse_Window_Options(const QStringList& args, TWindow_Options& out) {
    QCommandLineParser parser;
    // Reads -platform as one option name, not as a run of single letters, so it is reported whole
    // as unknown.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(Window_Option_List());
    // The parser skips the first word as the program's name, and args comes without one, so a name
    // is put in front.
    if (!parser.parse(QStringList{QStringLiteral("velbor")} + args)) {
        // Tells the caller that the failure may come from Qt's own options, which are worth a
        // second reading once the application object has removed them. A missing value leaves this
        // false.
        out.Unknown_Options = !parser.unknownOptionNames().isEmpty();
        // Joins the error text into one line, as the caller prints it after a prefix.
        return Refused(parser.errorText().simplified().toStdString());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Refused("unexpected argument '" +
                       parser.positionalArguments().first().toStdString() + "'");
    }
    // An option's value is never another option: "--ini --start" is a mistake.
    for (const char* name : {"seed", "ini", "set", "speed"})
        for (const QString& v : parser.values(QString::fromLatin1(name)))
            if (v.startsWith(QLatin1String("--")))
                return Refused(std::string("option --") + name + " needs a value, not the option " +
                               v.toStdString());
    // The flags are stored before the values below are checked, yet a bad value still wins: --help
    // --speed x returns a failure, and the caller looks at that first.
    out.Help = parser.isSet(QStringLiteral("help"));
    out.Version = parser.isSet(QStringLiteral("version"));
    out.List_Keys = parser.isSet(QStringLiteral("list-keys"));
    out.Start = parser.isSet(QStringLiteral("start"));
    if (parser.isSet(QStringLiteral("seed"))) {
        const std::string text = parser.value(QStringLiteral("seed")).toStdString();
        uint64_t seed = 0;
        if (!Parse_Unsigned(text, seed))
            return Refused("option --seed takes a whole number from 0 to 18446744073709551615, "
                           "not '" +
                           text + "'");
        // Seed is an optional, so --seed 0 counts as a seed given.
        out.Seed = seed;
    }
    if (parser.isSet(QStringLiteral("ini"))) {
        out.Ini_Path = Argument_Bytes(parser.value(QStringLiteral("ini")));
        // An empty Ini_Path means that --ini was not given, so an empty value cannot be let
        // through.
        if (out.Ini_Path.empty()) return Refused("option --ini needs a non-empty path");
    }
    // Kept in the order given, repeats included; they are applied in that order, so the last value
    // for a key holds. k is read only after Parse_Setting has succeeded.
    for (const QString& item : parser.values(QStringLiteral("set"))) {
        const TSetting_Key* k = nullptr;
        int32_t v = 0;
        if (const TResult parsed = Parse_Setting(item.toStdString(), k, v); !parsed) return parsed;
        out.Sets.emplace_back(k->Key, v);
    }
    if (parser.isSet(QStringLiteral("speed"))) {
        const QString name = parser.value(QStringLiteral("speed"));
        out.Speed = -1;
        // Matches the exact spelling: "fast" gives 3, while "Fast" leaves -1 and is refused.
        for (int i = 0; i < Speed_Count; ++i)
            if (name == QLatin1String(Speeds[i].Option)) out.Speed = i;
        if (out.Speed < 0)
            return Refused("option --speed takes " + Speed_Option_Names() + ", not '" +
                           name.toStdString() + "'");
    }
    return {};
}

std::string Window_Help(const std::string& settings_file) {
    const QString usage =
        QStringLiteral("usage: velbor [--seed S] [--ini FILE] [--set KEY=VALUE]... [--start] "
                       "[--speed SPEED]\n\nSettings file: %1")
            .arg(QString::fromStdString(settings_file));
    return Command_Line_Help(usage, Window_Option_List()).toStdString();
}

// On Windows the words come from Qt, so an application object must exist first. Elsewhere argv is
// read directly, and a call made after QApplication has taken its options out sees only what
// remains.
QStringList Program_Arguments(int argc, char** argv) {
#ifdef _WIN32
    static_cast<void>(argc);
    static_cast<void>(argv);
    return QCoreApplication::arguments().mid(1);
#else
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << Argument_Text(argv[i]);
    return args;
#endif
}
