#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/result.h"
#include "world/text_encoding.h"

// Reads and writes an INI file the way the Windows profile-string functions do, in memory.
// The file is kept as raw bytes (UTF-16 as UTF-8) so that lines we never touch are saved
// unchanged, in the file's own encoding and line ends. Reading it from disk and replacing it
// there is the hosts' (host_qt/settings_file.h): the core touches no file.
class TIniFile {
  public:
    // Builds from the bytes of a file already in memory; nothing is read from disk.
    static TIniFile FromText(std::string file_name, std::string content);
    // A file that exists but could not be read: empty, and never written over.
    static TIniFile FromUnreadable(std::string file_name);

    const std::string& FileName() const { return file_name_; }

    // True when the file exists but could not be read (or is UTF-16 cut in mid-character):
    // it reads as empty and saving it is refused.
    bool Unreadable() const { return unreadable_; }

    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;

    // In memory only. Refuses names or values that could not be read back as written (line
    // breaks, '=' in a key, ']' in a section, text that is not UTF-8 in a UTF-16 file).
    TResult WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // As WriteInteger, for text.
    TResult WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The bytes saving the file writes.
    std::string Text() const { return Encode_Text(encoding_, text_); }

  private:
    struct TLocation;

    explicit TIniFile(std::string file_name);
    TIniFile(std::string file_name, std::string content);
    void Take_Bytes(std::string bytes);
    TLocation Locate(std::string_view section, std::string_view key) const;
    std::string_view Body() const; // text_ without a leading byte-order mark
    std::string_view NewLineEnd() const;

    std::string file_name_;
    std::string text_; // 8-bit: the bytes as they are; UTF-16: as UTF-8, without the mark
    TText_Encoding encoding_ = TText_Encoding::Eight_Bit;
    bool unreadable_ = false;
};

// Reads text as a 32-bit integer like the VCL's StrToIntDef: leading spaces, optional sign,
// decimal digits or '$' and hex digits; nothing after the digits.
std::optional<int32_t> Str_To_Int(std::string_view text);

// An integer as the settings reader takes it: Str_To_Int, with a leading "0x" or "0X" read as "$".
std::optional<int32_t> Profile_To_Int(std::string_view text);
