/*
 * Lays out help text in two passes, since the description column depends on the widest option
 * head, and strictly reads decimal 64-bit numbers, refusing signs, spaces and overflow.
 */
#include "world/command_line.h"

#include <QStringList>
#include <algorithm>

QString Command_Line_Help(const QString& usage, const QList<QCommandLineOption>& options) {
    QStringList heads;
    qsizetype width = 0;
    for (const QCommandLineOption& o : options) {
        QStringList names;
        for (const QString& n : o.names())
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString head = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty()) head += QLatin1Char(' ') + o.valueName();
        width = std::max(width, head.size());
        heads << head;
    }
    QString text = usage + QStringLiteral("\n\nOptions:\n");
    for (qsizetype i = 0; i < options.size(); ++i)
        text += QStringLiteral("  ") + heads[i].leftJustified(width + 2) +
                options[i].description() + QLatin1Char('\n');
    return text;
}

bool Parse_Unsigned(const std::string& text, uint64_t& value) {
    // UINT64_MAX has 20 digits; leading zeros count towards this limit too.
    if (text.empty() || text.size() > 20) return false;
    uint64_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(ch - '0');
        // Tested before multiplying, which could wrap: after 1844674407370955161 a final 5 passes
        // and a 6 is refused.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    // Reached only on success, so refused text leaves the caller's value unchanged.
    value = v;
    return true;
}
