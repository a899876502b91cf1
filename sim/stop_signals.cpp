#include "sim/stop_signals.h"

#include <csignal>
#include <initializer_list>

// POSIX only. On Windows the same would be SetConsoleCtrlHandler with a
// handler that calls Request_Stop for CTRL_C_EVENT, CTRL_BREAK_EVENT and
// CTRL_CLOSE_EVENT.
namespace {
volatile std::sig_atomic_t Stop_Flag = 0;

extern "C" void On_Stop_Signal(int) {
    Stop_Flag = 1;
}
} // namespace

void Install_Stop_Signals() {
    struct sigaction action = {};
    action.sa_handler = On_Stop_Signal;
    sigemptyset(&action.sa_mask);
    // Writes in progress carry on; the handler then goes back to the default.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool Stop_Requested() {
    return Stop_Flag != 0;
}

void Request_Stop() {
    Stop_Flag = 1;
}
