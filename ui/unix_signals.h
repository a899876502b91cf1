#pragma once
#include <QObject>
#include <csignal>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into the Qt signal Received, delivered by the event loop,
// so that they end the program the way its own commands do. The handler only writes the
// signal's number into a socket pair; the event loop reads it. One object at a time; when the
// socket pair cannot be made, the signals keep their former handling.
//
// POSIX only. On Windows, SetConsoleCtrlHandler (Ctrl+C, closing the console, logoff and
// shutdown) and the WM_QUERYENDSESSION/WM_ENDSESSION messages would take its place.
class TUnix_Signals : public QObject {
    Q_OBJECT
  public:
    explicit TUnix_Signals(QObject* parent = nullptr);
    // Puts back the handlers it replaced.
    ~TUnix_Signals() override;

  signals:
    // One of the three signals arrived.
    void Received(int signal_number);

  private:
    void Read_Signal();

    QSocketNotifier* Notifier = nullptr;
    struct sigaction Previous[3] = {};
    bool Installed[3] = {};
};
