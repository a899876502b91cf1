// POSIX (Linux) reading of the machine; on Windows, machine_info_windows.cpp.
#include "sim/platform/machine_info.h"

#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "sim/platform/processor_name.h"

namespace {
double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// What the processor calls itself, or, where /proc/cpuinfo does not say, the machine.
std::string Processor_Model() {
    std::ifstream in("/proc/cpuinfo");
    std::ostringstream cpuinfo;
    cpuinfo << in.rdbuf();
    utsname system{};
    return Processor_Name(cpuinfo.str(), uname(&system) == 0 ? system.machine : "");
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
