// Velbor: an ant-hill simulation.
#include <QApplication>

#include "graphics/dx_timer.h"
#include "ui/about.h"
#include "ui/fanim.h"
#include "ui/settings.h"
#include "ui/speed.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velbor"));
    int status = 0;
    {
        TVelborForm main_form;
        VelborForm = &main_form;
        TSettingForm setting_form;
        SettingForm = &setting_form;
        TSpeedForm speed_form(&main_form.DXTimer1);
        SpeedForm = &speed_form;
        TAboutForm about_form;
        AboutForm = &about_form;
        main_form.show();
        status = app.exec();
        // The dialogs go first; the main window saves the settings as it is destroyed.
        AboutForm = nullptr;
        SpeedForm = nullptr;
        SettingForm = nullptr;
    }
    VelborForm = nullptr;
    return status;
}
