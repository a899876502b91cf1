// POSIX only. On Windows the same would be SetConsoleCtrlHandler with a
// handler that sets the stop flag for CTRL_C_EVENT, CTRL_BREAK_EVENT and
// CTRL_CLOSE_EVENT; there is neither SIGPIPE nor SIGXFSZ to ignore.
#include "sim/platform/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace {
volatile std::sig_atomic_t Stop_Flag = 0;

extern "C" void On_Stop_Signal(int) {
    Stop_Flag = 1;
    // Whatever comes next, TERM after INT included, ends the process at once.
    struct sigaction fall_back = {};
    fall_back.sa_handler = SIG_DFL;
    sigemptyset(&fall_back.sa_mask);
    for (int signal : Stop_Signals)
        sigaction(signal, &fall_back, nullptr);
}
} // namespace

void Install_Stop_Signals() {
    if (Stop_Flag) return; // already stopped: the next signal must end the process
    struct sigaction action = {};
    action.sa_handler = On_Stop_Signal;
    sigemptyset(&action.sa_mask);
    // The others wait while the handler runs, so two at once cannot both be caught.
    for (int signal : Stop_Signals)
        sigaddset(&action.sa_mask, signal);
    // Writes in progress carry on.
    action.sa_flags = SA_RESTART;
    for (int signal : Stop_Signals)
        sigaction(signal, &action, nullptr);
}

void Ignore_Write_Signals() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signal : {SIGPIPE, SIGXFSZ})
        sigaction(signal, &ignore, nullptr);
}

bool Stop_Requested() {
    return Stop_Flag != 0;
}

void Forget_Stop() {
    Stop_Flag = 0;
}
