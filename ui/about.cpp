/*
 * Builds the About window entirely in its constructor: a large bold product line, then one centred
 * label per credit in a single column, sized at the end through the shared dialog base.
 */
#include "ui/about.h"

#include <QLabel>
#include <QVBoxLayout>

TAboutForm* AboutForm = nullptr;

namespace {

// Outer size of the window.
constexpr int Outer_Width = 207;
constexpr int Outer_Height = 259;

struct TLine {
    const char* Text;
    bool Bold;
};

constexpr TLine Credits[] = {
    {"An ant-hill simulation", false},
    {"Workers, woods, eggs and a queen", false},
    {"Made with C++ and Qt", true},
    {"Free to study and change", false},
};

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : TDialog_Form("About", Outer_Width, Outer_Height, parent) {
    const QFont base = Base_Font();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 16, 12, 16);

    auto* product = new QLabel("Velbor " VELBOR_VERSION " ", this);
    product->setObjectName("Label1");
    product->setFont(Bold(base, 19));
    product->setAlignment(Qt::AlignCenter);
    column->addWidget(product);
    column->addSpacing(16);

    // The product line is already Label1, so the four credits become Label2 to Label5.
    int n = 2;
    for (const TLine& line : Credits) {
        auto* label = new QLabel(line.Text, this);
        label->setObjectName(QString("Label%1").arg(n++));
        QFont f = base;
        f.setBold(line.Bold);
        label->setFont(f);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    // Takes up the spare height at the bottom, so the labels stay together at the top instead of
    // spreading out.
    column->addStretch(1);

    Fit_Outer_Size();
}
