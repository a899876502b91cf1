// The main window: menus, status bar, tick, mouse commands and commands
// handled in the middle of a tick.
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>

#include "ants/tolvek.h"
#include "ui/dialogs.h"
#include "ui/dx_draw_widget.h"
#include "ui/fanim.h"
#include "world/colony.h"
#include "world/random.h"
#include "world/ui_hooks.h"
#include "world/velbor.h"

// Drives a real form through its menu actions, synthetic mouse events and direct tick calls, then
// reads the results from the form and from the shared run state in Hill, Array_Ants and Queen. Qt
// Test runs init() and cleanup() around each data row, so a row starts with a fresh form, fresh
// dialogs and the same random seed. Some tests call the tick themselves, others let the timer run.
// Work meant for the middle of a tick is queued first, as a zero-delay timer or a posted event,
// and the message pump inside Run_Tick() delivers it.
class Main_Window_Test : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    std::unique_ptr<TVelborForm> Form;
    // Built from *Form and declared after it, so member destruction ends the dialogs before the
    // form, the same order as in cleanup().
    std::unique_ptr<TDialogs> Dialogs;

    // Dir lives as long as the test object, so what one test leaves in this file is still there
    // for the next.
    std::string Ini() const { return (Dir.path() + "/option.ini").toStdString(); }

    // No check on the index or the slot: usable only after Start, since Array_Ants is empty before
    // it.
    TTolvek& Ant(int i) { return *Array_Ants[i]; }

    // Puts worker i at a known place, free, and moves the rest out of the way.
    void Place_Workers() {
        // Every slot is dereferenced, so this needs a started run with at least two workers and no
        // empty slot. Workers 0 and 1 end up 200 apart on both axes, far beyond the reach of one
        // click.
        for (size_t i = 0; i < Array_Ants.size(); ++i) {
            Array_Ants[i]->Pos_x = 700;
            Array_Ants[i]->Pos_y = 600;
            Array_Ants[i]->Mode = mode_free;
        }
        Ant(0).Pos_x = 100;
        Ant(0).Pos_y = 100;
        Ant(1).Pos_x = 300;
        Ant(1).Pos_y = 300;
    }

    // Points given to this widget are field coordinates: a click at (100, 100) meets a worker
    // whose Pos_x and Pos_y are 100.
    QWidget* Area() const { return Form->DXDraw1_Widget; }

    // The message box on screen, if any; looked up among all windows so that a
    // box that is not the active one is still found and closed.
    static QMessageBox* Open_Message_Box() {
        // The list also holds hidden windows, hence the visibility test. Callers must be ready for
        // null.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        return nullptr;
    }

  private slots:
    void init() {
        QVERIFY(Dir.isValid());
        // The lambda holds the counter by shared pointer, so it outlives init(). Calls give
        // 1000006, then 2000009, and so on: different each time, yet the same in every run.
        auto counter = std::make_shared<uint64_t>(3);
        Set_Reseed_Clock([counter] { return static_cast<uint32_t>(*counter += 1000003u); });
        Rand_Seed = 0;
        // Empty already after cleanup(), but a test that calls init() itself still has dialogs
        // built on a form it has destroyed. They go before the new form is made.
        Dialogs.reset();
        Form = std::make_unique<TVelborForm>(Ini());
        Dialogs = std::make_unique<TDialogs>(*Form);
        Form->DXTimer1.ActiveOnly = false; // the offscreen platform has no active window
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }

    void cleanup() {
        Dialogs.reset();
        Form.reset();
        // The empty function takes the place of the counting clock from init(), so it does not
        // carry over into the next row.
        Set_Reseed_Clock({});
    }

    void menus_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        // The checked items, joined by commas in menu order; an empty string means that none is
        // checked.
        QTest::addColumn<QString>("checked");
        QTest::newRow("Simulation") << "Simulation" << QStringList{"Start", "-", "Exit"} << "";
        QTest::newRow("Options") << "Options" << QStringList{"Settings", "Speed"} << "";
        QTest::newRow("View") << "View"
                              << QStringList{"Wood Scanning", "Status Bar",  "-",
                                             "Stop Ant",      "Control Ant", "Monitor Ant"}
                              << "Wood Scanning,Status Bar,Control Ant";
        QTest::newRow("Help") << "Help" << QStringList{"Ilvana's page", "-", "About"} << "";
    }

    void menus() {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        QFETCH(QString, checked);
        QMenu* found = nullptr;
        for (QAction* a : Form->menuBar()->actions())
            if (a->text() == menu) found = a->menu();
        QVERIFY(found);
        QStringList texts, ticks;
        for (QAction* a : found->actions()) {
            // Texts are compared exactly, so adding an & mnemonic to an item would fail here.
            // Separators count too, as "-".
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            QVERIFY(a->isEnabled());
            QVERIFY(a->shortcut().isEmpty());
            if (a->isChecked()) ticks << a->text();
        }
        QCOMPARE(texts, items);
        QCOMPARE(ticks.join(','), checked);
        QCOMPARE(Form->windowTitle(), QStringLiteral("Velbor 2.0"));
    }

    void radio_items_stay_exclusive_data() {
        QTest::addColumn<int>("pick");
        QTest::newRow("stop") << 0;
        QTest::newRow("control again") << 1;
        QTest::newRow("monitor") << 2;
    }

    void radio_items_stay_exclusive() {
        QFETCH(int, pick);
        QAction* items[3] = {Form->StopAnt1, Form->ControlAnt1, Form->MonitorAnt1};
        items[pick]->trigger();
        // The second trigger hits an item that is already checked. A plain checkable action would
        // switch off; a member of an exclusive group has to stay on.
        items[pick]->trigger();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(items[i]->isChecked(), i == pick);
    }

    void status_bar_before_and_after_a_tick() {
        // These first texts differ from the later ones in more than the number: "Anthill" here,
        // "AntHill" after a tick. Both spellings are compared exactly.
        const QStringList design = {
            "Ants :", "Woods in Anthill : ", "Carried Woods : ", "Single Woods : ", "        "};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(Form->Panels[i]->text(), design[i]);
        const int widths[5] = {100, 150, 150, 150, 50};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(Form->Panels[i]->width(), widths[i]);
        QVERIFY(Form->Panels[4]->alignment() & Qt::AlignRight);
        // Taken before the first tick, to be compared once the texts have changed four times.
        QRect places[5];
        for (int i = 0; i < 5; ++i)
            places[i] = Form->Panels[i]->geometry();
        QVERIFY(!Form->DXTimer1.Enabled());
        // The mask keeps the low 24 bits, so the top byte of the pixel does not matter.
        QCOMPARE(Form->DXDraw1.Surface.Pixel(400, 300) & 0xffffffu, 0u); // black
        Form->Start1->trigger();
        QVERIFY(Form->DXTimer1.Enabled());
        // Calls the timer's handler directly, so the tick has happened when the next line runs,
        // with no wait for the event loop.
        Form->DXTimer1Timer(&Form->DXTimer1, 1);
        QCOMPARE(Form->Panels[0]->text(), QStringLiteral("Ants : %1").arg(Hill->Live_Ants));
        QCOMPARE(Form->Panels[1]->text(),
                 QStringLiteral("Woods in AntHill : %1").arg(Hill->Hill_Wood_Count));
        QCOMPARE(Form->Panels[2]->text(),
                 QStringLiteral("Carried Woods : %1").arg(Hill->Carried_Woods));
        QCOMPARE(Form->Panels[3]->text(),
                 QStringLiteral("Single Woods : %1").arg(Hill->Free_Woods));
        QCOMPARE(Form->Panels[4]->text(), QStringLiteral("        "));
        QCOMPARE(Hill->Hill_Wood_Count, 50);
        // The panels keep their places and sizes as their texts change.
        for (int t = 0; t < 3; ++t)
            Form->DXTimer1Timer(&Form->DXTimer1, 1);
        // Lets any layout work queued by the text changes take place; otherwise the old geometry
        // could be compared and a shift missed.
        QCoreApplication::processEvents();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(Form->Panels[i]->geometry(), places[i]);
    }

    void the_timer_ticks_on_its_own() {
        Form->Start1->trigger();
        // Spins the event loop until the third call, or fails after three seconds. No tick is
        // called by hand here, so the count can only come from the timer itself.
        QTRY_VERIFY_WITH_TIMEOUT(Form->DXTimer1.Calls >= 3, 3000);
        QVERIFY(Form->Panels[1]->text().startsWith("Woods in AntHill : "));
    }

    void status_bar_toggle_keeps_the_field_in_place() {
        Form->Start1->trigger();
        // Position of the field inside the window. Hiding or showing the bar must not move it.
        const QPoint origin = Area()->mapTo(Form.get(), QPoint(0, 0));
        Form->StatusBar2->trigger();
        QVERIFY(!Form->StatusBar2->isChecked());
        QTRY_VERIFY(Form->StatusBar1->isHidden());
        QCOMPARE(Area()->mapTo(Form.get(), QPoint(0, 0)), origin);
        Form->DXTimer1Timer(&Form->DXTimer1, 1);
        // A tick drawn while the bar is hidden must still leave a front image exactly as large as
        // the drawing area.
        QCOMPARE(Form->DXDraw1_Widget->Front().size(), Area()->size());
        Form->StatusBar2->trigger();
        QVERIFY(Form->StatusBar2->isChecked());
        QTRY_VERIFY(Form->StatusBar1->isVisible());
        QCOMPARE(Area()->mapTo(Form.get(), QPoint(0, 0)), origin);
    }

    void clicks_before_start_do_nothing() {
        QTest::mouseClick(Area(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseClick(Area(), Qt::RightButton, {}, QPoint(100, 100));
        QVERIFY(Array_Ants.empty());
        // Hill exists before Start, with 0 as its selection. A click that was handled as a miss
        // would have set it to -1.
        QCOMPARE(Hill->Selected_Ant, 0);
    }

    void clicks_pick_where_the_user_clicked_data() {
        QTest::addColumn<bool>("hide_status_bar");
        QTest::addColumn<bool>("enlarge");
        QTest::newRow("as started") << false << false;
        QTest::newRow("status bar hidden") << true << false;
        QTest::newRow("enlarged") << false << true;
        QTest::newRow("both") << true << true;
    }

    void clicks_pick_where_the_user_clicked() {
        QFETCH(bool, hide_status_bar);
        QFETCH(bool, enlarge);
        Form->Start1->trigger();
        if (hide_status_bar) Form->StatusBar2->trigger();
        if (enlarge) Form->resize(Form->width() + 200, Form->height() + 150);
        // Gives the hidden bar and the new window size time to reach the layout before positions
        // are used.
        QTest::qWait(20);
        Place_Workers();
        // The reach of a click is a square, not a circle: 29 off on both axes is about 41 pixels
        // away and still picks worker 1, while the click further down, 30 to the left of worker 0,
        // picks nobody.
        QTest::mouseClick(Area(), Qt::LeftButton, {}, QPoint(300 + 29, 300 - 29));
        QCOMPARE(Hill->Selected_Ant, 1);
        QCOMPARE(Ant(1).Mode, mode_held);
        QTest::mouseClick(Area(), Qt::RightButton, {}, QPoint(500, 200));
        QCOMPARE(Ant(1).Mode, mode_to_target);
        QCOMPARE(Ant(1).Target_x, 500);
        QCOMPARE(Ant(1).Target_y, 200);
        QTest::mouseClick(Area(), Qt::LeftButton, {}, QPoint(100 - 30, 100));
        // A left click on empty ground drops the selection and also frees the worker that was on
        // its way to a target.
        QCOMPARE(Hill->Selected_Ant, -1);
        QCOMPARE(Ant(1).Mode, mode_free);
    }

    void left_button_follows_the_radio_item_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("selected");
        // Stopping a worker does not select it, so -1 is expected; the other two items leave
        // worker 0 selected.
        QTest::newRow("stop") << 0 << int(mode_stopped) << -1;
        QTest::newRow("control") << 1 << int(mode_held) << 0;
        QTest::newRow("monitor") << 2 << int(mode_monitored) << 0;
    }

    void left_button_follows_the_radio_item() {
        QFETCH(int, item);
        QFETCH(int, mode);
        QFETCH(int, selected);
        Form->Start1->trigger();
        Place_Workers();
        QAction* items[3] = {Form->StopAnt1, Form->ControlAnt1, Form->MonitorAnt1};
        items[item]->trigger();
        QTest::mouseClick(Area(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(int(Ant(0).Mode), mode);
        QCOMPARE(Hill->Selected_Ant, selected);
        // The right button steers only with "Control Ant" checked.
        QTest::mouseClick(Area(), Qt::RightButton, {}, QPoint(400, 400));
        // Compares two truth values: the worker must head for the target in the "control" row and
        // must not in the other two.
        QCOMPARE(Ant(0).Mode == mode_to_target, item == 1);
    }

    void monitored_worker_can_then_be_steered() {
        Form->Start1->trigger();
        Place_Workers();
        Form->MonitorAnt1->trigger();
        QTest::mouseClick(Area(), Qt::LeftButton, {}, QPoint(100, 100));
        // The selection made while monitoring survives the change of item, so the right click
        // steers worker 0 without another left click.
        Form->ControlAnt1->trigger();
        QTest::mouseClick(Area(), Qt::RightButton, {}, QPoint(200, 250));
        QCOMPARE(Ant(0).Mode, mode_to_target);
        QCOMPARE(Ant(0).Target_y, 250);
    }

    void click_queued_before_a_tick_is_handled_between_ants() {
        Form->Start1->trigger();
        Place_Workers();
        Ant(0).Life = 80;
        Ant(1).Life = 80;
        QTest::qWait(10);
        // Queued now, dispatched by the first worker's message pump.
        QPoint at(300, 300);
        // Posted rather than sent with QTest::mouseClick, which would deliver it at once. The
        // event queue takes ownership, so it must come from new and is not deleted here.
        auto* press = new QMouseEvent(QEvent::MouseButtonPress, at, Area()->mapToGlobal(at),
                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::postEvent(Area(), press);
        // Exact comparison is right for these doubles: a worker that did not step keeps the very
        // same values.
        const double x = Ant(1).Pos_x, y = Ant(1).Pos_y;
        QVERIFY(Form->Run_Tick());
        QCOMPARE(Ant(1).Mode, mode_held);
        // Held before its own update in that tick, so it did not step.
        QCOMPARE(Ant(1).Pos_x, x);
        QCOMPARE(Ant(1).Pos_y, y);
    }

    void pump_turns_the_event_loop_seldom_in_a_short_tick() {
        // Set before Start, which makes the run with this many workers.
        Hill->Num_Ants = 200;
        Form->Start1->trigger();
        // An event that posts itself again counts the turns of the event loop.
        struct TCounter : QObject {
            int Turns = 0;
            bool event(QEvent* e) override {
                if (e->type() != QEvent::User) return QObject::event(e);
                ++Turns;
                QCoreApplication::postEvent(this, new QEvent(QEvent::User));
                return true;
            }
        } counter;
        int asked = 0;
        // The wrapper counts each request and still calls the real pump, so the tick behaves as
        // usual.
        const auto pump = Ui_Hooks.Pump_Messages;
        Ui_Hooks.Pump_Messages = [&] {
            ++asked;
            pump();
        };
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        QVERIFY(Form->Run_Tick());
        // Put back while asked and pump, which the wrapper captured by reference, are still alive.
        Ui_Hooks.Pump_Messages = pump;
        QVERIFY(asked > 200);
        // The first ant's pump always turns it; the rest only once a millisecond has passed.
        QVERIFY(counter.Turns >= 1);
        // Fewer than a quarter of the requests may turn the loop: with 201 requests, 50 turns pass
        // (200 < 201) and 51 fail (204).
        QVERIFY2(counter.Turns * 4 < asked, qPrintable(QString::number(counter.Turns)));
    }

    void start_inside_a_tick_ends_that_tick_and_frees_the_old_run() {
        Form->Start1->trigger();
        // Weak pointers watch the old worker and queen without keeping them alive, so they expire
        // only when nothing else holds them.
        std::weak_ptr<TTolvek> old_ant = Array_Ants[0];
        std::weak_ptr<TQueen_Ant> old_queen = Queen;
        Hill->Num_Ants = 10; // the new run is smaller than the old one
        // Fires from the pump inside Run_Tick(), while the tick is still going through the old
        // workers. With the form as context, the call is dropped if the form is gone.
        QTimer::singleShot(0, Form.get(), [this] { Form->Start1->trigger(); });
        // False means the tick was cut short. By then the old run must be fully released, so no
        // local pointer in the tick may still hold a worker or the queen.
        QVERIFY(!Form->Run_Tick());
        QVERIFY(old_ant.expired());
        QVERIFY(old_queen.expired());
        QCOMPARE(Array_Ants.size(), size_t(10));
        for (int t = 0; t < 20; ++t)
            QVERIFY(Form->Run_Tick());
    }

    void exit_inside_a_tick_saves_the_settings() {
        Form->Start1->trigger();
        Hill->Hill_Pos_x = 50; // out of the dialog's range: kept as it is
        QTimer::singleShot(0, Form.get(), [this] { Form->Exit1->trigger(); });
        QVERIFY(!Form->Run_Tick());
        QVERIFY(!Form->DXTimer1.Enabled());
        // The form is ended before the file is read, so the check sees what is left after the
        // whole shutdown.
        Form.reset();
        std::ifstream f(Ini());
        std::string text((std::istreambuf_iterator<char>(f)), {});
        QVERIFY(text.find("positon_ant_hill_x=50\n") != std::string::npos);
        // rfind from position 0 can match only at the start, so this asks that the file begins
        // with the section and its first key.
        QVERIFY(text.rfind("[Options]\nnum_tolvek=", 0) == 0);
        init(); // cleanup() expects a form
    }

    void information_box_keeps_ticks_running() {
        Form->Start1->trigger();
        Form->DXTimer1.Set_Interval(10);
        long long during = 0;
        long long start_calls = 0;
        bool shown = false;
        QTimer::singleShot(0, Form.get(), [&] {
            start_calls = Form->DXTimer1.Calls;
            Form->Ilvanaspage1->trigger();
        });
        // Falls due while the box is open and runs in the box's own event loop. Without its
        // accept() the box would stay up and Run_Tick() would not return.
        QTimer::singleShot(300, Form.get(), [&] {
            auto* box = Open_Message_Box();
            if (box) {
                shown = box->windowTitle() == "Information" &&
                        box->text() == "It is comming soon" &&
                        box->icon() == QMessageBox::Information && box->buttons().size() == 1;
                // At a 10 ms interval about 30 ticks fit into the 300 ms; asking for only 5 leaves
                // room for a slow machine.
                during = Form->DXTimer1.Calls - start_calls;
                box->accept();
            }
        });
        const size_t ants = Array_Ants.size();
        // The address tells whether it is still the same run: a restart would have replaced the
        // workers.
        const TTolvek* first = Array_Ants[0].get();
        QVERIFY(Form->Run_Tick()); // opened inside this tick, which then goes on
        QVERIFY(shown);
        QVERIFY2(during >= 5, qPrintable(QString::number(during)));
        // The ticks behind the box went on with the same run: hatching may add workers, never
        // take any away.
        QVERIFY2(Array_Ants.size() >= ants,
                 qPrintable(QStringLiteral("%1 < %2").arg(Array_Ants.size()).arg(ants)));
        QCOMPARE(Array_Ants[0].get(), first);
    }

    void failed_save_shows_the_error_box() {
        // Ends the form from init() first, while its settings path is still valid, so the only
        // error box comes from the form made next.
        Form.reset();
        const std::string missing = (Dir.path() + "/no/such/folder/option.ini").toStdString();
        Form = std::make_unique<TVelborForm>(missing);
        QString text, title;
        bool stop_icon = false;
        // Has no context object because the form is being destroyed when it fires. The box opened
        // during that destruction runs the event loop, which lets this timer read and close it.
        QTimer::singleShot(100, [&] {
            if (auto* box = Open_Message_Box()) {
                text = box->text();
                title = box->windowTitle();
                stop_icon = box->icon() == QMessageBox::Critical;
                box->accept();
            }
        });
        // Blocks until the timer above accepts the box, so the captured texts are ready for the
        // comparisons.
        Form.reset();
        QCOMPARE(text, QString::fromStdString("Unable to write to " + missing + "."));
        QCOMPARE(title, QStringLiteral("Velbor 2.0"));
        QVERIFY(stop_icon);
        init();
    }

    void dialogs_open_modeless() {
        Form->Settings1->trigger();
        QVERIFY(SettingForm->isVisible());
        Form->Speed1->trigger();
        QVERIFY(SpeedForm->isVisible());
        Form->About1->trigger();
        QVERIFY(AboutForm->isVisible());
        QVERIFY(!SettingForm->isModal());
        // Covers all three windows at once, while the line before asks only the settings window.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void wood_scanning_toggle_reaches_the_drawing() {
        // Wood_Scanning_Checked is what a worker's drawing asks.
        QVERIFY(Wood_Scanning_Checked());
        Form->WoodScanning1->trigger();
        QVERIFY(!Form->WoodScanning1->isChecked());
        QVERIFY(!Wood_Scanning_Checked());
        Form->WoodScanning1->trigger();
        QVERIFY(Form->WoodScanning1->isChecked());
        QVERIFY(Wood_Scanning_Checked());
    }
};

// Makes the application object before the test object, which the widgets need. The moc output is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(Main_Window_Test)
#include "ui_main_window.moc"
