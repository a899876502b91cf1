#include "ui/fanim.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include "host_qt/qt_text.h"
#include "host_qt/settings_file.h"
#include "ui/about.h"
#include "ui/dialog_form.h"
#include "ui/dx_draw_widget.h"
#include "ui/precise_sleeps.h"
#include "ui/settings.h"
#include "ui/speed.h"
#include "ui/speeds.h"
#include "world/colony.h"
#include "world/ini_file.h"
#include "world/ui_hooks.h"
#include "world/velbor.h"

TVelborForm* VelborForm = nullptr;

std::function<TResult(TDXImageList&)> TVelborForm::Sprite_Loader = [](TDXImageList& list) {
    return list.Load_Catalogue();
};

namespace {
// Shows a dialog modeless; one already open just comes to the front.
void Show_Dialog(QWidget* dialog) {
    if (!dialog) return;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// A status bar panel: its width, its text until the first tick, and what each tick writes: the
// label followed by the count. The hill's woods are "Anthill" until the first tick and
// "AntHill" after it, as the window has always shown them.
struct TPanel_Def {
    int Width;
    const char* Design_Text;
    const char* Tick_Label; // null: the tick leaves the panel alone
    int32_t TAnt_Hill::*Count = nullptr;
};

const TPanel_Def Panel_Defs[] = {
    {100, "Ants :", "Ants : ", &TAnt_Hill::Live_Ants},
    {150, "Woods in Anthill : ", "Woods in AntHill : ", &TAnt_Hill::Hill_Wood_Count},
    {150, "Carried Woods : ", "Carried Woods : ", &TAnt_Hill::Carried_Woods},
    {150, "Single Woods : ", "Single Woods : ", &TAnt_Hill::Free_Woods},
    {50, "        ", nullptr},
};
static_assert(std::size(Panel_Defs) == std::tuple_size_v<decltype(TVelborForm::Panels)>);
} // namespace

TVelborForm::TVelborForm(const std::string& settings_file, bool create_folder, QWidget* parent)
    : QMainWindow(parent), Create_Settings_Folder(create_folder) {
    VelborForm = this;
    setWindowTitle(QString::fromLatin1(Application_Title));
    setFont(TDialog_Form::Base_Font());
    // The monitored ant's label is drawn with Qt's fonts.
    Install_Qt_Text();

    if (const TResult loaded = Sprite_Loader(DXImageList1); !loaded)
        Sprite_Failure =
            loaded.Message().empty() ? "the sprite list could not be loaded" : loaded.Message();
    DXDraw1_Widget = new TDXDraw_Widget(DXDraw1, this);
    DXDraw1_Widget->On_Mouse_Down = [this](Qt::MouseButton b, int x, int y) {
        DXDraw1MouseDown(b, x, y);
    };
    setCentralWidget(DXDraw1_Widget);
    Build_Menus();
    Build_Status_Bar();

    DXTimer1.Set_Interval(Speeds[Normal_Speed].Interval);
    DXTimer1.ActiveOnly = true;
    DXTimer1.OnTimer = [this](TDXTimer* sender, int lag) { DXTimer1Timer(sender, lag); };
    DXTimer1.Blocked = [this] { return Blocked; };

    if (Sprite_Failure.empty()) FormCreate(settings_file);
    resize(sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TVelborForm::~TVelborForm() {
    FormDestroy();
    if (VelborForm == this) VelborForm = nullptr;
}

void TVelborForm::Build_Menus() {
    auto item = [this](QMenu* menu, const char* caption, void (TVelborForm::*handler)()) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    Simulation1 = menuBar()->addMenu(QStringLiteral("Simulation"));
    Start1 = item(Simulation1, "Start", &TVelborForm::Start1Click);
    Simulation1->addSeparator();
    Exit1 = item(Simulation1, "Exit", &TVelborForm::Exit1Click);

    Options1 = menuBar()->addMenu(QStringLiteral("Options"));
    Settings1 = item(Options1, "Settings", &TVelborForm::Settings1Click);
    Speed1 = item(Options1, "Speed", &TVelborForm::Speed1Click);

    View1 = menuBar()->addMenu(QStringLiteral("View"));
    WoodScanning1 = View1->addAction(QStringLiteral("Wood Scanning"));
    WoodScanning1->setCheckable(true);
    WoodScanning1->setChecked(true);
    StatusBar2 = View1->addAction(QStringLiteral("Status Bar"));
    StatusBar2->setCheckable(true);
    StatusBar2->setChecked(true);
    // The check marks flip by themselves when triggered; the handlers act on the new state.
    connect(WoodScanning1, &QAction::triggered, this, [this] { WoodScanning1Click(); });
    connect(StatusBar2, &QAction::triggered, this, [this] { StatusBar2Click(); });
    View1->addSeparator();
    Ant_Group = new QActionGroup(this);
    Ant_Group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    StopAnt1 = View1->addAction(QStringLiteral("Stop Ant"));
    ControlAnt1 = View1->addAction(QStringLiteral("Control Ant"));
    MonitorAnt1 = View1->addAction(QStringLiteral("Monitor Ant"));
    for (QAction* a : {StopAnt1, ControlAnt1, MonitorAnt1}) {
        a->setCheckable(true);
        Ant_Group->addAction(a);
    }
    ControlAnt1->setChecked(true);

    Help1 = menuBar()->addMenu(QStringLiteral("Help"));
    Ilvanaspage1 = item(Help1, "Ilvana's page", &TVelborForm::Ilvanaspage1Click);
    Help1->addSeparator();
    About1 = item(Help1, "About", &TVelborForm::About1Click);
}

void TVelborForm::Build_Status_Bar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    for (size_t i = 0; i < Panels.size(); ++i) {
        Panels[i] = new QLabel(QString::fromLatin1(Panel_Defs[i].Design_Text), StatusBar1);
        Panels[i]->setFixedWidth(Panel_Defs[i].Width);
        Panels[i]->setFrameShape(QFrame::Panel);
        Panels[i]->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(Panels[i]);
    }
    Panels.back()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar1->setFixedHeight(19);
    setStatusBar(StatusBar1);
}

void TVelborForm::FormCreate(const std::string& settings_file) {
    DXTimer1.Set_Enabled(false);
    Ask_For_Precise_Sleeps();
    World = std::make_unique<TAnt_Hill>();
    World->Settings_File = settings_file;
    Load_Settings_File(*World);

    TUi_Hooks hooks;
    hooks.Pump_Messages = [this] { Pump_Messages(); };
    hooks.Wood_Scanning = [this] { return WoodScanning1->isChecked(); };
    Run_State.emplace(
        TRun_Owner::TParts{World.get(), &DXDraw1, &DXImageList1, std::move(hooks), {}});
}

bool TVelborForm::FormDestroy(bool show_box) {
    if (Destroyed || !World) return Settings_Saved; // no world: the sprites failed to load
    Destroyed = true;
    DXTimer1.Set_Enabled(false);
    Run_State.reset();
    if (Create_Settings_Folder)
        QDir().mkpath(QFileInfo(QString::fromStdString(World->Settings_File)).absolutePath());
    if (const TResult saved = Save_Settings_File(*World); !saved) {
        Settings_Saved = false;
        Save_Failure = saved.Message();
        if (show_box)
            QMessageBox::critical(nullptr, QString::fromLatin1(Application_Title),
                                  QString::fromStdString(Save_Failure) + QLatin1Char('.'));
    }
    return Settings_Saved;
}

void TVelborForm::Pump_Messages() {
    // A turn of the event loop costs microseconds even when nothing waits, and each ant asks
    // for one: after the tick's first, the pump turns only when a message may have waited
    // for a while.
    if (!Pump_Due && Last_Pump.isValid() && Last_Pump.nsecsElapsed() < Pump_Gap_Ns) return;
    Pump_Due = false;
    const bool was_blocked = Blocked;
    Blocked = true;
    const QPointer<TVelborForm> alive(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A message of the pump may have deleted the window.
    if (!alive) return;
    Blocked = was_blocked;
    Last_Pump.start();
}

void TVelborForm::Start1Click() {
    DXTimer1.Set_Enabled(true);
    Start_Colony();
}

void TVelborForm::Exit1Click() {
    close();
}

void TVelborForm::closeEvent(QCloseEvent* event) {
    // A tick interrupted by this command ends at once; no further ticks come.
    DXTimer1.Set_Enabled(false);
    Abandon_Run();
    event->accept();
    QCoreApplication::quit();
}

void TVelborForm::Settings1Click() {
    Show_Dialog(SettingForm);
}

void TVelborForm::Speed1Click() {
    Show_Dialog(SpeedForm);
}

void TVelborForm::About1Click() {
    Show_Dialog(AboutForm);
}

void TVelborForm::WoodScanning1Click() {
    // The action has already flipped its own check mark; the drawing reads it each tick.
}

void TVelborForm::StatusBar2Click() {
    // The check mark has already flipped; the field stays at the drawing area's top-left.
    StatusBar1->setVisible(StatusBar2->isChecked());
}

void TVelborForm::Ilvanaspage1Click() {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    QStringLiteral("It is comming soon"), QMessageBox::Ok, this);
    // Ticks go on behind the box, also when it was opened from inside a tick.
    const bool was_blocked = Blocked;
    Blocked = false;
    box.exec();
    Blocked = was_blocked;
}

void TVelborForm::DXTimer1Timer(TDXTimer*, int) {
    Run_Tick();
}

bool TVelborForm::Run_Tick() {
    // Another window made later holds the run state: this one waits.
    if (!Run_State || !Run_State->Current()) return false;
    Pump_Due = true;
    if (!Tick_Colony()) return false;
    Write_Panels();
    return true;
}

void TVelborForm::Write_Panels() {
    for (size_t i = 0; i < Panels.size(); ++i)
        if (const TPanel_Def& panel = Panel_Defs[i]; panel.Tick_Label) {
            // A label of fixed size takes a new text without laying the status bar out anew;
            // its height is the one the status bar's layout gave it.
            if (Panels[i]->isVisible() && Panels[i]->minimumHeight() != Panels[i]->maximumHeight())
                Panels[i]->setFixedHeight(Panels[i]->height());
            Panels[i]->setText(QString::fromLatin1(panel.Tick_Label) +
                               QString::number(Hill->*panel.Count));
        }
}

void TVelborForm::DXDraw1MouseDown(Qt::MouseButton button, int x, int y) {
    if (!DXTimer1.Enabled()) return;
    if (button == Qt::LeftButton) {
        if (StopAnt1->isChecked()) Hill->Toggle_Stop(x, y);
        if (ControlAnt1->isChecked()) Hill->Select_Control(x, y);
        if (MonitorAnt1->isChecked()) Hill->Select_Monitor(x, y);
    } else if (button == Qt::RightButton) {
        if (ControlAnt1->isChecked()) Hill->Send_Selected(x, y);
    }
}
