#include "world/run_owner.h"

#include "ants/tolvek.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "world/colony.h"
#include "world/velbor.h"

namespace {
// The owner whose state is installed now; owners below it are reached through Below.
TRun_Owner* Top = nullptr;
} // namespace

TRun_Owner::TRun_Owner(TParts parts) : Below(Top) {
    // A tick of the run being replaced must not go on with this run's state.
    Abandon_Run();
    Saved.World = Hill;
    Saved.Ants = std::move(Array_Ants);
    Saved.Queen = std::move(Queen);
    Saved.Draw = DXDraw1;
    Saved.Sprites = DXImageList1;
    Saved.Hooks = std::move(Ui_Hooks);
    Saved.Clock = Current_Reseed_Clock();

    Hill = parts.World;
    Array_Ants.clear();
    Queen.reset();
    DXDraw1 = parts.Draw;
    DXImageList1 = parts.Sprites;
    Ui_Hooks = std::move(parts.Hooks);
    if (parts.Clock) Set_Reseed_Clock(std::move(*parts.Clock));

    if (Below) Below->Above = this;
    Top = this;
}

TRun_Owner::~TRun_Owner() {
    if (Above) {
        // A later owner is installed: its state stays, and what this owner
        // replaced is what that one puts back when it ends. This owner's run
        // was abandoned when the later one was installed.
        Above->Saved = std::move(Saved);
        Above->Below = Below;
        if (Below) Below->Above = Above;
        return;
    }
    Abandon_Run();
    // Workers still held by an unwinding tick live on until it lets them go.
    Array_Ants = std::move(Saved.Ants);
    Queen = std::move(Saved.Queen);
    Hill = Saved.World;
    DXDraw1 = Saved.Draw;
    DXImageList1 = Saved.Sprites;
    Ui_Hooks = std::move(Saved.Hooks);
    Set_Reseed_Clock(std::move(Saved.Clock));
    Top = Below;
    if (Below) Below->Above = nullptr;
}
