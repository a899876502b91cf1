#include "ui/unix_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// [0]: written by the handler, [1]: read by the event loop.
int Pair[2] = {-1, -1};

void On_Signal(int signal_number) {
    const int saved = errno; // the interrupted code may be about to read errno
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    // Non-blocking: with the socket full, the signals already waiting end the program anyway.
    [[maybe_unused]] const ssize_t n = ::write(Pair[0], &byte, 1);
    errno = saved;
}
} // namespace

TUnix_Signals::TUnix_Signals(QObject* parent) : QObject(parent) {
    if (Pair[0] >= 0) return; // another object has them
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) != 0) {
        Pair[0] = Pair[1] = -1;
        return;
    }
    ::fcntl(Pair[0], F_SETFL, ::fcntl(Pair[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(Pair[1], F_SETFL, ::fcntl(Pair[1], F_GETFL) | O_NONBLOCK);
    Notifier = new QSocketNotifier(Pair[1], QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &TUnix_Signals::Read_Signal);

    struct sigaction action {};
    action.sa_handler = On_Signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        Installed[i] = ::sigaction(kSignals[i], &action, &Previous[i]) == 0;
}

TUnix_Signals::~TUnix_Signals() {
    if (!Notifier) return;
    for (int i = 0; i < 3; ++i)
        if (Installed[i]) ::sigaction(kSignals[i], &Previous[i], nullptr);
    delete Notifier;
    ::close(Pair[0]);
    ::close(Pair[1]);
    Pair[0] = Pair[1] = -1;
}

void TUnix_Signals::Read_Signal() {
    unsigned char byte = 0;
    while (::read(Pair[1], &byte, 1) == 1)
        emit Received(byte);
}
