#pragma once
#include <string>

// The machine a run was made on and what it cost, for the record beside the results. This is
// the POSIX (Linux) reading; a Windows build would read the same through
// machine_info_windows.cpp: GetComputerNameExW, the registry's ProcessorNameString,
// GetSystemInfo and GetProcessTimes.
struct TMachine_Info {
    std::string Host;      // host name; empty when it cannot be read
    std::string Processor; // processor model; empty when it cannot be read
    unsigned Cores = 0;    // processor cores online; 0 when unknown
};

// The machine this process runs on.
TMachine_Info Machine_Info();

// Processor time, user and system, of this process and of its children that have ended and
// been waited for (the worker processes of an experiment), in seconds.
double Processor_Seconds();
