#pragma once
#include <csignal>
#include <iterator>

#include "sim/platform/stop_signals.h"

// Stop signals caught as velbor-sim catches them, for a host process with handlers of its own
// (the Python module): made, it installs the stop handlers; destroyed, it puts the host's
// handlers back and forgets the stop, so that the host can ask again. POSIX only; on Windows
// the console control handler would be added and removed the same way.
class TStop_Signals_Scope {
  public:
    // Saves the host's handlers and installs the stop handlers.
    TStop_Signals_Scope();
    // Puts the host's handlers back and forgets any stop asked for meanwhile.
    ~TStop_Signals_Scope();
    TStop_Signals_Scope(const TStop_Signals_Scope&) = delete;
    TStop_Signals_Scope& operator=(const TStop_Signals_Scope&) = delete;

  private:
    struct sigaction Saved[std::size(Stop_Signals)];
};
