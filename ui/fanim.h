#pragma once
#include <QAction>
#include <QActionGroup>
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
#include "graphics/dx_timer.h"
#include "world/run_owner.h"

class TAnt_Hill;
class TDXDraw_Widget;

// The product's title: the main window's caption and the error box's.
inline constexpr const char* Application_Title = "Velbor " VELBOR_VERSION;

// The main window: menus, the drawing area, the status bar and the frame tick.
class TVelborForm : public QMainWindow {
    Q_OBJECT
  public:
    // settings_file: where the settings are read and written; empty means
    // beside the executable.
    explicit TVelborForm(const std::string& settings_file = {}, QWidget* parent = nullptr);
    ~TVelborForm() override;

    // Components.
    TDXDraw DXDraw1;
    TDXImageList DXImageList1;
    TDXTimer DXTimer1;
    TDXDraw_Widget* DXDraw1_Widget = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 5> Panels{};

    QMenu* Simulation1 = nullptr;
    QMenu* Options1 = nullptr;
    QMenu* View1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Start1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Settings1 = nullptr;
    QAction* Speed1 = nullptr;
    QAction* WoodScanning1 = nullptr;
    QAction* StatusBar2 = nullptr;
    QAction* StopAnt1 = nullptr;
    QAction* ControlAnt1 = nullptr;
    QAction* MonitorAnt1 = nullptr;
    QAction* Ilvanaspage1 = nullptr;
    QAction* About1 = nullptr;
    QActionGroup* Ant_Group = nullptr;

    // Handlers.
    void Start1Click();
    void Exit1Click();
    void Settings1Click();
    void Speed1Click();
    void About1Click();
    void WoodScanning1Click();
    void StatusBar2Click();
    void Ilvanaspage1Click();
    void DXTimer1Timer(TDXTimer* sender, int lag_count);
    void DXDraw1MouseDown(Qt::MouseButton button, int x, int y);

    // One tick as the timer runs it; false when a command inside it ended it.
    bool Run_Tick();

    // Why the sprite list could not be loaded; empty when it was. Such a window has no
    // world: the program shows the reason and ends without touching the settings file.
    std::string Sprite_Error;

    // Loads each new window's sprite list; tests put a failing loader in its place.
    static std::function<bool(TDXImageList&, std::string*)> Sprite_Loader;

    // Saves the settings and releases the run, once; the destructor calls it too. False when
    // the settings could not be saved (after the error box).
    bool FormDestroy();

    // True while the message pump runs inside a tick: the timer must not
    // start another tick from there.
    bool Ticks_Blocked = false;

    // Makes the settings file's folders before saving (the user's configuration folder).
    bool Create_Settings_Folder = false;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate(const std::string& settings_file);
    void Build_Menus();
    void Build_Status_Bar();
    void Pump_Messages();
    void Write_Panels();

    std::unique_ptr<TAnt_Hill> World;
    // Installs this window's world, components and hooks as the run's state.
    std::optional<TRun_Owner> Run_State;
    bool Destroyed = false;
    bool Settings_Saved = true;
};

extern TVelborForm* VelborForm;
