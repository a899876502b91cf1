// Main windows that end while another lives, or from inside their own tick:
// each leaves the run state of the others alone and nothing touches freed
// memory (the sanitizer build reports any such access).
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "ants/tolvek.h"
#include "ui/fanim.h"
#include "world/velbor.h"

class Lifetime_Test : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    std::unique_ptr<TVelborForm> Make_Form(const char* name) {
        auto form = std::make_unique<TVelborForm>((Dir.path() + "/" + name).toStdString());
        form->DXTimer1.ActiveOnly = false; // the offscreen platform has no active window
        form->DXTimer1.Set_Interval(1);
        return form;
    }

    // Runs the event loop until the form has ticked a few times.
    static bool Ticks(TVelborForm& form) {
        const long long before = form.DXTimer1.Calls;
        return QTest::qWaitFor([&] { return form.DXTimer1.Calls >= before + 3; }, 5000);
    }

  private slots:
    void two_windows_end_in_either_order_data() {
        QTest::addColumn<bool>("first_ends_first");
        QTest::newRow("first ends first") << true;
        QTest::newRow("second ends first") << false;
    }

    void two_windows_end_in_either_order() {
        QFETCH(bool, first_ends_first);
        QVERIFY(Dir.isValid());
        auto first = Make_Form("first.ini");
        auto second = Make_Form("second.ini");
        first->Start1Click();
        QVERIFY(Ticks(*first));
        second->Start1Click();
        QVERIFY(Ticks(*second));

        TVelborForm& survivor = first_ends_first ? *second : *first;
        (first_ends_first ? first : second).reset();
        // The survivor's state is installed: its Start and ticks work on its own world.
        survivor.Start1Click();
        QVERIFY(Hill != nullptr);
        QCOMPARE(DXDraw1, &survivor.DXDraw1);
        QCOMPARE(DXImageList1, &survivor.DXImageList1);
        QVERIFY(Ticks(survivor));
        QCOMPARE(static_cast<int32_t>(Array_Ants.size()), Hill->Ant_Count);
        first.reset();
        second.reset();
        QCOMPARE(Hill, nullptr);
        QCOMPARE(DXDraw1, nullptr);
        QVERIFY(Array_Ants.empty());
    }

    void window_deleted_inside_its_tick() {
        QVERIFY(Dir.isValid());
        QPointer<TVelborForm> form = Make_Form("inside.ini").release();
        form->Start1Click();
        QVERIFY(Ticks(*form));
        // Deleted by a message that the pump of an ant's update handles.
        bool deleted_in_tick = false;
        std::function<void()> delete_in_tick = [&] {
            if (!form) return;
            if (!form->Ticks_Blocked()) {
                QTimer::singleShot(0, delete_in_tick);
                return;
            }
            deleted_in_tick = true;
            delete form.data();
        };
        QTimer::singleShot(0, delete_in_tick);
        QVERIFY(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
        QVERIFY(deleted_in_tick);
        QCOMPARE(Hill, nullptr);
        QVERIFY(Array_Ants.empty());
        // Nothing of it runs any more.
        QTest::qWait(50);
    }
};

QTEST_MAIN(Lifetime_Test)
#include "ui_lifetime.moc"
