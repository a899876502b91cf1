// POSIX only: see the header for Windows.
#include "sim/platform/stop_signals_scope.h"

#include "sim/platform/stop_signals.h"

namespace {
constexpr int Scoped_Signals[] = {SIGINT, SIGTERM, SIGHUP};
} // namespace

TStop_Signals_Scope::TStop_Signals_Scope() : Saved{} {
    for (int i = 0; i < 3; ++i)
        sigaction(Scoped_Signals[i], nullptr, &Saved[i]);
    Forget_Stop();
    Install_Stop_Signals();
}

TStop_Signals_Scope::~TStop_Signals_Scope() {
    for (int i = 0; i < 3; ++i)
        sigaction(Scoped_Signals[i], &Saved[i], nullptr);
    Forget_Stop();
}
