#pragma once
#include <QCommandLineOption>
#include <QList>
#include <QString>

// What --version prints, in both programs.
inline constexpr const char* Version_Text = "Velbor " VELBOR_VERSION;

// The arithmetic runs are made with, for --version.
inline constexpr const char* Arithmetic_Text =
#ifdef VELBOR_SOFTWARE_EXTENDED
    "arithmetic: software double-extended, correctly rounded sine, cosine and arctangent";
#else
    "arithmetic: x87 double-extended, correctly rounded sine, cosine and arctangent";
#endif

#include <cstdint>
#include <string>
#include <string_view>

// A plain unsigned decimal: digits only, within 64 bits; false for anything else.
bool Parse_Unsigned(const std::string& text, uint64_t& value);

// A command-line word as text for Qt's parser, its bytes kept: well-formed UTF-8 as its
// characters, any other byte b as the lone surrogate U+DC00 + b, which no well-formed text holds.
QString Argument_Text(std::string_view bytes);

// The bytes of a word that Argument_Text gave (or any text, as UTF-8), so that a file name is
// the name given, whatever its encoding.
std::string Argument_Bytes(const QString& text);

// The --help text: the usage lines, then one line per option, name and value
// first, then its description.
QString Command_Line_Help(const QString& usage, const QList<QCommandLineOption>& options);

// An option that takes a value, named in --help by value_name.
inline QCommandLineOption Value_Option(const char* name, const char* value_name, const char* text) {
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(text),
                              QString::fromLatin1(value_name));
}

// An option that takes no value.
inline QCommandLineOption Flag_Option(const QStringList& names, const char* text) {
    return QCommandLineOption(names, QString::fromLatin1(text));
}
