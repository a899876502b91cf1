#pragma once
#include "ui/dialog_form.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class TDXTimer;

// Chooses the frame timer's interval. Modeless; closing only hides it.
class TSpeedForm : public TDialog_Form {
    Q_OBJECT
  public:
    explicit TSpeedForm(TDXTimer* timer, QWidget* parent = nullptr);

    QGroupBox* RadioBox;
    // Ids 0..4, "Very Slow" to "Very Fast".
    QButtonGroup* RadioGroup1;
    QPushButton* Button1;

    // The selected item, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // Interval in milliseconds of an item; 0 for an index out of range.
    static int Interval_Of(int index);

    // Selects the item of the timer's interval; runs each time the form is shown.
    void FormShow();
    // "Ok": gives the timer the selected item's interval and closes.
    void Button1Click();

  protected:
    void Shown() override;

  private:
    TDXTimer* Timer;
};

extern TSpeedForm* SpeedForm;
