#pragma once
#include <csignal>

// The signals that ask for a stop: interrupt, end, hang-up.
inline constexpr int Stop_Signals[] = {SIGINT, SIGTERM, SIGHUP};

// Asks a long run to stop after its current step when the user interrupts,
// the terminal hangs up or the system asks the process to end, so that every
// output can still be completed.
//
// Installs the handlers for SIGINT, SIGTERM and SIGHUP. A second stop signal,
// of any of the three kinds, ends the process at once.
void Install_Stop_Signals();

// Makes a write past the file size limit or into a pipe nobody reads fail with
// an error (EFBIG, EPIPE) instead of ending the process by a signal, so that the
// output is named and its temporary file removed.
void Ignore_Write_Signals();

// True once a stop was asked for.
bool Stop_Requested();

// Forgets a stop asked for, for a host process that goes on after it (the Python module).
void Forget_Stop();
