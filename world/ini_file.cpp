/*
 * Keeps an INI file's text in memory and reads or changes single values in place, leaving the
 * other lines as they are. Reads and writes both go through Locate, which splits the text with
 * Line_At and sorts each line with Parse_Line. Its positions count from Body(), past any byte
 * order mark, so writing adds the mark's length before touching text_. Writes are checked before
 * the first change, so a refused one leaves the text as it was.
 */
#include "world/ini_file.h"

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
    // Without a line end, text_end and end stay equal. WriteString uses that to tell that a line
    // end must be added first.
    TLine line{pos, s.size(), s.size()};
    size_t p = pos;
    while (p < s.size() && s[p] != '\n' && s[p] != '\r')
        ++p;
    if (p == s.size()) return line;
    line.text_end = p;
    // In "a\r\nb" the first line has text_end 1 and end 3, so the pair is skipped as one line end.
    line.end = (s[p] == '\r' && p + 1 < s.size() && s[p + 1] == '\n') ? p + 2 : p + 1;
    return line;
}

enum class TKind { Blank, Comment, Section, Key, Other };

// Both views point into the text that was parsed and hold only while it is unchanged.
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
        // A missing bracket gives npos and the rest of the line is taken, so "[Main" still names
        // Main. Text after the bracket is ignored.
        name = name.substr(0, name.find(']'));
        return {TKind::Section, Trim(name), {}};
    }
    // Only the first equals sign divides: "a=b=c" has the name a and the value "b=c".
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {TKind::Other, {}, {}};
    return {TKind::Key, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// Refuses text that Parse_Line would split or classify differently once written. An equals sign is
// allowed in the value, since only the first one on a line counts.
bool Names_Read_Back(std::string_view section, std::string_view key, std::string_view value) {
    const auto has_line_break = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    // Parse_Line trims before it looks at the first character, so a key such as " ;x" would come
    // back as a comment.
    const std::string_view k = Trim(key);
    return !(has_line_break(section) || has_line_break(key) || has_line_break(value) ||
             section.find(']') != std::string_view::npos ||
             key.find('=') != std::string_view::npos ||
             (!k.empty() && (k.front() == ';' || k.front() == '[')));
}

// A lone LF straight after a lone CR would merge with it into one CRLF; so would a lone CR
// straight before a lone LF.
std::string_view End_After(std::string_view eol, char previous) {
    return (eol == "\n" && previous == '\r') ? "\r\n" : eol;
}

std::string_view End_Before(std::string_view eol, char next) {
    return (eol == "\r" && next == '\n') ? "\r\n" : eol;
}

} // namespace

// Accepts leading spaces, one sign, an optional $ for hex, then digits to the very end. Anything
// else, a trailing space included, gives nullopt.
std::optional<int32_t> Str_To_Int(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    // Empty text, a lone sign or a lone $ has no digits and is refused.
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
        // Testing after each digit keeps value below 2^32 before the next multiplication, so the
        // 64-bit arithmetic cannot overflow however long the text is.
        if (value > limit) return std::nullopt;
    }
    // Unsigned arithmetic: hex wraps to two's complement, and -2147483648 needs no int64 tricks.
    uint32_t bits = static_cast<uint32_t>(value);
    // "$FFFFFFFF" gives -1 without a sign, and "-$1" gives -1 through this negation.
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

struct TIniFile::TLocation {
    bool section_found = false;
    TLine last_key_line; // the header while the section has no keys
    std::optional<TLine> key_line;
};

TIniFile::TIniFile(std::string file_name) : file_name_(std::move(file_name)) {}

TIniFile::TIniFile(std::string file_name, std::string content) : file_name_(std::move(file_name)) {
    Take_Bytes(std::move(content));
}

TIniFile TIniFile::FromText(std::string file_name, std::string content) {
    return TIniFile(std::move(file_name), std::move(content));
}

