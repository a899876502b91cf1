// POSIX (Linux) reading of the machine; on Windows, machine_info_windows.cpp.
#include "sim/platform/machine_info.h"

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {
double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// The first "model name" of /proc/cpuinfo: what the processor calls itself.
std::string Processor_Model() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        // Position 0 lets rfind match at the start of the line alone, without searching the rest
        // of it.
        if (line.rfind("model name", 0) != 0) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // "model name : Abc 2" gives "Abc 2"; nothing but blanks after the colon gives an empty
        // string.
        const size_t from = line.find_first_not_of(" \t", colon + 1);
        return from == std::string::npos ? "" : line.substr(from);
    }
    return "";
}
} // namespace

TMachine_Info Machine_Info() {
    TMachine_Info info;
    char host[256] = {};
    // The byte held back stays zero, so a name cut short at 255 characters is still terminated.
    if (gethostname(host, sizeof host - 1) == 0) info.Host = host;
    info.Processor = Processor_Model();
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, which the cast alone would turn into a huge count.
    info.Cores = cores > 0 ? unsigned(cores) : 0;
    return info;
}

double Processor_Seconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        if (getrusage(who, &usage) == 0) total += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
    return total;
}
