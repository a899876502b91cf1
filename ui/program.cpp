#include "ui/program.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/about.h"
#include "ui/fanim.h"
#include "ui/settings.h"
#include "ui/speed.h"
#include "ui/unix_signals.h"

namespace {
void Show_Error(const QString& text) {
    QMessageBox::critical(nullptr, QString::fromLatin1(Application_Title), text);
}

// The dialogs live only while the loop runs: they go before the main window saves.
int Run_Loop(TVelborForm& main_form) {
    TSettingForm setting_form;
    SettingForm = &setting_form;
    TSpeedForm speed_form(&main_form.DXTimer1);
    SpeedForm = &speed_form;
    TAboutForm about_form;
    AboutForm = &about_form;
    main_form.show();
    const int status = QApplication::exec();
    AboutForm = nullptr;
    SpeedForm = nullptr;
    SettingForm = nullptr;
    return status;
}
} // namespace

int Run_Program(const std::string& settings_file) {
    // Before the forms, so a signal that comes during the last save or an error box
    // waits instead of killing the program half-way.
    TUnix_Signals unix_signals;
    int status = 0;
    {
        TVelborForm main_form(settings_file);
        VelborForm = &main_form;
        bool looping = false;
        // A signal ends the program as Exit does; over an error box it closes the box.
        QObject::connect(&unix_signals, &TUnix_Signals::Received, &main_form, [&] {
            if (looping)
                main_form.Exit1Click();
            else if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        if (!main_form.Sprite_Error.empty()) {
            Show_Error(QStringLiteral("Unable to load the sprites: %1.")
                           .arg(QString::fromStdString(main_form.Sprite_Error)));
            status = 1;
        } else {
            looping = true;
            status = Run_Loop(main_form);
            looping = false;
            if (!main_form.FormDestroy() && status == 0) status = 1;
        }
    }
    VelborForm = nullptr;
    return status;
}