TIniFile TIniFile::FromUnreadable(std::string file_name) {
    TIniFile ini(std::move(file_name));
    ini.unreadable_ = true;
    return ini;
}

// When decoding fails, text_ and encoding_ keep their earlier values and only the flag records it.
void TIniFile::Take_Bytes(std::string bytes) {
    std::optional<TDecoded_Text> decoded = Decode_Text(std::move(bytes));
    if (!decoded) {
        unreadable_ = true;
        return;
    }
    encoding_ = decoded->Encoding;
    text_ = std::move(decoded->Text);
}

// The mark stays in text_ and is merely skipped here. The view is invalid once text_ changes.
std::string_view TIniFile::Body() const {
    std::string_view body = text_;
    if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
    return body;
}

// The file's first line end sets the style of new lines: CRLF, LF or a lone CR.
std::string_view TIniFile::NewLineEnd() const {
    const std::string_view body = Body();
    const size_t p = body.find_first_of("\r\n");
    // Text without any line end gets LF.
    if (p == std::string_view::npos || body[p] == '\n') return "\n";
    return (p + 1 < body.size() && body[p + 1] == '\n') ? "\r\n" : "\r";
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
            // The next header ends the search, so a later section of the same name is not looked
            // at even if the key is missing from the first.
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
            // Moves on only for keys, so a new key is inserted after the last one and before any
            // blank lines or comments that close the section.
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
    // Removes one matching pair of quotes, so "'5'" without its outer quotes here gives 5. The
    // size test keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const std::optional<std::string> text = ReadString(section, key);
    if (!text) return def;
    // A missing key and a value that is not a number both give the default.
    return Profile_To_Int(*text).value_or(def);
}

std::optional<int32_t> Profile_To_Int(std::string_view text) {
    // "0x1E" is read as "$1E".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return Str_To_Int("$" + std::string(text.substr(2)));
    return Str_To_Int(text);
}

TResult TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

TResult TIniFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    if (!Names_Read_Back(section, key, value))
        return TResult::Fail(TFailure_Kind::Usage, "Invalid INI section, key or value");
    if (encoding_ != TText_Encoding::Eight_Bit &&
        !(Is_Utf8(section) && Is_Utf8(key) && Is_Utf8(value)))
        return TResult::Fail(TFailure_Kind::Usage, "Text for a UTF-16 INI file is not UTF-8");
    const TLocation loc = Locate(section, key);
    // The length of the byte order mark: 3 when present, otherwise 0.
    const size_t offset = text_.size() - Body().size();
    const std::string_view eol = NewLineEnd();
    const std::string key_line = std::string(key) + "=" + std::string(value);

    if (loc.key_line) {
        // Replaces the text but not the line end. Spacing goes with the old text: "  a = 1"
        // becomes "a=2" when a is set to 2.
        text_.replace(offset + loc.key_line->begin, loc.key_line->text_end - loc.key_line->begin,
                      key_line);
        return {};
    }
    if (loc.section_found) {
        const TLine& after = loc.last_key_line;
        const size_t at = offset + after.end;
        std::string insert;
        // Adding y=2 to "[A]\nx=1" first closes the last line, giving "[A]\nx=1\ny=2\n".
        if (after.text_end == after.end) insert += eol; // it was the last line, without an end
        insert += key_line;
        insert += at < text_.size() ? End_Before(eol, text_[at]) : eol;
        text_.insert(at, insert);
        return {};
    }
    std::string tail;
    // Leaves a blank line before the new section, closing an unfinished last line first: "x=1" is
    // followed by two line ends, "x=1\n" by one more. An empty body gets neither.
    if (!Body().empty()) {
        if (text_.back() != '\r' && text_.back() != '\n') tail += eol;
        tail += tail.empty() ? End_After(eol, text_.back()) : eol;
    }
    tail += "[" + std::string(section) + "]";
    tail += eol;
    tail += key_line;
    tail += eol;
    text_ += tail;
    return {};
}
