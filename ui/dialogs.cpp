/*
 * Points three globals at the member dialogs; the destructor body nulls them before the members
 * are destroyed.
 */
#include "ui/dialogs.h"

#include "ui/fanim.h"

TDialogs::TDialogs(TVelborForm& main_form) : Speed_Form(&main_form.DXTimer1) {
    SettingForm = &Setting_Form;
    SpeedForm = &Speed_Form;
    AboutForm = &About_Form;
}

TDialogs::~TDialogs() {
    AboutForm = nullptr;
    SpeedForm = nullptr;
    SettingForm = nullptr;
}
