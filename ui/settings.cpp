/*
 * Builds a dialog with one numeric edit for each entry of Setting_Keys() and moves values between
 * those edits and the global Hill. The constructor calls Make_Rows, which fills Edits;
 * Set_Tab_Order, FormShow and Button1Click then walk that list. An entry pairs a setting with its
 * edit, and the setting's Field, a pointer to member, picks what is read or written in Hill. While
 * Hill is null, nothing is loaded or stored.
 */
#include "ui/settings.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/spin_edit.h"
#include "world/settings_keys.h"
#include "world/velbor.h"

TSettingForm* SettingForm = nullptr;

namespace {

// Outer size of the window.
constexpr int Outer_Width = 353;
constexpr int Outer_Height = 442;

// The edits under their component names, top to bottom.
constexpr TSpinEdit* TSettingForm::*Named_Edits[] = {
    &TSettingForm::Ants,      &TSettingForm::Wood_hill, &TSettingForm::Wood,   &TSettingForm::Eggs,
    &TSettingForm::Size_Hill, &TSettingForm::Hill_x,    &TSettingForm::Hill_y,
};

// The settings in one of the dialog's orders: its rows or its tab order.
std::vector<const TSetting_Key*> Sorted_By(int32_t TSetting_Key::*place) {
    std::vector<const TSetting_Key*> sorted;
    // Edits keeps these addresses and Set_Tab_Order compares them, so Setting_Keys() must hand out
    // the same lasting objects on each call.
    for (const TSetting_Key& s : Setting_Keys())
        sorted.push_back(&s);
    std::ranges::sort(sorted, {}, [place](const TSetting_Key* s) { return s->*place; });
    return sorted;
}

} // namespace

TSettingForm::TSettingForm(QWidget* parent)
    : TDialog_Form("Settings", Outer_Width, Outer_Height, parent) {
    auto* title = new QLabel("Settings", this);
    title->setObjectName("Title");
    title->setFont(Bold(Base_Font(), 23));
    title->setAlignment(Qt::AlignCenter);

    QGridLayout* grid = Make_Rows();

    Button1 = new QPushButton("Save", this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton("Don't Save", this);
    Button2->setObjectName("Button2");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Button1, Button2}) {
        // Enter on a focused button presses it.
        b->setAutoDefault(true);
        buttons->addWidget(b);
    }
    connect(Button1, &QPushButton::clicked, this, &TSettingForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TSettingForm::Button2Click);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->addWidget(title);
    column->addSpacing(12);
    column->addLayout(grid);
    column->addStretch(1);
    column->addLayout(buttons);

    // Needs the buttons and the filled Edits, so it cannot move above them.
    Set_Tab_Order();
    Fit_Outer_Size();
}

QGridLayout* TSettingForm::Make_Rows() {
    const QFont bold = Bold(Base_Font(), 13);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    int r = 0;
    for (const TSetting_Key* s : Sorted_By(&TSetting_Key::Row)) {
        auto* label = new QLabel(s->Label, this);
        label->setObjectName(QString("Label%1").arg(r + 1));
        label->setFont(bold);
        auto* edit = new TSpinEdit(this);
        edit->setObjectName(s->Edit_Name);
        // SetValue clamps to these limits, so they must be in place before FormShow loads a value.
        edit->MinValue = s->Min;
        edit->MaxValue = s->Max;
        edit->Increment = s->Step;
        edit->MaxLength = s->Length;
        label->setBuddy(edit);
        Edits.push_back({s, edit});
        // Goes by position, not by Edit_Name: row 0 becomes Ants, row 1 Wood_hill. A new Row order
        // therefore changes which member points to which setting's edit; rows past the seventh are
        // reached through Edits alone.
        if (r < int(std::size(Named_Edits))) this->*Named_Edits[r] = edit;
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        ++r;
    }
    return grid;
}

void TSettingForm::Set_Tab_Order() {
    std::vector<QWidget*> order;
    for (const TSetting_Key* s : Sorted_By(&TSetting_Key::Tab))
        for (const TSetting_Edit& e : Edits)
            if (e.Setting == s) order.push_back(e.Edit);
    order.insert(order.end(), {Button1, Button2});
    for (size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TSettingForm::FormShow() {
    if (!Hill) return;
    // SetValue clamps: with limits 1 to 100, a stored 250 shows as 100, and Save then writes 100
    // back.
    for (const TSetting_Edit& e : Edits)
        e.Edit->SetValue(Hill->*e.Setting->Field);
}

void TSettingForm::Button1Click() {
    if (Hill) {
        // Value() parses and clamps the current text, so an entry still being typed is stored
        // within its limits.
        for (const TSetting_Edit& e : Edits)
            Hill->*e.Setting->Field = e.Edit->Value();
    }
    close();
}

void TSettingForm::Button2Click() {
    close();
}

void TSettingForm::Shown() {
    FormShow();
}
