#include "ui/settings.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/spin_edit.h"
#include "world/velbor.h"

TSettingForm* SettingForm = nullptr;

namespace {

// Outer size of the window.
constexpr int Outer_Width = 353;
constexpr int Outer_Height = 442;

struct TRow {
    const char* Label;
    const char* Name;
    TSpinEdit* TSettingForm::*Edit;
    int Min, Max, Step, Length;
};

// Top to bottom as the form shows them.
constexpr TRow Rows[] = {
    {"Number of Ants : ", "Ants", &TSettingForm::Ants, 10, 99, 5, 2},
    {"Number of Woods in Anthill : ", "Wood_hill", &TSettingForm::Wood_hill, 10, 99, 5, 2},
    {"Number of Woods out : ", "Wood", &TSettingForm::Wood, 10, 99, 5, 2},
    {"Number of Eggs : ", "Eggs", &TSettingForm::Eggs, 1, 9, 1, 1},
    {"Size of Anthill : ", "Size_Hill", &TSettingForm::Size_Hill, 30, 99, 5, 2},
    {"Position Data X of Anthill : ", "Hill_x", &TSettingForm::Hill_x, 100, 700, 10, 2},
    {"Position Data Y of Anthill : ", "Hill_y", &TSettingForm::Hill_y, 100, 500, 10, 2},
};

struct TLink {
    TSpinEdit* TSettingForm::*Edit;
    int32_t TAnt_Hill::*Setting;
};

// The order the values are shown and stored in.
constexpr TLink Links[] = {
    {&TSettingForm::Ants, &TAnt_Hill::Num_Ants},
    {&TSettingForm::Wood, &TAnt_Hill::Num_Woods},
    {&TSettingForm::Wood_hill, &TAnt_Hill::Num_Hill_Woods},
    {&TSettingForm::Size_Hill, &TAnt_Hill::Hill_Size},
    {&TSettingForm::Hill_x, &TAnt_Hill::Hill_Pos_x},
    {&TSettingForm::Hill_y, &TAnt_Hill::Hill_Pos_y},
    {&TSettingForm::Eggs, &TAnt_Hill::Num_Eggs},
};

} // namespace

TSettingForm::TSettingForm(QWidget* parent)
    : TDialog_Form("Settings", Outer_Width, Outer_Height, parent) {
    const QFont base = Base_Font();

    auto* title = new QLabel("Settings", this);
    title->setObjectName("Title");
    title->setFont(Bold(base, 23));
    title->setAlignment(Qt::AlignCenter);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    int r = 0;
    for (const TRow& row : Rows) {
        auto* label = new QLabel(row.Label, this);
        label->setObjectName(QString("Label%1").arg(r + 1));
        label->setFont(Bold(base, 13));
        auto* edit = new TSpinEdit(this);
        edit->setObjectName(row.Name);
        edit->MinValue = row.Min;
        edit->MaxValue = row.Max;
        edit->Increment = row.Step;
        edit->MaxLength = row.Length;
        label->setBuddy(edit);
        this->*row.Edit = edit;
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        ++r;
    }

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

    // Eggs comes after the hill's position although its row is higher up.
    QWidget* const order[] = {Ants,   Wood_hill, Wood,    Size_Hill, Hill_x,
                              Hill_y, Eggs,      Button1, Button2};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    Fit_Outer_Size();
}

void TSettingForm::FormShow() {
    if (!Hill) return;
    for (const TLink& link : Links)
        (this->*link.Edit)->SetValue(Hill->*link.Setting);
}

void TSettingForm::Button1Click() {
    if (Hill) {
        for (const TLink& link : Links)
            Hill->*link.Setting = (this->*link.Edit)->Value();
    }
    close();
}

void TSettingForm::Button2Click() {
    close();
}

void TSettingForm::Shown() {
    FormShow();
}
