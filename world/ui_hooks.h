#pragma once
#include <functional>

// The only ways the simulation reaches the user interface. Without a user
// interface they do nothing (the pump) or answer "checked" (scanning).
struct TUi_Hooks {
    // Dispatches every pending window message and returns when none is left.
    std::function<void()> Pump_Messages;
    // Whether the "Wood Scanning" menu item is checked.
    std::function<bool()> Wood_Scanning;
};

extern TUi_Hooks Ui_Hooks;

inline void Pump_Messages() {
    if (Ui_Hooks.Pump_Messages) Ui_Hooks.Pump_Messages();
}

inline bool Wood_Scanning_Checked() {
    return Ui_Hooks.Wood_Scanning ? Ui_Hooks.Wood_Scanning() : true;
}
