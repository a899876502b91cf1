#pragma once
#include <string>

// The processor's name for the record, from the text of Linux's /proc/cpuinfo: the first
// "model name" (x86, 32-bit ARM); else, as ARM64 has no such line, the first processor's
// "CPU implementer" and "CPU part" codes ("ARM implementer 0x41 part 0xd0c"); else machine,
// the hardware name uname gives ("aarch64"). Plain text in, so it is the same everywhere.
std::string Processor_Name(const std::string& cpuinfo, const std::string& machine);
