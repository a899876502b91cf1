/*
 * Drives a spin edit and the three dialogs built on it or beside it with key, mouse and focus
 * events, then compares the text shown with the values stored. Before each data row, init() builds
 * a new world, its run owner and a timer, and fills the world through Hill; cleanup() takes them
 * down again. Settings tests follow a value from a Hill field to an edit when the form is shown,
 * and back when Save is pressed. Speed tests do the same between the timer's interval and a group
 * of radio buttons. Focus matters throughout, since leaving an edit is what rewrites its text, so
 * tests that rely on it first make their window active.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>

#include "host_qt/dx_timer.h"
#include "ui/about.h"
#include "ui/settings.h"
#include "ui/speed.h"
#include "ui/spin_edit.h"
#include "world/run_owner.h"
#include "world/velbor.h"

namespace {

// The window background that dialogBasics demands of all three dialogs.
const QColor Cream(255, 251, 240);

// Ties a field of the world to the spin edit that shows it. The member pointer lets one loop read
// or write the settings as Hill->*Field.
struct TSetting_Name {
    // What the data rows call the setting. It can differ from the object name of its edit:
    // Hill_Pos_x is shown in Hill_x.
    const char* Name;
    int32_t TAnt_Hill::*Field;
    const char* Edit;
    int32_t Default; // distinct and in range, so crossed wires show
};

// init() writes these defaults to the world, and later loops expect them back in the fields a test
// did not touch. Each lies within the limits listed in settingsRows_data, such as 300 for Hill_x
// in 100 to 700, so a Save cannot change it by clamping.
const TSetting_Name Settings[] = {
    {"Num_Ants", &TAnt_Hill::Num_Ants, "Ants", 30},
    {"Num_Hill_Woods", &TAnt_Hill::Num_Hill_Woods, "Wood_hill", 40},
    {"Num_Woods", &TAnt_Hill::Num_Woods, "Wood", 20},
    {"Num_Eggs", &TAnt_Hill::Num_Eggs, "Eggs", 5},
    {"Hill_Size", &TAnt_Hill::Hill_Size, "Size_Hill", 60},
    {"Hill_Pos_x", &TAnt_Hill::Hill_Pos_x, "Hill_x", 300},
    {"Hill_Pos_y", &TAnt_Hill::Hill_Pos_y, "Hill_y", 200},
};

// Gives a reference into the live world, so the same call sets a field before a test and reads it
// back after. It needs Hill to point at a world, which holds between init() and cleanup().
int32_t& Setting(const QString& name) {
    for (const auto& s : Settings)
        if (name == s.Name) return Hill->*s.Field;
    // qFatal does not return, so a misspelt name in a data row ends the run here and no value has
    // to follow the loop.
    qFatal("unknown setting %s", qPrintable(name));
}

// The public member of that name, so a test fails if it points elsewhere.
TSpinEdit* Member(TSettingForm& form, const QString& name) {
    TSpinEdit* const members[] = {form.Ants,      form.Wood_hill, form.Wood,  form.Eggs,
                                  form.Size_Hill, form.Hill_x,    form.Hill_y};
    for (TSpinEdit* m : members)
        if (m->objectName() == name) return m;
    // A name that matches no object name gives null, so an edit whose object name was changed is
    // reported by the QVERIFY in settingsRows and settingsFormShow.
    return nullptr;
}

// Qt reports a focus widget only within the active window. Tests that read focusWidget() or need a
// focus-out must get true from here first; the wait returns false when QTest's default timeout
// runs out.
bool Show_Active(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// On the indicator: a radio button answers only to its indicator and text.
void Click_Radio(QAbstractButton* radio) {
    // Without a position QTest clicks the centre of the widget, which can lie beyond a short
    // caption in a wide radio button. Eight pixels from the left at half height falls on the
    // indicator.
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(8, radio->height() / 2));
}

// Replaces the text by keystrokes, so the edit's own key rules apply, which setText would bypass.
// The focus goes to the edit first, so that a later click on a button takes it away and sets off
// the clamping.
void Type_Into(TSpinEdit* spin, const QString& text) {
    spin->Edit()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(spin->Edit(), Qt::Key_A, Qt::ControlModifier);
    // With no characters to type, nothing would replace the selection, so Backspace deletes it.
    if (text.isEmpty())
        QTest::keyClick(spin->Edit(), Qt::Key_Backspace);
    else
        QTest::keyClicks(spin->Edit(), text);
}

// The focused widget, named as the spin edit it belongs to.
QString Focus_Name() {
    QWidget* w = QApplication::focusWidget();
    // A lost focus becomes a readable name in the failed comparison instead of a null dereference.
    if (!w) return "(none)";
    // The focus sits in the line edit inside a spin edit, so the parent is asked. For a widget
    // without a parent the cast gets null and gives null, and the widget's own name is used.
    if (auto* spin = qobject_cast<TSpinEdit*>(w->parentWidget())) return spin->objectName();
    return w->objectName();
}

// A spin edit beside another edit that can take the focus from it.
struct TSpin_Window {
    // Both edits are children of this window and are deleted with it, which is why the pointers
    // below have no delete.
    QWidget Window;
    TSpinEdit* Spin;
    QLineEdit* Other;
    TSpin_Window(int min, int max, int step, int length) {
        auto* layout = new QVBoxLayout(&Window);
        Spin = new TSpinEdit(&Window);
        // The limits are plain fields set after construction. No value is set here, so each test
        // puts in its own starting text.
        Spin->MinValue = min;
        Spin->MaxValue = max;
        Spin->Increment = step;
        Spin->MaxLength = length;
        Other = new QLineEdit(&Window);
        layout->addWidget(Spin);
        layout->addWidget(Other);
    }
};

// Data rows carry these as int, the type that Make() takes and QFETCH reads.
enum TDialog { Settings_Dialog, Speed_Dialog, About_Dialog };

} // namespace

class Dialogs_Test : public QObject {
    Q_OBJECT

    std::unique_ptr<TAnt_Hill> World;
    // Built from a raw pointer to World, so it must end before the world does. Being optional, it
    // can be built anew for each row.
    std::optional<TRun_Owner> Run_State;
    std::unique_ptr<TDXTimer> Timer;

    // Makes a fresh, hidden dialog for tests that treat the three alike. The speed form is given
    // the raw timer pointer, so init() must have run, and the form has to go before cleanup()
    // frees the timer.
    std::unique_ptr<QWidget> Make(int kind) {
        switch (kind) {
        case Settings_Dialog:
            return std::make_unique<TSettingForm>();
        case Speed_Dialog:
            return std::make_unique<TSpeedForm>(Timer.get());
        default:
            return std::make_unique<TAboutForm>();
        }
    }

    // Not a slot, so QtTest does not run it as a test; a _data function calls it to get one row
    // for each dialog.
    static void Dialog_Kinds() {
        QTest::addColumn<int>("kind");
        QTest::newRow("settings") << int(Settings_Dialog);
        QTest::newRow("speed") << int(Speed_Dialog);
        QTest::newRow("about") << int(About_Dialog);
    }

  private slots:
    void init() {
        World = std::make_unique<TAnt_Hill>();
        Run_State.emplace(TRun_Owner::TParts{World.get(), nullptr, nullptr, {}, {}});
        // Hill must point at the world just made by this point. Writing all the defaults here
        // keeps a value changed by one row from reaching the next.
        for (const auto& s : Settings)
            Hill->*s.Field = s.Default;
        Timer = std::make_unique<TDXTimer>();
        // 50 is the interval of Normal, the item a new speed form has selected.
        Timer->Set_Interval(50);
    }

    void cleanup() {
        // The run owner goes first, while the world it was given still exists.
        Run_State.reset();
        World.reset();
        Timer.reset();
    }

    // ---- spin edit ----

    void spinKeys_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("expected");

        // These two build event lists that spinKeys replays: typed() clicks the characters of a
        // string, key() a single key with its modifiers.
        auto typed = [](const QString& s) {
            QTestEventList e;
            e.addKeyClicks(s);
            return e;
        };
        auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTestEventList e;
            e.addKeyClick(k, m);
            return e;
        };
        QTestEventList select_then_3 = key(Qt::Key_A, Qt::ControlModifier);
        select_then_3.addKeyClicks("3");
        QTestEventList select_then_x = key(Qt::Key_A, Qt::ControlModifier);
        select_then_x.addKeyClicks("x");
        // On "12", Home puts the cursor before the 1, Delete removes it and 5 goes in front of the
        // 2, which gives "52".
        QTestEventList home_delete_5 = key(Qt::Key_Home);
        home_delete_5.addKeyClick(Qt::Key_Delete);
        home_delete_5.addKeyClicks("5");

        QTest::newRow("digit accepted") << "" << 2 << typed("7") << "7";
        QTest::newRow("letter refused") << "1" << 2 << typed("a") << "1";
        QTest::newRow("space refused") << "1" << 2 << typed(" ") << "1";
        QTest::newRow("Enter refused") << "1" << 2 << key(Qt::Key_Return) << "1";
        QTest::newRow("minus accepted") << "" << 2 << typed("-") << "-";
        QTest::newRow("plus accepted") << "" << 2 << typed("+") << "+";
        // The accepted character comes from the current locale, so the row also holds where the
        // decimal sign is a comma.
        QTest::newRow("decimal point accepted")
            << "" << 2 << typed(QLocale().decimalPoint()) << QLocale().decimalPoint();
        QTest::newRow("typing past MaxLength refused") << "12" << 2 << typed("3") << "12";
        QTest::newRow("MaxLength 1 keeps the first digit") << "" << 1 << typed("12") << "1";
        // Text set by code may be longer than MaxLength: 700 has three characters under a limit of
        // two. It stays whole, and further typing is refused.
        QTest::newRow("set value longer than MaxLength takes no more")
            << "700" << 2 << typed("1") << "700";
        QTest::newRow("MaxLength 0 is no limit") << "" << 0 << typed("12345") << "12345";
        // The edit is full at two characters, but the selected ones are about to go, so the limit
        // must be checked against the length after the replacement, here one.
        QTest::newRow("digit replaces a full selection") << "12" << 2 << select_then_3 << "3";
        // A refused key must not delete the selection it would have replaced.
        QTest::newRow("letter leaves the selection") << "12" << 2 << select_then_x << "12";
        QTest::newRow("Backspace deletes") << "12" << 2 << key(Qt::Key_Backspace) << "1";
        QTest::newRow("Home and Delete edit") << "12" << 2 << home_delete_5 << "52";
    }

    void spinKeys() {
        QFETCH(QString, start);
        QFETCH(int, maxLength);
        QFETCH(QTestEventList, keys);
        QFETCH(QString, expected);
        TSpin_Window w(10, 99, 5, maxLength);
        // setText passes by the key rules and leaves the cursor at the end, so the keys that
        // follow append. The window is not shown; the events are sent straight to the edit.
        w.Spin->Edit()->setText(start);
        keys.simulate(w.Spin->Edit());
        QCOMPARE(w.Spin->Edit()->text(), expected);
    }

    // Pasting obeys the same limit of two characters as typing, but takes what fits instead of
    // refusing the whole.
    void spinPaste_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << ""
                              << "42"
                              << "42";
        // One place is left after the "1", so of "2345" the 2 goes in and the rest is dropped.
        QTest::newRow("cut to MaxLength") << "1"
                                          << "2345"
                                          << "12";
        QTest::newRow("first line only") << ""
                                         << "4\n7"
                                         << "4";
        QTest::newRow("full edit takes nothing") << "12"
                                                 << "3"
                                                 << "12";
    }

    void spinPaste() {
        QFETCH(QString, start);
        QFETCH(QString, clip);
        QFETCH(QString, expected);
        TSpin_Window w(10, 99, 5, 2);
        w.Spin->Edit()->setText(start);
        QApplication::clipboard()->setText(clip);
        // Where the text cannot be read back, the paste would fail for reasons outside the edit,
        // so the row is skipped.
        if (QApplication::clipboard()->text() != clip) QSKIP("no clipboard on this platform");
        QTest::keyClick(w.Spin->Edit(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.Spin->Edit()->text(), expected);
    }

    // The result of a step is clamped, but its starting point is not. The rows name either an
    // arrow button or a key, and both must give the same arithmetic.
    void spinStep_data() {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("up button steps") << 10 << 99 << 5 << "50"
                                         << "up button"
                                         << "55";
        // 97 + 5 would be 102, so the step stops at 99.
        QTest::newRow("up button clamps at max") << 10 << 99 << 5 << "97"
                                                 << "up button"
                                                 << "99";
        QTest::newRow("down button steps") << 10 << 99 << 5 << "50"
                                           << "down button"
                                           << "45";
        QTest::newRow("down button clamps at min") << 10 << 99 << 5 << "12"
                                                   << "down button"
                                                   << "10";
        QTest::newRow("Up key steps") << 1 << 9 << 1 << "4"
                                      << "Up"
                                      << "5";
        QTest::newRow("Up key clamps at max") << 1 << 9 << 1 << "9"
                                              << "Up"
                                              << "9";
        QTest::newRow("Down key steps") << 100 << 700 << 10 << "300"
                                        << "Down"
                                        << "290";
        // 105 - 10 would be 95, so the step stops at 100.
        QTest::newRow("Down key clamps at min") << 100 << 700 << 10 << "105"
                                                << "Down"
                                                << "100";
        // Text that is no number counts as the minimum, so the step goes from 10 to 15.
        QTest::newRow("non-number steps from min") << 10 << 99 << 5 << "ab"
                                                   << "up button"
                                                   << "15";
        // A number out of range is stepped as typed: 5 + 5 gives 10. Clamping it to 10 first would
        // give 15.
        QTest::newRow("steps from the typed value") << 10 << 99 << 5 << "5"
                                                    << "Up"
                                                    << "10";
        // 150 - 5 is 145, still above the maximum, so one step down lands on 99.
        QTest::newRow("above max steps down to max") << 10 << 99 << 5 << "150"
                                                     << "Down"
                                                     << "99";
    }

    void spinStep() {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, step);
        QFETCH(QString, start);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        TSpin_Window w(min, max, step, 3);
        QVERIFY(Show_Active(&w.Window));
        w.Spin->Edit()->setText(start);
        if (action == "up button" || action == "down button") {
            // The focus starts on the other edit, as otherwise the check after the click would
            // hold even if the arrow had not moved it.
            w.Other->setFocus();
            // The arrows are found by their object names, Up and Down, so these names are part of
            // what the test relies on.
            auto* button = w.Spin->findChild<QToolButton*>(action == "up button" ? "Up" : "Down");
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            // A click on the arrows takes the focus to the edit.
            QCOMPARE(QApplication::focusWidget(), w.Spin->Edit());
        } else {
            QTest::keyClick(w.Spin->Edit(), action == "Up" ? Qt::Key_Up : Qt::Key_Down);
        }
        QCOMPARE(w.Spin->Edit()->text(), expected);
    }

    void spinSetValue_data() {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("above max") << 10 << 99 << 150 << "99";
        QTest::newRow("below min") << 10 << 99 << 5 << "10";
        QTest::newRow("negative") << 10 << 99 << -3 << "10";
        QTest::newRow("inside") << 10 << 99 << 42 << "42";
        QTest::newRow("longer than MaxLength") << 100 << 700 << 700 << "700";
        // Equal limits switch clamping off. Taken as a range, 0 to 0 would turn -12345 into 0.
        QTest::newRow("equal limits clamp nothing") << 0 << 0 << -12345 << "-12345";
    }

    void spinSetValue() {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, value);
        QFETCH(QString, expected);
        // MaxLength is 2 in all rows, yet 700 must come out whole: the limit on typing does not
        // cut a value set by code.
        TSpin_Window w(min, max, 5, 2);
        w.Spin->SetValue(value);
        QCOMPARE(w.Spin->Edit()->text(), expected);
    }

    // Value() clamps a number to 10 to 99 and reads anything else as the minimum, so callers
    // always get an int within the limits here.
    void spinValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "42" << 42;
        QTest::newRow("plus sign") << "+42" << 42;
        QTest::newRow("below min") << "5" << 10;
        QTest::newRow("above max") << "150" << 99;
        QTest::newRow("negative") << "-20" << 10;
        QTest::newRow("empty") << "" << 10;
        QTest::newRow("letters") << "abc" << 10;
        QTest::newRow("sign only") << "-" << 10;
        QTest::newRow("decimal") << "4.2" << 10;
        QTest::newRow("trailing letter") << "4a" << 10;
        // A strict reading: QString::toInt would skip the blank and give 42, while the edit counts
        // the text as no number.
        QTest::newRow("leading blank") << " 42" << 10;
        // The number does not fit an int, so it counts as no number and gives the minimum 10, not
        // the maximum 99.
        QTest::newRow("too big for int") << "99999999999" << 10;
    }

    void spinValue() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        TSpin_Window w(10, 99, 5, 2);
        w.Spin->Edit()->setText(text);
        QCOMPARE(w.Spin->Value(), expected);
    }

    // Leaving the edit rewrites a number that is out of range but leaves other text standing, even
    // though Value() would read that text as the minimum.
    void spinFocusOut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("below min") << "5"
                                   << "10";
        QTest::newRow("above max") << "150"
                                   << "99";
        QTest::newRow("negative") << "-7"
                                  << "10";
        QTest::newRow("inside kept") << "50"
                                     << "50";
        QTest::newRow("non-number kept") << "abc"
                                         << "abc";
        QTest::newRow("empty kept") << ""
                                    << "";
    }

    void spinFocusOut() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TSpin_Window w(10, 99, 5, 3);
        QVERIFY(Show_Active(&w.Window));
        // The edit must hold the focus before it can lose it; the clamping hangs on the focus-out
        // that follows.
        w.Spin->Edit()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), w.Spin->Edit());
        // Setting the text while the edit has the focus must not be what clamps it; the move to
        // the other edit comes next and the result is read after that.
        w.Spin->Edit()->setText(text);
        w.Other->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), w.Other);
        QCOMPARE(w.Spin->Edit()->text(), expected);
    }

    // ---- all three dialogs ----

    void dialogBasics_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("outer");
        // The outer size includes the window frame. For this row the client area may be 333 to 353
        // wide and 402 to 442 high.
        QTest::newRow("settings") << int(Settings_Dialog) << "Settings" << QSize(353, 442);
        QTest::newRow("speed") << int(Speed_Dialog) << "Speed" << QSize(192, 307);
        QTest::newRow("about") << int(About_Dialog) << "About" << QSize(207, 259);
    }

    void dialogBasics() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QSize, outer);
        auto form = Make(kind);
        QVERIFY(form->isWindow());
        QVERIFY(!form->isModal());
        QVERIFY(!form->isVisible());
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->palette().color(QPalette::Window), Cream);
        QVERIFY(form->autoFillBackground());
        // family() returns the name asked for, not the font found for it, so this holds on systems
        // without that font.
        QCOMPARE(form->font().family(), QString("MS Sans Serif"));
        // The client area is the outer size less a window frame.
        QVERIFY(form->width() <= outer.width() && form->width() >= outer.width() - 20);
        // More slack than for the width, since a title bar takes from the height as well.
        QVERIFY(form->height() <= outer.height() && form->height() >= outer.height() - 40);

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
        // Closing must only hide the form. It is shown again later with its state, and here a
        // unique_ptr owns it, so a delete on close would free it twice.
        QVERIFY(!form->testAttribute(Qt::WA_DeleteOnClose));
    }

    void dialogHeadings_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::newRow("settings") << int(Settings_Dialog) << "Title"
                                  << "Settings" << 23;
        QTest::newRow("speed") << int(Speed_Dialog) << "Title"
                               << "Speed" << 23;
        // The space at the end belongs to the caption and is compared with it; aboutCredits
        // expects the same text.
        QTest::newRow("about") << int(About_Dialog) << "Label1"
                               << "Velbor 2.0 " << 19;
    }

    void dialogHeadings() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, pixels);
        auto form = Make(kind);
        auto* heading = form->findChild<QLabel*>(name);
        QVERIFY(heading);
        QCOMPARE(heading->text(), text);
        QVERIFY(heading->font().bold());
        QCOMPARE(heading->font().pixelSize(), pixels);
        // The heading is the topmost text.
        form->show();
        // The layout has placed the labels once the window is exposed; before that their y() may
        // not be final.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        for (QLabel* label : form->findChildren<QLabel*>())
            QVERIFY2(label == heading || label->y() > heading->y(), qPrintable(label->text()));
    }

    void dialogFirstShowCentres_data() { Dialog_Kinds(); }

    void dialogFirstShowCentres() {
        QFETCH(int, kind);
        auto form = Make(kind);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The available area leaves out panels and docks, so the centre can differ from that of
        // the whole screen.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame is counted in, as it is the whole window that should look centred. Twenty
        // pixels each way allow for rounding and for frames the window system adds.
        const QPoint off = form->frameGeometry().center() - area.center();
        QVERIFY2(std::abs(off.x()) <= 20 && std::abs(off.y()) <= 20,
                 qPrintable(QString("off centre by %1,%2").arg(off.x()).arg(off.y())));

        // Later showings leave it where the user put it.
        const QPoint moved = area.topLeft() + QPoint(30, 40);
        // A place near the corner, far from the centre, so a form that centred itself again on the
        // second show would be noticed.
        form->move(moved);
        form->hide();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->pos(), moved);
    }

    // ---- settings ----

    void settingsRows_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("maxLength");
        QTest::newRow("Ants") << "Ants" << 0 << "Number of Ants : " << 10 << 99 << 5 << 2;
        QTest::newRow("Wood_hill")
            << "Wood_hill" << 1 << "Number of Woods in Anthill : " << 10 << 99 << 5 << 2;
        QTest::newRow("Wood") << "Wood" << 2 << "Number of Woods out : " << 10 << 99 << 5 << 2;
        // A single digit is enough for 1 to 9, so MaxLength is 1.
        QTest::newRow("Eggs") << "Eggs" << 3 << "Number of Eggs : " << 1 << 9 << 1 << 1;
        QTest::newRow("Size_Hill")
            << "Size_Hill" << 4 << "Size of Anthill : " << 30 << 99 << 5 << 2;
        // MaxLength is 2 although positions have three digits: the form can show 300 and the
        // arrows can step it, but typing gets no further than two characters.
        QTest::newRow("Hill_x") << "Hill_x" << 5 << "Position Data X of Anthill : " << 100 << 700
                                << 10 << 2;
        QTest::newRow("Hill_y") << "Hill_y" << 6 << "Position Data Y of Anthill : " << 100 << 500
                                << 10 << 2;
    }

    void settingsRows() {
        QFETCH(QString, edit);
        QFETCH(int, row);
        QFETCH(QString, label);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, step);
        QFETCH(int, maxLength);
        TSettingForm form;
        TSpinEdit* spin = Member(form, edit);
        QVERIFY(spin);
        QCOMPARE(spin->MinValue, min);
        QCOMPARE(spin->MaxValue, max);
        QCOMPARE(spin->Increment, step);
        QCOMPARE(spin->MaxLength, maxLength);

        auto* grid = form.findChild<QGridLayout*>();
        QVERIFY(grid);
        // Exactly one grid row for each setting, with the label in column 0 and the edit in column
        // 1.
        QCOMPARE(grid->rowCount(), 7);
        QVERIFY(grid->itemAtPosition(row, 1));
        // Compares the very widget the form's member points to, so a member wired to the wrong row
        // fails here.
        QCOMPARE(grid->itemAtPosition(row, 1)->widget(), spin);
        auto* text = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        QVERIFY(text);
        QCOMPARE(text->text(), label);
        QVERIFY(text->font().bold());
        QCOMPARE(text->font().pixelSize(), 13);
    }

    void settingsButtons() {
        TSettingForm form;
        QCOMPARE(form.Button1->text(), QString("Save"));
        QCOMPARE(form.Button2->text(), QString("Don't Save"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Side by side, below the last row.
        QCOMPARE(form.Button1->y(), form.Button2->y());
        QVERIFY(form.Button1->x() < form.Button2->x());
        QVERIFY(form.Button1->y() > form.Hill_y->y());
    }

    void settingsTabOrder() {
        TSettingForm form;
        QVERIFY(Show_Active(&form));
        form.Ants->setFocus(Qt::TabFocusReason);
        // Eggs comes after Hill_y, although its row stands above Size_Hill, so the tab order is
        // not the order of the rows. Ants closes the list to show that Tab wraps round.
        const QStringList forward = {"Ants",   "Wood_hill", "Wood",    "Size_Hill", "Hill_x",
                                     "Hill_y", "Eggs",      "Button1", "Button2",   "Ants"};
        QStringList seen = {Focus_Name()};
        for (int i = 1; i < forward.size(); ++i) {
            // Each Tab goes to the widget that has the focus at that moment, so the list of names
            // records the path really taken.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << Focus_Name();
        }
        QCOMPARE(seen, forward);
        // Going backwards from Ants wraps to the last button, the reverse of the step just made.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(Focus_Name(), QString("Button2"));
    }

    // The first rows show each default unchanged; the others put one field out of range and expect
    // the nearest limit, as 900 shown as 500 for Hill_Pos_y.
    void settingsFormShow_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("world");
        QTest::addColumn<QString>("shown");
        for (const auto& s : Settings)
            QTest::newRow(s.Name) << s.Name << int(s.Default) << QString::number(s.Default);
        QTest::newRow("Hill_Pos_x below min") << "Hill_Pos_x" << 50 << "100";
        QTest::newRow("Hill_Pos_y above max") << "Hill_Pos_y" << 900 << "500";
        QTest::newRow("Num_Eggs above max") << "Num_Eggs" << 12 << "9";
        QTest::newRow("Hill_Size below min") << "Hill_Size" << 0 << "30";
    }

    void settingsFormShow() {
        QFETCH(QString, setting);
        QFETCH(int, world);
        QFETCH(QString, shown);
        // Set before the form is shown, since the edits take their values from the world at that
        // time.
        Setting(setting) = world;
        TSettingForm form;
        form.show();
        // All seven edits are compared, not just the one under test, so a value that lands in the
        // wrong edit fails.
        for (const auto& s : Settings) {
            TSpinEdit* spin = Member(form, s.Edit);
            QVERIFY(spin);
            const QString expected = setting == s.Name ? shown : QString::number(s.Default);
            QCOMPARE(spin->Edit()->text(), expected);
        }
    }

    void settingsStore_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("world");
        // Whether to type at all is a column of its own, because an empty string is real input
        // here: it empties the edit.
        QTest::addColumn<bool>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<int>("stored");
        // The edit shows 100 for the stored 50. Leaving without Save must keep 50, so merely
        // opening the dialog never alters the world.
        QTest::newRow("Don't Save keeps out-of-range") << "Hill_Pos_x" << 50 << false << ""
                                                       << "Don't Save" << 50;
        // Save stores what the edits show, so an untouched field that was out of range comes back
        // as its limit, 50 becoming 100.
        QTest::newRow("Save stores the clamp") << "Hill_Pos_x" << 50 << false << ""
                                               << "Save" << 100;
        QTest::newRow("typed 5 saved as min") << "Num_Ants" << 30 << true << "5"
                                              << "Save" << 10;
        // An empty edit is no number, so Value() gives the minimum, 1 for eggs.
        QTest::newRow("emptied Eggs saved as min") << "Num_Eggs" << 5 << true << ""
                                                   << "Save" << 1;
        QTest::newRow("sign only saved as min") << "Hill_Size" << 60 << true << "-"
                                                << "Save" << 30;
        QTest::newRow("typed value saved") << "Num_Woods" << 20 << true << "45"
                                           << "Save" << 45;
        QTest::newRow("typed value not saved") << "Num_Woods" << 20 << true << "45"
                                               << "Don't Save" << 20;
        QTest::newRow("close box saves nothing") << "Num_Woods" << 20 << true << "45"
                                                 << "close box" << 20;
        QTest::newRow("close box keeps out-of-range") << "Hill_Pos_y" << 900 << false << ""
                                                      << "close box" << 900;
    }

    void settingsStore() {
        QFETCH(QString, setting);
        QFETCH(int, world);
        QFETCH(bool, type);
        QFETCH(QString, typed);
        QFETCH(QString, leave);
        QFETCH(int, stored);
        Setting(setting) = world;
        TSettingForm form;
        // The window has to be active, so that clicking a button moves the focus out of the edit
        // just typed into.
        QVERIFY(Show_Active(&form));
        const char* edit = nullptr;
        for (const auto& s : Settings)
            if (setting == s.Name) edit = s.Edit;
        if (type) Type_Into(Member(form, edit), typed);

        if (leave == "Save")
            QTest::mouseClick(form.Button1, Qt::LeftButton);
        else if (leave == "Don't Save")
            QTest::mouseClick(form.Button2, Qt::LeftButton);
        else
            form.close();

        // All three ways of leaving hide the form; they differ in what the world holds afterwards.
        QVERIFY(!form.isVisible());
        QCOMPARE(Setting(setting), stored);
        // The other six fields must still hold their defaults, so a Save that wrote a value to the
        // wrong field fails here.
        for (const auto& s : Settings)
            if (setting != s.Name) QCOMPARE(Hill->*s.Field, s.Default);
    }

    void settingsSaveClickClampsText() {
        TSettingForm form;
        QVERIFY(Show_Active(&form));
        Type_Into(form.Ants, "5");
        QCOMPARE(form.Ants->Edit()->text(), QString("5"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // The click took the focus, so the edit clamped its text before storing.
        QCOMPARE(form.Ants->Edit()->text(), QString("10"));
        QCOMPARE(Hill->Num_Ants, 10);
    }

    // Calls the handler directly, with no click and so no change of focus. The edits still hold
    // "5" and "999", and the clamping to 10 and 500 has to come from reading their values.
    void settingsSaveHandlerClamps() {
        TSettingForm form;
        form.show();
        form.Ants->Edit()->setText("5");
        form.Hill_y->Edit()->setText("999");
        form.Button1Click();
        QVERIFY(!form.isVisible());
        QCOMPARE(Hill->Num_Ants, 10);
        QCOMPARE(Hill->Hill_Pos_y, 500);
    }

    // The form is reused, not rebuilt, so each showing must load the world again: typed text that
    // was not saved is gone, and a change made while it was hidden appears.
    void settingsReopenShowsWorld() {
        TSettingForm form;
        QVERIFY(Show_Active(&form));
        Type_Into(form.Ants, "5");
        Type_Into(form.Eggs, "");
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        // Changed while the form is hidden; 65 can reach the edit only through the next show.
        Hill->Num_Woods = 65;
        form.show();
        QCOMPARE(form.Ants->Edit()->text(), QString("30"));
        QCOMPARE(form.Eggs->Edit()->text(), QString("5"));
        QCOMPARE(form.Wood->Edit()->text(), QString("65"));
    }

    // ---- speed ----

    void speedItems_data() {
        // The index is both the button's id in the group and what Interval_Of() takes. A higher
        // index means a shorter interval, so a faster run.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("interval");
        QTest::newRow("Very Slow") << 0 << "Very Slow" << 100;
        QTest::newRow("Slow") << 1 << "Slow" << 80;
        QTest::newRow("Normal") << 2 << "Normal" << 50;
        QTest::newRow("Fast") << 3 << "Fast" << 30;
        QTest::newRow("Very Fast") << 4 << "Very Fast" << 10;
    }

    void speedItems() {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(int, interval);
        TSpeedForm form(Timer.get());
        QAbstractButton* radio = form.RadioGroup1->button(index);
        QVERIFY(qobject_cast<QRadioButton*>(radio));
        QCOMPARE(radio->text(), caption);
        QCOMPARE(radio->font().pixelSize(), 13);
        QCOMPARE(TSpeedForm::Interval_Of(index), interval);
        // Listed top to bottom in index order.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // button(5) is null, so the last item has no next one and is compared with Ok instead.
        // Those two are mapped to the form first, since y() counts from a widget's own parent.
        if (QAbstractButton* next = form.RadioGroup1->button(index + 1))
            QVERIFY(next->y() > radio->y());
        else
            QVERIFY(form.Button1->mapTo(&form, QPoint()).y() > radio->mapTo(&form, QPoint()).y());
    }

    void speedCreated() {
        TSpeedForm form(Timer.get());
        QCOMPARE(form.RadioGroup1->buttons().size(), 5);
        // Normal is selected before the form has been shown.
        QCOMPARE(form.ItemIndex(), 2);
        QCOMPARE(form.Button1->text(), QString("Ok"));
        // An index outside 0 to 4 gives 0, which stands for no interval; speedOk checks that Ok
        // does not pass it on to the timer.
        QCOMPARE(TSpeedForm::Interval_Of(-1), 0);
        QCOMPARE(TSpeedForm::Interval_Of(5), 0);
    }

    void speedSetItemIndex() {
        TSpeedForm form(Timer.get());
        QVERIFY(Show_Active(&form));
        // An exclusive QButtonGroup does not let its checked button be unchecked, so clearing the
        // choice means lifting that rule for a moment. The steps below check that it is back: a
        // click on 3 must put out 1.
        form.SetItemIndex(-1);
        QCOMPARE(form.ItemIndex(), -1);
        for (QAbstractButton* b : form.RadioGroup1->buttons())
            QVERIFY(!b->isChecked());
        // Still one choice at a time afterwards.
        form.SetItemIndex(1);
        QCOMPARE(form.ItemIndex(), 1);
        Click_Radio(form.RadioGroup1->button(3));
        QCOMPARE(form.ItemIndex(), 3);
        QVERIFY(!form.RadioGroup1->button(1)->isChecked());
    }

    // Showing the form selects the item whose interval the timer has. An interval of no item, such
    // as 77, leaves the selection as it was, even if that is none.
    void speedFormShow_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("50 selects Normal") << 50 << 0 << 2;
        QTest::newRow("10 selects Very Fast") << 10 << 2 << 4;
        QTest::newRow("100 selects Very Slow") << 100 << 4 << 0;
        QTest::newRow("30 selects Fast from none") << 30 << -1 << 3;
        QTest::newRow("77 keeps the selection") << 77 << 3 << 3;
        QTest::newRow("77 keeps none") << 77 << -1 << -1;
    }

    void speedFormShow() {
        QFETCH(int, interval);
        QFETCH(int, before);
        QFETCH(int, after);
        TSpeedForm form(Timer.get());
        // Changed after the form was made, so the right item can be found only by reading the
        // timer on show.
        Timer->Set_Interval(interval);
        form.SetItemIndex(before);
        form.show();
        QCOMPARE(form.ItemIndex(), after);
        // Showing reads the timer and must not write to it, or 77 would be lost just by opening
        // the dialog.
        QCOMPARE(Timer->Interval(), interval);
    }

    void speedOk_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("choose");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<int>("result");
        QTest::newRow("Very Fast and Ok") << 50 << 4 << "Ok" << 10;
        QTest::newRow("Very Slow and Ok") << 10 << 0 << "Ok" << 100;
        QTest::newRow("Normal and Ok") << 30 << 2 << "Ok" << 50;
        QTest::newRow("Fast and Ok") << 100 << 3 << "Ok" << 30;
        // With nothing chosen, Ok closes the form and leaves the timer at 50; storing
        // Interval_Of(-1) would set it to 0.
        QTest::newRow("none and Ok") << 50 << -1 << "Ok" << 50;
        QTest::newRow("odd interval, none and Ok") << 77 << -1 << "Ok" << 77;
        QTest::newRow("Very Fast and close box") << 50 << 4 << "close box" << 50;
    }

    void speedOk() {
        QFETCH(int, interval);
        QFETCH(int, choose);
        QFETCH(QString, leave);
        QFETCH(int, result);
        Timer->Set_Interval(interval);
        TSpeedForm form(Timer.get());
        QVERIFY(Show_Active(&form));
        // A click can choose an item but not clear the choice, so the rows with -1 set it by code.
        // Both come after the show, which makes its own selection from the timer.
        if (choose >= 0)
            Click_Radio(form.RadioGroup1->button(choose));
        else
            form.SetItemIndex(-1);
        QCOMPARE(form.ItemIndex(), choose);
        if (leave == "Ok")
            QTest::mouseClick(form.Button1, Qt::LeftButton);
        else
            form.close();
        QVERIFY(!form.isVisible());
        QCOMPARE(Timer->Interval(), result);
    }

    // ---- about ----

    void aboutCredits() {
        TAboutForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QList<QLabel*> labels = form.findChildren<QLabel*>();
        // findChildren() does not go by position on screen, so the labels are sorted from top to
        // bottom before they are numbered.
        std::sort(labels.begin(), labels.end(),
                  [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
        QCOMPARE(labels.size(), 5);
        QCOMPARE(labels[0]->text(), QString("Velbor 2.0 "));
        for (int i = 1; i < 5; ++i) {
            QVERIFY(!labels[i]->text().trimmed().isEmpty());
            // Below the heading, only the fourth label from the top is bold.
            QCOMPARE(labels[i]->font().bold(), i == 3);
        }
        // The form has no button at all, so it is left by closing its window.
        QVERIFY(form.findChildren<QAbstractButton*>().isEmpty());
    }
};

// Makes a main() with a QApplication that runs the private slots. The class with Q_OBJECT is
// declared in a .cpp, so the moc output has to be included after it for its meta-object to be
// compiled.
QTEST_MAIN(Dialogs_Test)
#include "ui_dialogs.moc"
