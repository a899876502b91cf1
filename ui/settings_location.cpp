/*
 * Picks the path of option.ini by looking at the disk on each call, and creates nothing.
 */
#include "ui/settings_location.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

TSettings_Location Settings_Location() {
    const QString portable = QCoreApplication::applicationDirPath() + QStringLiteral("/INI_Files");
    // A plain file named INI_Files does not count.
    if (QFileInfo(portable).isDir()) return {portable + QStringLiteral("/option.ini"), false};
    // An installed program's folder is not the user's to write.
    return {QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                QStringLiteral("/INI_Files/option.ini"),
            true};
}
