#pragma once
#include <QAction>
#include <QActionGroup>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "host_qt/dx_timer.h"
#include "ui/timer_wake.h"
#include "world/run_owner.h"

class TAnt_Hill;
class TDXDraw_Widget;

// The product's title: the main window's caption and the error box's.
inline constexpr const char* Application_Title = "Velbor " VELBOR_VERSION;

// The main window: menus, the drawing area, the status bar and the frame tick. While it lives
// the global VelborForm names it (the latest made, when tests make several).
class TVelborForm : public QMainWindow {
    Q_OBJECT
  public:
    // settings_file: where the settings are read and written; create_folder: make its folders
    // before saving (the user's configuration folder).
    explicit TVelborForm(const std::string& settings_file, bool create_folder = false,
                         QWidget* parent = nullptr);
    ~TVelborForm() override;

    // The drawing control whose back buffer the tick draws into.
    TDXDraw DXDraw1;
    // The sprites the tick draws with.
    TDXImageList DXImageList1;
    // The frame timer that runs the tick.
    TDXTimer DXTimer1;
    // Wakes DXTimer1 to the nanosecond, where the system can.
    TTimer_Wake DXTimer1_Wake{DXTimer1};
    // The widget that shows DXDraw1 and takes the mouse.
    TDXDraw_Widget* DXDraw1_Widget = nullptr;
    // The status bar with the four counters.
    QStatusBar* StatusBar1 = nullptr;
    // The status bar's panels, left to right.
    std::array<QLabel*, 5> Panels{};

    // Simulation > Start.
    QAction* Start1 = nullptr;
    // Simulation > Exit.
    QAction* Exit1 = nullptr;
    // Options > Settings.
    QAction* Settings1 = nullptr;
    // Options > Speed.
    QAction* Speed1 = nullptr;
    // View > Wood Scanning, a check mark.
    QAction* WoodScanning1 = nullptr;
    // View > Status Bar, a check mark.
    QAction* StatusBar2 = nullptr;
    // View > Stop Ant, Control Ant and Monitor Ant: one of them is checked.
    QAction* StopAnt1 = nullptr;
    QAction* ControlAnt1 = nullptr;
    QAction* MonitorAnt1 = nullptr;
    // Help > Ilvana's page.
    QAction* Ilvanaspage1 = nullptr;
    // Help > About.
    QAction* About1 = nullptr;

    // Switches the timer on and starts a new run.
    void Start1Click();
    // Closes the window, which ends the message loop.
    void Exit1Click();
    // The timer's event: one tick.
    void DXTimer1Timer(TDXTimer* sender, int lag_count);

    // One tick as the timer runs it; false when a command inside it ended it.
    bool Run_Tick();

    // Why the sprite list could not be loaded; empty when it was. Such a window has no
    // world: the program shows the reason and ends without touching the settings file.
    const std::string& Sprite_Error() const { return Sprite_Failure; }

    // Loads each new window's sprite list; tests put a failing loader in its place.
    static std::function<TResult(TDXImageList&)> Sprite_Loader;

    // Saves the settings and releases the run, once; the destructor calls it too. False when
    // the settings could not be saved: after the error box, or without it when show_box is
    // false (the program ending on a signal, which must not wait for a click).
    bool FormDestroy(bool show_box = true);

    // Why the settings could not be saved; empty when they were.
    const std::string& Save_Error() const { return Save_Failure; }

    // True while the message pump runs inside a tick: the timer must not start another tick
    // from there.
    bool Ticks_Blocked() const { return Blocked; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate(const std::string& settings_file);
    void Build_Menus();
    void Build_Status_Bar();
    void Pump_Messages();
    void Write_Panels();

    void Settings1Click();
    void Speed1Click();
    void About1Click();
    void WoodScanning1Click();
    void StatusBar2Click();
    void Ilvanaspage1Click();
    void DXDraw1MouseDown(Qt::MouseButton button, int x, int y);

    QMenu* Simulation1 = nullptr;
    QMenu* Options1 = nullptr;
    QMenu* View1 = nullptr;
    QMenu* Help1 = nullptr;
    QActionGroup* Ant_Group = nullptr;

    std::unique_ptr<TAnt_Hill> World;
    // Installs this window's world, components and hooks as the run's state.
    std::optional<TRun_Owner> Run_State;
    std::string Sprite_Failure;
    bool Blocked = false;
    // When the message pump last returned, and whether the tick's first pump is yet to come.
    QElapsedTimer Last_Pump;
    bool Pump_Due = true;
    static constexpr qint64 Pump_Gap_Ns = 1'000'000;
    bool Create_Settings_Folder = false;
    bool Destroyed = false;
    bool Settings_Saved = true;
    std::string Save_Failure;
};

// The main window of the program.
extern TVelborForm* VelborForm;
