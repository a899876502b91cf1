/*
 * Gives the dialogs their common look and size, and on each show from the program places the
 * window if it is the first time, then calls the Shown hook.
 */
#include "ui/dialog_form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

namespace {
// The frame assumed around the client area until the window system tells.
constexpr int Frame_Width = 8;
constexpr int Frame_Height = 27;
} // namespace

TDialog_Form::TDialog_Form(const char* caption, int outer_width, int outer_height, QWidget* parent)
    : QWidget(parent, Qt::Window), Asked_Width(outer_width), Asked_Height(outer_height) {
    setWindowTitle(QString::fromLatin1(caption));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 251, 240)); // clCream
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(Base_Font());
}

QFont TDialog_Form::Base_Font() {
    QFont base(QStringLiteral("MS Sans Serif"));
    base.setPixelSize(11);
    return base;
}

QFont TDialog_Form::Bold(const QFont& base, int pixels) {
    QFont f = base;
    f.setBold(true);
    f.setPixelSize(pixels);
    return f;
}

void TDialog_Form::Fit_Outer_Size() {
    // An outer size of 207 by 259 gives a client area of 199 by 232.
    resize(Asked_Width - Frame_Width, Asked_Height - Frame_Height);
}

void TDialog_Form::Centre_On_Desktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QSize outer = frameGeometry().size();
    // Equal sizes mean the frame is not known yet, so the assumed one is added to keep the
    // centring right.
    if (outer == size()) outer += QSize(Frame_Width, Frame_Height);
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

void TDialog_Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a restore from minimised, and are
    // not a fresh show.
    if (event->spontaneous()) return;
    if (!Placed) {
        Placed = true;
        Centre_On_Desktop();
    }
    Shown();
}
