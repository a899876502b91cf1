#include "world/ini_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "world/names.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool Is_Blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && Is_Blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && Is_Blank(s.back()))
        s.remove_suffix(1);
    return s;
}

struct TLine {
    size_t begin = 0;    // first byte of the text
    size_t text_end = 0; // first byte of the line end
    size_t end = 0;      // first byte of the next line
};

// CRLF, LF and a lone CR all end a line; the last line may have no end.
TLine Line_At(std::string_view s, size_t pos) {
    TLine line{pos, s.size(), s.size()};
    size_t p = pos;
    while (p < s.size() && s[p] != '\n' && s[p] != '\r')
        ++p;
    if (p == s.size()) return line;
    line.text_end = p;
    line.end = (s[p] == '\r' && p + 1 < s.size() && s[p + 1] == '\n') ? p + 2 : p + 1;
    return line;
}

enum class TKind { Blank, Comment, Section, Key, Other };

struct TParsed {
    TKind kind = TKind::Other;
    std::string_view name;
    std::string_view value;
};

TParsed Parse_Line(std::string_view text) {
    const std::string_view t = Trim(text);
    if (t.empty()) return {TKind::Blank, {}, {}};
    if (t.front() == ';') return {TKind::Comment, {}, {}};
    if (t.front() == '[') {
        std::string_view name = t.substr(1);
        name = name.substr(0, name.find(']'));
        return {TKind::Section, Trim(name), {}};
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {TKind::Other, {}, {}};
    return {TKind::Key, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

[[noreturn]] void Fail_Write(const std::string& file_name) {
    throw EIniFileError("Unable to write to " + file_name);
}

bool Write_All(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// O_EXCL with our own names instead of mkstemp so the kernel applies the umask to new files.
int Create_Temp(const std::string& base, std::string& temp_name) {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 gen(seed());
    std::uniform_int_distribution<size_t> pick(0, sizeof(kChars) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_name = base + ".tmp-";
        for (int i = 0; i < 6; ++i)
            temp_name += kChars[pick(gen)];
        const int fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::string Folder_Of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void Check_Names(std::string_view section, std::string_view key, std::string_view value) {
    const auto has_line_break = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    const std::string_view k = Trim(key);
    if (has_line_break(section) || has_line_break(key) || has_line_break(value) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        (!k.empty() && (k.front() == ';' || k.front() == '[')))
        throw std::invalid_argument("Invalid INI section, key or value");
}

} // namespace

std::optional<int32_t> Str_To_Int(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    if (i == text.size()) return std::nullopt;

    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (value > limit) return std::nullopt;
    }
    // Unsigned arithmetic: hex wraps to two's complement, and -2147483648 needs no int64 tricks.
    uint32_t bits = static_cast<uint32_t>(value);
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

struct TIniFile::TLocation {
    bool section_found = false;
    TLine last_key_line; // the header while the section has no keys
    std::optional<TLine> key_line;
};

TIniFile::TIniFile(std::string file_name) : file_name_(std::move(file_name)) {
    // Only regular files: a FIFO or device could block or never end.
    const int fd = ::open(file_name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string content;
        content.reserve(static_cast<size_t>(st.st_size));
        char buf[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                content.clear();
                break;
            }
            if (n == 0) break;
            content.append(buf, static_cast<size_t>(n));
        }
        text_ = std::move(content);
    }
    ::close(fd);
}

TIniFile::TIniFile(std::string file_name, std::string content)
    : file_name_(std::move(file_name)), text_(std::move(content)) {}

TIniFile TIniFile::FromText(std::string file_name, std::string content) {
    return TIniFile(std::move(file_name), std::move(content));
}

std::string_view TIniFile::Body() const {
    std::string_view body = text_;
    if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
    return body;
}

std::string_view TIniFile::NewLineEnd() const {
    const std::string_view body = Body();
    const size_t p = body.find_first_of("\r\n");
    if (p != std::string_view::npos && body[p] == '\r' && p + 1 < body.size() &&
        body[p + 1] == '\n')
        return "\r\n";
    return "\n";
}

// Positions are offsets into Body(); the first matching section and key win.
TIniFile::TLocation TIniFile::Locate(std::string_view section, std::string_view key) const {
    const std::string_view body = Body();
    section = Trim(section);
    key = Trim(key);
    TLocation loc;
    for (size_t pos = 0; pos < body.size();) {
        const TLine line = Line_At(body, pos);
        pos = line.end;
        const TParsed parsed = Parse_Line(body.substr(line.begin, line.text_end - line.begin));
        if (parsed.kind == TKind::Section) {
            if (loc.section_found) break;
            if (Same_Name(parsed.name, section)) {
                loc.section_found = true;
                loc.last_key_line = line;
            }
        } else if (loc.section_found && parsed.kind == TKind::Key) {
            if (Same_Name(parsed.name, key)) {
                loc.key_line = line;
                break;
            }
            loc.last_key_line = line;
        }
    }
    return loc;
}

std::optional<std::string> TIniFile::ReadString(std::string_view section,
                                                std::string_view key) const {
    const TLocation loc = Locate(section, key);
    if (!loc.key_line) return std::nullopt;
    const std::string_view body = Body();
    const TParsed parsed =
        Parse_Line(body.substr(loc.key_line->begin, loc.key_line->text_end - loc.key_line->begin));
    std::string_view value = parsed.value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const std::optional<std::string> text = ReadString(section, key);
    if (!text) return def;
    return Profile_To_Int(*text).value_or(def);
}

std::optional<int32_t> Profile_To_Int(std::string_view text) {
    // "0x1E" is read as "$1E".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return Str_To_Int("$" + std::string(text.substr(2)));
    return Str_To_Int(text);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Check_Names(section, key, value);
    const TLocation loc = Locate(section, key);
    const size_t offset = text_.size() - Body().size();
    const std::string eol(NewLineEnd());
    std::string key_line = std::string(key) + "=" + std::string(value);

    if (loc.key_line) {
        text_.replace(offset + loc.key_line->begin, loc.key_line->text_end - loc.key_line->begin,
                      key_line);
        return;
    }
    if (loc.section_found) {
        const TLine& after = loc.last_key_line;
        std::string insert;
        if (after.text_end == after.end) insert += eol; // it was the last line, without an end
        insert += key_line + eol;
        text_.insert(offset + after.end, insert);
        return;
    }
    std::string tail;
    if (!Body().empty()) {
        if (text_.back() != '\r' && text_.back() != '\n') tail += eol;
        // A lone LF straight after a lone CR would merge with it into one CRLF.
        tail += (tail.empty() && text_.back() == '\r' && eol == "\n") ? "\r\n" : eol;
    }
    tail += "[" + std::string(section) + "]" + eol + key_line + eol;
    text_ += tail;
}

void TIniFile::UpdateFile() {
    std::string target = file_name_;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        // rename() only needs the folder writable; a read-only file must still refuse.
        if (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            Fail_Write(file_name_);
        // Replace the file a symbolic link points to, not the link.
        if (char* real = ::realpath(file_name_.c_str(), nullptr)) {
            target = real;
            ::free(real);
        }
    }

    std::string temp_name;
    const int fd = Create_Temp(target, temp_name);
    if (fd < 0) Fail_Write(file_name_);
    bool ok = Write_All(fd, text_);
    if (ok && exists) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp_name.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp_name.c_str());
        Fail_Write(file_name_);
    }
    // Make the rename itself durable; the new content is already in place if this fails.
    const int dir = ::open(Folder_Of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
