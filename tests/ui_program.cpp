// The window program's start and end: the sprite list, a failed save and the signals that
// must end it the way Exit does.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <fstream>
#include <unistd.h>

#include "tests/child_program.h"
#include "tests/privileges.h"
#include "ui/fanim.h"
#include "ui/program.h"

namespace {
// What a box on screen said; closes every box it finds.
struct TBox_Watch {
    // Both hold the latest box only, since a later box overwrites them. The tests therefore
    // compare Seen as well, to know how many boxes the text stands for.
    QString Text, Title;
    bool Critical = false;
    int Seen = 0;
    QTimer Timer;

    // A modal box blocks its caller in a nested event loop, where this timer still fires. The
    // watch must therefore exist before Run_Program is called, or nothing would close the box.
    TBox_Watch() {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                Text = box->text();
                Title = box->windowTitle();
                Critical = box->icon() == QMessageBox::Critical;
                ++Seen;
                // Accepting hides the box, so it comes after the reads, and the isVisible test
                // above keeps the next timeout from counting the same box twice.
                box->accept();
            }
        });
        Timer.start(20);
    }
};

// What a save writes when no settings file was there to load, compared byte for byte, so key order
// and line ends count too.
const std::string Default_File = "[Options]\nnum_tolvek=30\nnum_vetvicek=70\nnum_vet_v_velbor=50\n"
                                 "num_eggs=5\nroz_velbor=100\npositon_ant_hill_x=400\n"
                                 "positon_ant_hill_y=320\n";
} // namespace

