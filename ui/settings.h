#pragma once
#include <vector>

#include "ui/dialog_form.h"

class QGridLayout;
class QPushButton;
struct TSetting_Key;
class TSpinEdit;

// Edits the start settings of the hill. Modeless; closing only hides it.
class TSettingForm : public TDialog_Form {
    Q_OBJECT
  public:
    explicit TSettingForm(QWidget* parent = nullptr);

    // The edits by their component names.
    TSpinEdit* Ants;
    TSpinEdit* Wood_hill;
    TSpinEdit* Wood;
    TSpinEdit* Eggs;
    TSpinEdit* Size_Hill;
    TSpinEdit* Hill_x;
    TSpinEdit* Hill_y;
    QPushButton* Button1;
    QPushButton* Button2;

    // Shows the settings of Hill; runs each time the form is shown.
    void FormShow();
    // "Save": stores the shown values into Hill and closes.
    void Button1Click();
    // "Don't Save": closes, storing nothing.
    void Button2Click();

  protected:
    void Shown() override;

  private:
    struct TSetting_Edit {
        const TSetting_Key* Setting;
        TSpinEdit* Edit;
    };

    // A labelled edit for each setting, top to bottom.
    QGridLayout* Make_Rows();
    void Set_Tab_Order();

    // The edits top to bottom, each with the setting it shows.
    std::vector<TSetting_Edit> Edits;
};

extern TSettingForm* SettingForm;
