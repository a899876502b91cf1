// POSIX only: see the header for Windows.
#include "sim/platform/stop_signals_scope.h"

#include <iterator>

#include "sim/platform/stop_signals.h"

TStop_Signals_Scope::TStop_Signals_Scope() : Saved{} {
    for (size_t i = 0; i < std::size(Stop_Signals); ++i)
        sigaction(Stop_Signals[i], nullptr, &Saved[i]);
    // Cleared first, because Install_Stop_Signals installs nothing while a stop is flagged.
    Forget_Stop();
    Install_Stop_Signals();
}

TStop_Signals_Scope::~TStop_Signals_Scope() {
    for (size_t i = 0; i < std::size(Stop_Signals); ++i)
        sigaction(Stop_Signals[i], &Saved[i], nullptr);
    // Comes after the restore, so a signal caught before it leaves no stop behind.
    Forget_Stop();
}
