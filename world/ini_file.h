#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EIniFileError : public std::runtime_error {
    using runtime_error::runtime_error;
};

// Reads and writes an INI file the way the Windows profile-string functions do.
// The file is kept as raw bytes so that lines we never touch are saved unchanged.
class TIniFile {
  public:
    explicit TIniFile(std::string file_name); // missing or unreadable file = empty
    // Builds from content already in memory; nothing is read from disk.
    static TIniFile FromText(std::string file_name, std::string content);

    const std::string& FileName() const { return file_name_; }

    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;

    // In memory only. Throw std::invalid_argument for names or values that could not be
    // read back as written (line breaks, '=' in a key, ']' in a section).
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Replaces the file atomically; throws EIniFileError("Unable to write to " + FileName()).
    void UpdateFile();

    std::string Text() const { return text_; }

  private:
    struct TLocation;

    TIniFile(std::string file_name, std::string content);
    TLocation Locate(std::string_view section, std::string_view key) const;
    std::string_view Body() const; // text_ without a leading byte-order mark
    std::string_view NewLineEnd() const;

    std::string file_name_;
    std::string text_;
};

// Reads text as a 32-bit integer like the VCL's StrToIntDef: leading spaces, optional sign,
// decimal digits or '$' and hex digits; nothing after the digits.
std::optional<int32_t> Str_To_Int(std::string_view text);

// An integer as the settings reader takes it: Str_To_Int, with a leading "0x" or "0X" read as "$".
std::optional<int32_t> Profile_To_Int(std::string_view text);
