#include "ui/program.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "ui/dialogs.h"
#include "ui/fanim.h"
#include "ui/unix_signals.h"
#include "world/random.h"
#include "world/seeded_clock.h"
#include "world/settings_keys.h"
#include "world/velbor.h"

namespace {
void Show_Error(const QString& text) {
    QMessageBox::critical(nullptr, QString::fromLatin1(Application_Title), text);
}

// Settings given with --set: what the settings file holds for each, put back before the
// save at exit unless the user saved the Settings dialog meanwhile.
struct TSession_Settings {
    std::vector<std::pair<int32_t TAnt_Hill::*, int32_t>> File_Values;

    void Apply(const TWindow_Options& options) {
        if (!Hill) return;
        for (const auto& [key, value] : options.Sets) {
            const TSetting_Key* k = Find_Setting_Key(key);
            File_Values.emplace_back(k->Field, Hill->*k->Field);
            Hill->*k->Field = value;
        }
    }
    void Restore() {
        // Last first, so a key given twice gets the file's value back.
        for (auto it = File_Values.rbegin(); it != File_Values.rend(); ++it)
            if (Hill) Hill->*it->first = it->second;
        File_Values.clear();
    }
};

// The dialogs live only while the loop runs: they go before the main window saves.
int Run_Loop(TVelborForm& main_form, const TWindow_Options& options, TSession_Settings& session) {
    TDialogs dialogs(main_form);
    // Saving the dialog makes what it shows the settings to keep.
    QObject::connect(dialogs.Setting_Form.Button1, &QPushButton::clicked, &dialogs.Setting_Form,
                     [&session] { session.File_Values.clear(); });
    if (options.Speed >= 0) main_form.DXTimer1.Set_Interval(TSpeedForm::Interval_Of(options.Speed));
    main_form.show();
    if (options.Start)
        QTimer::singleShot(0, &main_form, [&main_form] { main_form.Start1->trigger(); });
    return QApplication::exec();
}
} // namespace

int Run_Program(const std::string& settings_file, const TWindow_Options& options,
                bool create_folder) {
    // The same clock as velbor-sim's seeded runs, so the first run is the same run.
    if (options.Seed) Set_Reseed_Clock(Seeded_Clock(*options.Seed));
    struct TClock_Reset {
        bool Seeded;
        ~TClock_Reset() {
            if (Seeded) Set_Reseed_Clock({});
        }
    } clock_reset{options.Seed.has_value()};
    // Before the forms, so a signal that comes during the last save or an error box
    // waits instead of killing the program half-way.
    TUnix_Signals unix_signals;
    int status = 0;
    {
        TVelborForm main_form(settings_file, create_folder);
        TSession_Settings session;
        session.Apply(options);
        bool looping = false, signalled = false;
        // A signal ends the program as Exit does; over an error box it closes the box.
        QObject::connect(&unix_signals, &TUnix_Signals::Received, &main_form, [&] {
            if (looping) {
                signalled = true;
                main_form.Exit1Click();
            } else if (QWidget* box = QApplication::activeModalWidget()) {
                box->close();
            }
        });
        if (!main_form.Sprite_Error().empty()) {
            Show_Error(QStringLiteral("Unable to load the sprites: %1.")
                           .arg(QString::fromStdString(main_form.Sprite_Error())));
            status = 1;
        } else {
            looping = true;
            status = Run_Loop(main_form, options, session);
            looping = false;
            session.Restore();
            // Ending on a signal, nobody may be there to click a box: the failure is a line.
            if (!main_form.FormDestroy(!signalled)) {
                if (signalled)
                    std::fprintf(stderr, "velbor: %s.\n", main_form.Save_Error().c_str());
                if (status == 0) status = 1;
            }
        }
    }
    return status;
}
