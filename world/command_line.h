#pragma once
#include <QCommandLineOption>
#include <QList>
#include <QString>

// What --version prints, in both programs.
inline constexpr const char* Version_Text = "Velbor 2.0";

// The --help text: the usage lines, then one line per option, name and value
// first, then its description.
QString Command_Line_Help(const QString& usage, const QList<QCommandLineOption>& options);