class Program_Test : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    QString Ini() const { return Dir.filePath(QStringLiteral("option.ini")); }

    // The program itself, copied into a folder of its own: its settings file sits beside it.
    // Returns the program's path; its settings file does not exist yet.
    QString Install_Program() {
        const QString program = Dir.filePath(QStringLiteral("velbor"));
        // QFile::copy refuses to overwrite, and Dir is shared by all the tests here, so a copy
        // left by an earlier data row has to go first. An empty result tells the caller that the
        // copy failed.
        QFile::remove(program);
        if (!QFile::copy(QStringLiteral(VELBOR_PATH), program)) return {};
        QDir(Dir.path()).mkpath(QStringLiteral("INI_Files"));
        QFile::remove(Installed_Ini());
        return program;
    }

    QString Installed_Ini() const { return Dir.filePath(QStringLiteral("INI_Files/option.ini")); }

  private slots:
    void init() {
        QVERIFY(Dir.isValid());
        // Dir outlives each test, so a file saved by an earlier one would spoil the checks for an
        // untouched file and for default settings.
        QFile::remove(Ini());
    }

    void sprite_failure_shows_the_reason_and_exits_1() {
        const auto saved = TVelborForm::Sprite_Loader;
        TVelborForm::Sprite_Loader = [](TDXImageList& list) {
            list.Items.clear();
            return TResult::Fail(TFailure_Kind::Failed, "no picture for ant");
        };
        TBox_Watch watch;
        const int status = Run_Program(Ini().toStdString());
        // Put back before the first QCOMPARE, because a failed comparison returns from the
        // function at once and would leave the failing loader to the later tests.
        TVelborForm::Sprite_Loader = saved;
        QCOMPARE(status, 1);
        QCOMPARE(watch.Seen, 1);
        QCOMPARE(watch.Text, QStringLiteral("Unable to load the sprites: no picture for ant."));
        QCOMPARE(watch.Title, QStringLiteral("Velbor 2.0"));
        QVERIFY(watch.Critical);
        QVERIFY2(!QFile::exists(Ini()), "the settings file was touched");
        QVERIFY(!VelborForm);
    }

    void failed_save_exits_1_after_the_box() {
        const QString missing = Dir.filePath(QStringLiteral("no/such/folder/option.ini"));
        TBox_Watch watch;
        // Queued now but run only once the program's event loop turns. VelborForm is read at that
        // moment, not here, where the window does not exist yet.
        QTimer::singleShot(50, [] { VelborForm->Exit1->trigger(); });
        QCOMPARE(Run_Program(missing.toStdString()), 1);
        QCOMPARE(watch.Seen, 1);
        QCOMPARE(watch.Text, QStringLiteral("Unable to write to ") + missing + QLatin1Char('.'));
    }

    void exit_saves_and_exits_0() {
        TBox_Watch watch;
        QTimer::singleShot(50, [] { VelborForm->Exit1->trigger(); });
        QCOMPARE(Run_Program(Ini().toStdString()), 0);
        QCOMPARE(watch.Seen, 0);
        QCOMPARE(Read(Ini()), Default_File);
    }

    void signal_ends_the_program_as_exit_does_data() {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signal_ends_the_program_as_exit_does() {
        QFETCH(int, signal_number);
        const QString program = Install_Program();
        QVERIFY(!program.isEmpty());
        const QString ini = Installed_Ini();

        QProcess velbor;
        velbor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        velbor.start(program, {});
        QVERIFY(velbor.waitForStarted());
        // Until the program handles the signal, the default action would kill it, and exitStatus
        // would be CrashExit. So this polls for up to 20 seconds before sending anything.
        QTRY_VERIFY_WITH_TIMEOUT(Catches(velbor.processId(), signal_number), 20000);
        // With no file just before the signal, the one read at the end must have been written on
        // the way out.
        QVERIFY(!QFile::exists(ini));
        ::kill(pid_t(velbor.processId()), signal_number);
        QVERIFY(velbor.waitForFinished(20000));
        QCOMPARE(velbor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velbor.exitCode(), 0);
        QCOMPARE(Read(ini), Default_File);
    }

    // A signal ends the session, and the save fails: one line on stderr and exit 1, with no box
    // that would wait for a click. Permission bits mean nothing to root, so those cases run as
    // the unprivileged user 65534.
    void signal_with_an_unwritable_settings_file_data() {
        QTest::addColumn<int>("signal_number");
        QTest::addColumn<QString>("kind");
        for (const auto& [name, number] :
             {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGINT", SIGINT},
              std::pair{"SIGHUP", SIGHUP}})
            for (const char* kind : {"folder", "read-only", "unreadable"})
                QTest::addRow("%s %s", name, kind) << number << QString::fromLatin1(kind);
    }

    void signal_with_an_unwritable_settings_file() {
        QFETCH(int, signal_number);
        QFETCH(QString, kind);
        const QString program = Install_Program();
        QVERIFY(!program.isEmpty());
        const QString ini = Installed_Ini();
        const std::string mine = "[Options]\nnum_tolvek=7\n";
        QDir(ini).removeRecursively();
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(ini));
        } else {
            std::ofstream(ini.toStdString(), std::ios::binary) << mine;
            QVERIFY(QFile::setPermissions(ini, kind == QLatin1String("read-only")
                                                   ? QFileDevice::ReadOwner
                                                   : QFileDevice::WriteOwner));
        }
        // The file's permission bits are at work only without privileges.
        QProcess velbor;
        if (kind != QLatin1String("folder"))
            velbor.setChildProcessModifier([] {
                if (!Drop_Privileges()) ::_exit(99);
            });
        velbor.start(program, {});
        QVERIFY(velbor.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Catches(velbor.processId(), signal_number), 20000);
        ::kill(pid_t(velbor.processId()), signal_number);
        const bool ended = velbor.waitForFinished(10000);
        if (!ended) {
            velbor.kill();
            velbor.waitForFinished();
        }
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY2(ended, "one signal did not end the program");
        QCOMPARE(velbor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velbor.exitCode(), 1);
        // Qt's own notes may come too; the program's lines start with its name.
        QStringList lines;
        for (const QString& line :
             QString::fromLocal8Bit(velbor.readAllStandardError()).split('\n'))
            if (line.startsWith(QLatin1String("velbor"))) lines << line;
        QCOMPARE(lines, QStringList{QStringLiteral("velbor: Unable to write to ") + ini +
                                    QLatin1Char('.')});
        if (kind != QLatin1String("folder")) QCOMPARE(Read(ini), mine);
        QFile::remove(ini);
        QDir(ini).removeRecursively();
    }

    // A settings file the user cannot read (mode 0200) survives a whole session. Permission
    // bits mean nothing to root, so the program runs without privileges.
    void unreadable_settings_survive_the_program() {
        const QString program = Install_Program();
        QVERIFY(!program.isEmpty());
        const std::string mine = "; my notes\n[Options]\nnum_tolvek=7\n[Mine]\nx=1\n";
        std::ofstream(Installed_Ini().toStdString(), std::ios::binary) << mine;
        QVERIFY(QFile::setPermissions(Installed_Ini(), QFileDevice::WriteOwner));

        QProcess velbor;
        velbor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        velbor.setChildProcessModifier([] {
            if (!Drop_Privileges()) ::_exit(99);
        });
        velbor.start(program, {});
        QVERIFY(velbor.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Catches(velbor.processId(), SIGTERM), 20000);
        // The first signal ends the session and the save fails, with a line and no box; more
        // signals go only while it still runs.
        for (int i = 0; i < 100 && velbor.state() != QProcess::NotRunning; ++i) {
            ::kill(pid_t(velbor.processId()), SIGTERM);
            velbor.waitForFinished(200);
        }
        QCOMPARE(velbor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velbor.exitCode(), 1);
        QFile::setPermissions(Installed_Ini(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(Read(Installed_Ini()), mine);
        QCOMPARE(QDir(Dir.filePath(QStringLiteral("INI_Files")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("option.ini")});
    }
};

QTEST_MAIN(Program_Test)
#include "ui_program.moc"
