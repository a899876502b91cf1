#pragma once
#include "ui/about.h"
#include "ui/settings.h"
#include "ui/speed.h"

class TVelborForm;

// The three dialogs of a main window, made hidden in the order the program makes them and
// reached through the globals SettingForm, SpeedForm and AboutForm while this object lives.
class TDialogs {
  public:
    explicit TDialogs(TVelborForm& main_form);
    // Clears the globals before the dialogs go.
    ~TDialogs();
    TDialogs(const TDialogs&) = delete;
    TDialogs& operator=(const TDialogs&) = delete;

    // The Settings dialog.
    TSettingForm Setting_Form;
    // The Speed dialog, which sets the main window's timer.
    TSpeedForm Speed_Form;
    // The About dialog.
    TAboutForm About_Form;
};
