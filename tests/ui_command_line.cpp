// The command lines of both programs, where the window program keeps its settings, its
// session settings and a seeded window run against the headless runner's.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "host_qt/command_line.h"
#include "sim/platform/output_file.h"
#include "tests/child_program.h"
#include "tests/privileges.h"
#include "ui/fanim.h"
#include "ui/program.h"
#include "ui/settings.h"
#include "ui/spin_edit.h"
#include "world/trace_writer.h"
#include "world/velbor.h"

namespace {

struct TOutcome {
    int Status = -1;
    QByteArray Out, Err;
};

TOutcome Run(const QString& program, const QStringList& args,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    TOutcome o;
    if (!p.waitForFinished(60000)) return o;
    o.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.Out = p.readAllStandardOutput();
    o.Err = p.readAllStandardError();
    return o;
}

const std::string Default_File = "[Options]\nnum_tolvek=30\nnum_vetvicek=70\nnum_vet_v_velbor=50\n"
                                 "num_eggs=5\nroz_velbor=100\npositon_ant_hill_x=400\n"
                                 "positon_ant_hill_y=320\n";
} // namespace

class Command_Line_Test : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    // The program copied into a folder of its own, with or without the portable INI_Files.
    QString Install_Program(const QString& folder, bool portable) {
        QDir(Dir.path()).mkpath(folder);
        const QString program = Dir.filePath(folder + QStringLiteral("/velbor"));
        if (!QFile::copy(QStringLiteral(VELBOR_PATH), program)) return {};
        if (portable) QDir(Dir.path()).mkpath(folder + QStringLiteral("/INI_Files"));
        return program;
    }

    // Starts the program and ends it with SIGTERM, as a user's Exit. Returns the exit status.
    static int Run_And_End(QProcess& velbor, const QString& program) {
        velbor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        velbor.start(program, {});
        if (!velbor.waitForStarted()) return -1;
        // Until exec the child still has this test's handlers: wait for the program itself.
        const QString exe = QStringLiteral("/proc/%1/exe").arg(velbor.processId());
        const QString target = QFileInfo(program).canonicalFilePath();
        if (!QTest::qWaitFor(
                [&] {
                    return QFileInfo(exe).canonicalFilePath() == target &&
                           Catches(velbor.processId(), SIGTERM);
                },
                20000))
            return -1;
        // One signal ends the session, a failed save with a line and no box. A signal that came
        // after the program let go of its handlers would kill it, so another goes only to a
        // program that is still running a second later.
        for (int i = 0; i < 30 && velbor.state() != QProcess::NotRunning; ++i) {
            ::kill(pid_t(velbor.processId()), SIGTERM);
            velbor.waitForFinished(1000);
        }
        return velbor.exitStatus() == QProcess::NormalExit ? velbor.exitCode() : -1;
    }

  private slots:
    void initTestCase() { QVERIFY(Dir.isValid()); }

    void version_and_help_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("options");
        const QString window = QStringLiteral(VELBOR_PATH), sim = QStringLiteral(VELBOR_SIM_PATH);
        QTest::newRow("velbor") << window
                                << QStringList{"--seed",  "--ini",       "--set",  "--start",
                                               "--speed", "--list-keys", "--help", "--version"};
        QTest::newRow("velbor-sim")
            << sim
            << QStringList{"--ticks",        "--seed",    "--ini",         "--set",
                           "--trace",        "--no-draw", "--csv",         "--png",
                           "--plot",         "--runs",    "--summary",     "--check-invariants",
                           "--check-every",  "--vary",    "--repetitions", "--until",
                           "--every",        "--jobs",    "--table",       "--stats",
                           "--resume",       "--shard",   "--merge",       "--list-keys",
                           "--list-metrics", "--help",    "--version"};
    }

    void version_and_help() {
        QFETCH(QString, program);
        QFETCH(QStringList, options);
        const TOutcome version = Run(program, {QStringLiteral("--version")});
        QCOMPARE(version.Status, 0);
        QCOMPARE(version.Out, QByteArray("Velbor 2.0\n") + Arithmetic_Text + "\n");
        QCOMPARE(version.Err, QByteArray());

        const TOutcome help = Run(program, {QStringLiteral("--help")});
        QCOMPARE(help.Status, 0);
        const QStringList lines = QString::fromUtf8(help.Out).split(QLatin1Char('\n'));
        // Each option has one line: its names, its value and a description after them.
        for (const QString& option : options) {
            int found = 0;
            const QRegularExpression named(QStringLiteral("^  (-\\w, )?") +
                                           QRegularExpression::escape(option) +
                                           QStringLiteral("( \\S+)?  +\\S.*$"));
            for (const QString& line : lines)
                found += named.match(line).hasMatch();
            QVERIFY2(found == 1, qPrintable(option));
        }
    }

    // Both programs take the same settings keys; completion asks either for them.
    void list_keys_alike() {
        const TOutcome window = Run(QStringLiteral(VELBOR_PATH), {QStringLiteral("--list-keys")});
        const TOutcome sim = Run(QStringLiteral(VELBOR_SIM_PATH), {QStringLiteral("--list-keys")});
        QCOMPARE(window.Status, 0);
        QCOMPARE(sim.Status, 0);
        QCOMPARE(window.Err, QByteArray());
        QVERIFY(window.Out.endsWith('\n'));
        QCOMPARE(window.Out, sim.Out);
    }

    void refused_window_command_lines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown") << QStringList{"--frobnicate"};
        QTest::newRow("stray_word") << QStringList{"100"};
        QTest::newRow("seed_missing") << QStringList{"--seed"};
        QTest::newRow("seed_negative") << QStringList{"--seed", "-1"};
        QTest::newRow("seed_past_64_bits") << QStringList{"--seed", "18446744073709551616"};
        QTest::newRow("ini_is_an_option") << QStringList{"--ini", "--start"};
        QTest::newRow("ini_empty") << QStringList{"--ini", ""};
        QTest::newRow("set_unknown_key") << QStringList{"--set", "hill=3"};
        QTest::newRow("set_no_equals") << QStringList{"--set", "num_tolvek"};
        QTest::newRow("set_bad_value") << QStringList{"--set", "num_tolvek=many"};
        QTest::newRow("speed_unknown") << QStringList{"--speed", "warp"};
    }

    void refused_window_command_lines() {
        QFETCH(QStringList, args);
        const TOutcome o = Run(QStringLiteral(VELBOR_PATH), args);
        QCOMPARE(o.Status, 2);
        QCOMPARE(o.Err.count('\n'), 1);
        QVERIFY2(o.Err.startsWith("velbor: "), o.Err.constData());
        QCOMPARE(o.Out, QByteArray());
    }

    // Beside the executable when INI_Files is there, else the user's configuration folder,
    // made on the first save. --help names the file.
    void settings_location_data() {
        QTest::addColumn<bool>("portable");
        QTest::newRow("portable_folder_present") << true;
        QTest::newRow("portable_folder_absent") << false;
    }

    void settings_location() {
        QFETCH(bool, portable);
        const QString folder = portable ? QStringLiteral("portable") : QStringLiteral("installed");
        const QString program = Install_Program(folder, portable);
        QVERIFY(!program.isEmpty());
        const QString config = Dir.filePath(folder + QStringLiteral("-config"));
        const QString expected =
            portable ? Dir.filePath(folder + QStringLiteral("/INI_Files/option.ini"))
                     : config + QStringLiteral("/Velbor/INI_Files/option.ini");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);

        const TOutcome help = Run(program, {QStringLiteral("--help")}, env);
        QCOMPARE(help.Status, 0);
        QVERIFY2(help.Out.contains(("Settings file: " + expected + "\n").toUtf8()),
                 help.Out.constData());

        QProcess velbor;
        velbor.setProcessEnvironment(env);
        QCOMPARE(Run_And_End(velbor, program), 0);
        QCOMPARE(Read(expected), Default_File);
        QCOMPARE(QFileInfo::exists(config), !portable);
        QCOMPARE(QFileInfo::exists(Dir.filePath(folder + QStringLiteral("/INI_Files"))), portable);
    }

    // A configuration folder the user cannot write: the usual box, exit 1, nothing made.
    // Permission bits mean nothing to root, so the program runs without privileges.
    void settings_location_unwritable() {
        const QString program = Install_Program(QStringLiteral("locked"), false);
        QVERIFY(!program.isEmpty());
        const QString config = Dir.filePath(QStringLiteral("locked-config"));
        QVERIFY(QDir().mkpath(config));
        QVERIFY(QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
        QProcess velbor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        velbor.setProcessEnvironment(env);
        velbor.setChildProcessModifier([] {
            if (!Drop_Privileges()) ::_exit(99);
        });
        QCOMPARE(Run_And_End(velbor, program), 1);
        QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // A settings file named by bytes that are not UTF-8 is the file read and saved; the file
    // named by its UTF-8 look-alike (U+FFFD for each stray byte) is left alone. QProcess would
    // pass the name as text, so the program is started by hand.
    void settings_file_named_by_bytes() {
        const std::string dir = QFile::encodeName(Dir.path()).toStdString();
        const std::string mine = dir + "/\xE9t\xE9.ini",
                          alike = dir + "/\xEF\xBF\xBDt\xEF\xBF\xBD.ini";
        std::ofstream(mine) << "[Options]\nnum_tolvek=7\n";
        std::ofstream(alike) << "keep\n";
        // Qt removes a folder by names it decodes, which miss these two.
        struct Removed {
            const std::string& A;
            const std::string& B;
            ~Removed() {
                ::unlink(A.c_str());
                ::unlink(B.c_str());
            }
        } removed{mine, alike};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(VELBOR_PATH, "velbor", "--ini", mine.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        QVERIFY(pid > 0);
        // Until exec the child still has this test's handlers: wait for the program itself.
        const QString exe = QStringLiteral("/proc/%1/exe").arg(pid);
        const QString target = QFileInfo(QStringLiteral(VELBOR_PATH)).canonicalFilePath();
        QVERIFY(QTest::qWaitFor(
            [&] { return QFileInfo(exe).canonicalFilePath() == target && Catches(pid, SIGTERM); },
            20000));
        ::kill(pid, SIGTERM);
        int status = 0;
        QVERIFY(QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20000));
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        std::string expected = Default_File;
        expected.replace(expected.find("num_tolvek=30"), 13, "num_tolvek=7");
        std::ifstream in(mine, std::ios::binary);
        QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), expected);
        std::ifstream other(alike, std::ios::binary);
        QCOMPARE(std::string(std::istreambuf_iterator<char>(other), {}), std::string("keep\n"));
    }

    // UTF-16 without a byte-order mark is read, and saved in the same form: never with 8-bit
    // text after it.
    void settings_file_in_utf16_without_a_mark_data() {
        QTest::addColumn<bool>("big_endian");
        QTest::newRow("little_endian") << false;
        QTest::newRow("big_endian") << true;
    }

    void settings_file_in_utf16_without_a_mark() {
        QFETCH(bool, big_endian);
        auto utf16 = [&](const std::string& ascii) {
            std::string out;
            for (char ch : ascii) {
                out += big_endian ? '\0' : ch;
                out += big_endian ? ch : '\0';
            }
            return out;
        };
        const QString ini = Dir.filePath(QStringLiteral("bare.ini"));
        std::ofstream(ini.toStdString(), std::ios::binary | std::ios::trunc)
            << utf16("[Options]\nnum_tolvek=7\n");
        int session = 0;
        QTimer::singleShot(50, [&] {
            session = Hill->Num_Ants;
            VelborForm->Exit1->trigger();
        });
        QCOMPARE(Run_Program(ini.toStdString(), {}), 0);
        QCOMPARE(session, 7);
        std::string expected = Default_File;
        expected.replace(expected.find("num_tolvek=30"), 13, "num_tolvek=7");
        QVERIFY(Read(ini) == utf16(expected));
    }

    // --set holds for the session and the Settings dialog shows it; the file gets it only when
    // the user saves the dialog.
    void session_settings_data() {
        QTest::addColumn<bool>("save_dialog");
        QTest::addColumn<int>("in_file");
        QTest::newRow("not_saved") << false << 30;
        QTest::newRow("saved_in_settings") << true << 12;
    }

    void session_settings() {
        QFETCH(bool, save_dialog);
        QFETCH(int, in_file);
        const QString ini = Dir.filePath(QStringLiteral("session.ini"));
        QFile::remove(ini);
        TWindow_Options options;
        options.Sets = {{"num_tolvek", 40}, {"num_tolvek", 12}};
        int session = 0, shown = 0;
        QTimer::singleShot(50, [&] {
            session = Hill->Num_Ants;
            VelborForm->Settings1->trigger();
            shown = SettingForm->Ants->Value();
            if (save_dialog) SettingForm->Button1->click();
            VelborForm->Exit1->trigger();
        });
        QCOMPARE(Run_Program(ini.toStdString(), options), 0);
        QCOMPARE(session, 12);
        QCOMPARE(shown, 12);
        const std::string file = Read(ini);
        QVERIFY2(file.find("num_tolvek=" + std::to_string(in_file) + "\n") != std::string::npos,
                 file.c_str());
    }

    // With --seed the window's first run is velbor-sim's run with that seed, tick for tick.
    void seeded_window_run_is_the_runners_run() {
        const uint64_t seed = 42, ticks = 150;
        const QString ini = Dir.filePath(QStringLiteral("seeded.ini"));
        const QString window_trace = Dir.filePath(QStringLiteral("window.txt"));
        QFile::remove(ini);
        TWindow_Options options;
        options.Seed = seed;
        options.Start = true;
        options.Speed = 4;
        uint64_t tick = 0;
        std::string error;
        QTimer::singleShot(0, [&] {
            auto tick_once = VelborForm->DXTimer1.OnTimer;
            VelborForm->DXTimer1.OnTimer = [&, tick_once](TDXTimer* timer, int lag) {
                tick_once(timer, lag);
                if (++tick != ticks) return;
                TOutput_File out;
                TResult written = out.Open(window_trace.toStdString());
                if (written) {
                    TTrace_Writer([&](std::string_view text) {
                        out.Write(text);
                    }).Write_Tick(ticks);
                    written = out.Commit();
                }
                error = written.Message();
                VelborForm->Exit1->trigger();
            };
        });
        QCOMPARE(Run_Program(ini.toStdString(), options), 0);
        QCOMPARE(tick, ticks);
        QVERIFY2(error.empty(), error.c_str());

        const QString sim_trace = Dir.filePath(QStringLiteral("sim.txt"));
        const TOutcome sim = Run(QStringLiteral(VELBOR_SIM_PATH),
                                 {"--seed", QString::number(seed), "--ticks",
                                  QString::number(ticks), "--no-draw", "--trace", sim_trace});
        QCOMPARE(sim.Status, 0);
        const std::string whole = Read(sim_trace);
        const size_t at = whole.find("tick " + std::to_string(ticks) + "\n");
        QVERIFY(at != std::string::npos);
        const std::string window = Read(window_trace);
        QVERIFY(window.size() > 1000);
        QVERIFY(whole.substr(at) == window);
    }
};

QTEST_MAIN(Command_Line_Test)
#include "ui_command_line.moc"
