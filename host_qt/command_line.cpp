/*
 * Turns command-line words into values and back, and lays out the help text. Argument_Text and
 * Argument_Bytes are a matched pair: a byte outside well-formed UTF-8 crosses QString as a lone
 * low surrogate and comes out as the same byte.
 */
#include "host_qt/command_line.h"

#include "world/text_encoding.h"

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
        // The widest head sets the column where the descriptions start, so the heads are all built
        // before any line is written.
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
    if (text.empty() || text.size() > 20) return false;
    uint64_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(ch - '0');
        // Checked before multiplying, which would wrap: after 1844674407370955161 a 5 still fits,
        // giving the largest 64-bit value, and a 6 is refused.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

QString Argument_Text(std::string_view bytes) {
    QString text;
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8_Length_At(bytes, i);
        if (n == 0) {
            text += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
        } else {
            text += QString::fromUtf8(bytes.data() + i, qsizetype(n));
            i += n;
        }
    }
    return text;
}

std::string Argument_Bytes(const QString& text) {
    std::string bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0xDC80 && u <= 0xDCFF) {
            bytes += static_cast<char>(u - 0xDC00);
            continue;
        }
        qsizetype n = 1;
        // A pair is taken whole, as its low half may lie in the byte range: U+1F480 is D83D DC80,
        // and DC80 alone would become byte 0x80.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) n = 2;
        bytes += text.mid(i, n).toStdString();
        i += n - 1;
    }
    return bytes;
}
