#pragma once
#include "ui/dialog_form.h"

// The product line and a few credit lines. Modeless; closing only hides it.
class TAboutForm : public TDialog_Form {
    Q_OBJECT
  public:
    explicit TAboutForm(QWidget* parent = nullptr);
};

extern TAboutForm* AboutForm;
