// Loads arbitrary bytes as a settings file, writes the seven game keys back and checks that
// they read back as written while every other line survives unchanged.
#include "world/ini_file.h"
#include "world/text_encoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kSection = "Options";
constexpr std::array<std::string_view, 7> kKeys = {
    "num_tolvek", "num_vetvicek",       "num_vet_v_velbor",  "num_eggs",
    "roz_velbor", "positon_ant_hill_x", "positon_ant_hill_y"};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "ini_fuzz: %s\n", what);
    std::abort();
}

struct TFuzzLine {
    std::string_view text;
    std::string_view eol;
};

// Written apart from the library so a shared mistake does not hide itself.
std::vector<TFuzzLine> Split(std::string_view s) {
    std::vector<TFuzzLine> lines;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t p = pos;
        while (p < s.size() && s[p] != '\r' && s[p] != '\n')
            ++p;
        size_t end = p;
        if (p < s.size())
            end = (s[p] == '\r' && p + 1 < s.size() && s[p + 1] == '\n') ? p + 2 : p + 1;
        lines.push_back({s.substr(pos, p - pos), s.substr(p, end - p)});
        pos = end;
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool Same_Ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lo = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        if (lo(a[i]) != lo(b[i])) return false;
    }
    return true;
}

// Lines the writer may add or replace; all others must come through untouched and in order.
bool May_Change(std::string_view text) {
    const std::string_view t = Trim(text);
    if (t.empty() || text == "[Options]") return true;
    if (t.front() == ';' || t.front() == '[') return false;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view name = Trim(t.substr(0, eq));
    for (std::string_view key : kKeys)
        if (Same_Ascii(name, key)) return true;
    return false;
}

void Check_Untouched(std::string_view before, std::string_view after) {
    // The byte-order mark belongs to the file, not to its first line.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (before.starts_with(bom) != after.starts_with(bom)) Fail("byte-order mark changed");
    if (before.starts_with(bom)) {
        before.remove_prefix(bom.size());
        after.remove_prefix(bom.size());
    }
    std::vector<TFuzzLine> old_lines, new_lines;
    for (const TFuzzLine& l : Split(before))
        if (!May_Change(l.text)) old_lines.push_back(l);
    for (const TFuzzLine& l : Split(after))
        if (!May_Change(l.text)) new_lines.push_back(l);
    if (old_lines.size() != new_lines.size()) Fail("untouched line lost or added");
    for (size_t i = 0; i < old_lines.size(); ++i) {
        if (old_lines[i].text != new_lines[i].text) Fail("untouched line changed");
        // Only a final line without an end may gain one.
        if (old_lines[i].eol != new_lines[i].eol && !old_lines[i].eol.empty())
            Fail("line end changed");
    }
}

void Check_Values(const std::string& text, const std::array<int32_t, 7>& values) {
    const TIniFile again = TIniFile::FromText("fuzz.ini", text);
    for (size_t i = 0; i < kKeys.size(); ++i) {
        const std::optional<std::string> s = again.ReadString(kSection, kKeys[i]);
        if (!s || *s != std::to_string(values[i])) Fail("value did not read back as written");
        if (again.ReadInteger(kSection, kKeys[i], values[i] ^ 1) != values[i])
            Fail("integer did not read back as written");
    }
}

// The text as the reader sees it: UTF-16 with a byte-order mark as UTF-8.
TDecoded_Text Decoded(const std::string& bytes) {
    std::optional<TDecoded_Text> d = Decode_Text(bytes);
    if (!d) Fail("text of a readable file did not decode");
    return *d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    TIniFile ini = TIniFile::FromText("fuzz.ini", original);
    // UTF-16 has a byte-order mark, or one zero byte among its first two; two are no text.
    const bool marked = original.starts_with("\xFF\xFE") || original.starts_with("\xFE\xFF");
    const bool zeros = !marked && size >= 1 && (data[0] == 0 || (size >= 2 && data[1] == 0));
    const bool unreadable = ((marked || zeros) && size % 2 != 0) ||
                            (zeros && size >= 2 && data[0] == 0 && data[1] == 0);
    if (ini.Unreadable() != unreadable) Fail("readable text taken as unreadable, or the reverse");
    if (ini.Unreadable()) return 0; // never written: nothing more to check
    if (ini.Text() != original) Fail("loading changed the text");
    const TDecoded_Text plain = Decoded(original);

    // Defaults taken from the input so that negative and extreme values get written too.
    std::array<int32_t, 7> values{};
    for (size_t i = 0; i < kKeys.size(); ++i) {
        uint32_t def = 0;
        if (size >= 4 * (i + 1)) std::memcpy(&def, data + 4 * i, 4);
        values[i] = ini.ReadInteger(kSection, kKeys[i], static_cast<int32_t>(def));
    }
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (!ini.WriteInteger(kSection, kKeys[i], values[i])) Fail("a game key was refused");
    const std::string first = ini.Text();
    Check_Values(first, values);
    if (Decoded(first).Encoding != plain.Encoding) Fail("encoding changed");
    Check_Untouched(plain.Text, Decoded(first).Text);

    // Writing the same values again must change nothing.
    TIniFile reparsed = TIniFile::FromText("fuzz.ini", first);
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (!reparsed.WriteInteger(kSection, kKeys[i], values[i])) Fail("a game key was refused");
    if (reparsed.Text() != first) Fail("rewriting the same values changed the text");

    // Different values, over the already written lines.
    for (int32_t& v : values)
        v = ~v;
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (!ini.WriteInteger(kSection, kKeys[i], values[i])) Fail("a game key was refused");
    Check_Values(ini.Text(), values);
    Check_Untouched(plain.Text, Decoded(ini.Text()).Text);
    return 0;
}
