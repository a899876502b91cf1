#include "ui/about.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TAboutForm* AboutForm = nullptr;

namespace {

// Outer size of the window and the frame assumed around the client area.
constexpr int Outer_Width = 207;
constexpr int Outer_Height = 259;
constexpr int Frame_Width = 8;
constexpr int Frame_Height = 27;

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

TAboutForm::TAboutForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("About");
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 251, 240));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont base("MS Sans Serif");
    base.setPixelSize(11);
    setFont(base);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 16, 12, 16);

    auto* product = new QLabel("Velbor 2.0 ", this);
    product->setObjectName("Label1");
    QFont product_font = base;
    product_font.setBold(true);
    product_font.setPixelSize(19);
    product->setFont(product_font);
    product->setAlignment(Qt::AlignCenter);
    column->addWidget(product);
    column->addSpacing(16);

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
    column->addStretch(1);

    resize(Outer_Width - Frame_Width, Outer_Height - Frame_Height);
}

void TAboutForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || Placed) return;
    Placed = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QSize outer = frameGeometry().size();
        if (outer == size()) outer += QSize(Frame_Width, Frame_Height);
        move(area.x() + (area.width() - outer.width()) / 2,
             area.y() + (area.height() - outer.height()) / 2);
    }
}
