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
    // A copy, since a message may end the run and put other hooks in place.
    if (const auto pump = Ui_Hooks.Pump_Messages) pump();
}

inline bool Wood_Scanning_Checked() {
    return Ui_Hooks.Wood_Scanning ? Ui_Hooks.Wood_Scanning() : true;
}
