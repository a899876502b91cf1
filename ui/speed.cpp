/*
 * Builds the dialog that chooses the frame timer's interval and carries the choice between its
 * radio buttons and the timer. Each button's id is its index in Speeds, so an id leads straight to
 * an interval. Showing the dialog selects the row that matches the timer; pressing Ok writes the
 * selected row's interval back.
 */
#include "ui/speed.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "host_qt/dx_timer.h"
#include "ui/speeds.h"

TSpeedForm* SpeedForm = nullptr;

namespace {

// Outer size of the window.
constexpr int Outer_Width = 192;
constexpr int Outer_Height = 307;

} // namespace

TSpeedForm::TSpeedForm(TDXTimer* timer, QWidget* parent)
    : TDialog_Form("Speed", Outer_Width, Outer_Height, parent), Timer(timer) {
    const QFont base = Base_Font();

    auto* title = new QLabel("Speed", this);
    title->setObjectName("Title");
    title->setFont(Bold(base, 23));
    title->setAlignment(Qt::AlignCenter);

    RadioBox = new QGroupBox(this);
    RadioBox->setObjectName("RadioGroup1");
    QFont items_font = base;
    items_font.setPixelSize(13);
    RadioBox->setFont(items_font);
    RadioGroup1 = new QButtonGroup(this);
    auto* items = new QVBoxLayout(RadioBox);
    for (int i = 0; i < Speed_Count; ++i) {
        auto* radio = new QRadioButton(Speeds[i].Caption, RadioBox);
        RadioGroup1->addButton(radio, i);
        items->addWidget(radio);
    }
    // Gives the dialog a selection from the start; FormShow replaces it when the timer's interval
    // has a row.
    SetItemIndex(Normal_Speed);

    Button1 = new QPushButton("Ok", this);
    Button1->setObjectName("Button1");
    // Enter on the focused button presses it.
    Button1->setAutoDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TSpeedForm::Button1Click);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->addWidget(title);
    column->addWidget(RadioBox);
    column->addStretch(1);
    column->addWidget(Button1, 0, Qt::AlignHCenter);

    Fit_Outer_Size();
}

// Static, so the --speed option gets its interval from the same table without a dialog: index 3
// gives 30, index 5 gives 0.
int TSpeedForm::Interval_Of(int index) {
    return index >= 0 && index < Speed_Count ? Speeds[index].Interval : 0;
}

int TSpeedForm::ItemIndex() const {
    return RadioGroup1->checkedId();
}

void TSpeedForm::SetItemIndex(int index) {
    // An id without a button, such as -1, finds null here and clears the selection below.
    if (QAbstractButton* radio = RadioGroup1->button(index)) {
        radio->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last checked button.
    if (QAbstractButton* checked = RadioGroup1->checkedButton()) {
        RadioGroup1->setExclusive(false);
        checked->setChecked(false);
        RadioGroup1->setExclusive(true);
    }
}

void TSpeedForm::FormShow() {
    if (!Timer) return;
    // An interval without a row, say 40, leaves the selection as it was.
    for (int i = 0; i < Speed_Count; ++i) {
        if (Speeds[i].Interval == Timer->Interval()) {
            SetItemIndex(i);
            return;
        }
    }
}

void TSpeedForm::Button1Click() {
    const int index = ItemIndex();
    // With nothing selected the index is -1, and the timer keeps its interval instead of getting
    // 0.
    if (Timer && index >= 0) Timer->Set_Interval(Interval_Of(index));
    close();
}

void TSpeedForm::Shown() {
    FormShow();
}
