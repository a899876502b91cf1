#pragma once
// Helpers for tests that run a built program as a child process.
#include "tests/read_file.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <fstream>
#include <iterator>
#include <string>

// The whole file, or nothing when it cannot be read.
inline std::string Read(const QString& path) {
    return Slurp(path.toStdString());
}

// True once the process has a handler for the signal: before that it would simply die.
// Linux only (/proc); other systems would need the child to say so itself.
inline bool Catches(qint64 pid, int signal_number) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal_number - 1)) & 1;
    return false;
}
