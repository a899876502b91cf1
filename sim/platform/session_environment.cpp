// POSIX only: isatty, getuid and mkdir. On Windows Is_Terminal would be
// _isatty(_fileno(stream)), and Ensure_Runtime_Folder would do nothing, as Qt wants such a
// folder only on Unix desktops.
#include "sim/platform/session_environment.h"

#include <QByteArray>
#include <QtGlobal>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool Is_Terminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

void Ensure_Runtime_Folder() {
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) return;
    const std::string runtime = "/tmp/runtime-" + std::to_string(::getuid());
    ::mkdir(runtime.c_str(), 0700); // private from the start; an existing one is kept
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
}
