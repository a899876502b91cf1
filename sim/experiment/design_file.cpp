#include "sim/experiment/design_file.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "world/names.h"
#include "world/settings_keys.h"
#include "world/text_encoding.h"

namespace {
// As many combinations as an experiment may have runs.
constexpr size_t Max_Rows = 1000000;

TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

// A cell as a message quotes it: a file that is no CSV at all may hold one huge line, and a
// byte that is not printable is shown as \xhh (a zero byte would end the line). UTF-8 stays,
// but for the control characters U+0080 to U+009F.
std::string Shown(const std::string& cell) {
    const std::string_view part = std::string_view(cell).substr(0, 40);
    std::string shown;
    for (size_t i = 0; i < part.size();) {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(part[k]); };
        const size_t n = byte(i) < 0x80 ? 1 : Utf8_Length_At(part, i);
        const bool printable = n == 1 ? byte(i) >= 0x20 && byte(i) < 0x7F
                                      : n > 1 && !(byte(i) == 0xC2 && byte(i + 1) < 0xA0);
        if (printable) {
            shown.append(part.substr(i, n));
            i += n;
            continue;
        }
        for (const size_t end = i + std::max<size_t>(n, 1); i < end; ++i) {
            static constexpr char digits[] = "0123456789abcdef";
            shown += {'\\', 'x', digits[byte(i) >> 4], digits[byte(i) & 15]};
        }
    }
    return cell.size() <= 40 ? shown : shown + "...";
}

// The cells of one line: split at commas, spaces around each and one pair of quotes taken off.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    size_t from = 0;
    for (;;) {
        const size_t comma = line.find(',', from);
        std::string cell =
            line.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const size_t first = cell.find_first_not_of(" \t"), last = cell.find_last_not_of(" \t");
        cell = first == std::string::npos ? "" : cell.substr(first, last - first + 1);
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
            cell = cell.substr(1, cell.size() - 2);
        cells.push_back(cell);
        if (comma == std::string::npos) return cells;
        from = comma + 1;
    }
}

// A whole number within 32 bits: optional sign, decimal digits, and a fraction of zeros only
// ("5.0", as tools that write every number as a float do).
bool Integer_Cell(const std::string& cell, int32_t& value) {
    size_t i = cell.size() && (cell[0] == '-' || cell[0] == '+') ? 1 : 0;
    const bool negative = i && cell[0] == '-';
    int64_t v = 0;
    const size_t digits_from = i;
    for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) {
        v = v * 10 + (cell[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (i == digits_from) return false;
    if (i < cell.size() && cell[i] == '.')
        for (++i; i < cell.size() && cell[i] == '0';)
            ++i;
    if (i != cell.size()) return false;
    v = negative ? -v : v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

// The lines of a file, split as the settings file's are: at LF, CRLF or a lone CR; one empty
// last line is no line.
std::vector<std::string> File_Lines(std::string_view text) {
    std::vector<std::string> lines;
    for (size_t from = 0; from < text.size();) {
        const size_t end = std::min(text.find_first_of("\r\n", from), text.size());
        lines.emplace_back(text.substr(from, end - from));
        from = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

// The lines of text, split at end, a CR before it left out; one empty last line is no line.
std::vector<std::string> Lines(const std::string& text, char end) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        const size_t nl = text.find(end, from);
        std::string line =
            text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    return lines;
}

TResult Parse_Lines(std::vector<std::string> lines, const std::string& name,
                    TExperiment_Design& design) {
    const std::vector<std::string> tags = std::move(design.Tags);
    design = {};
    design.Tags = tags;
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.empty()) return Refused(name + " is empty: it needs a header of settings keys");
    const std::vector<std::string> header = Cells(lines[0]);
    // Row names: R's and pandas' first column, with an empty header.
    const size_t skip = header.size() > 1 && header[0].empty() ? 1 : 0;
    int32_t number = 0;
    if (Integer_Cell(header[skip], number))
        return Refused(name + " has no header: its first line is a row, not settings keys");
    for (size_t c = skip; c < header.size(); ++c) {
        // A tag is spelled as --design-tags gives it.
        const auto tag = std::find_if(tags.begin(), tags.end(), [&](const std::string& t) {
            return Same_Name(t, header[c]);
        });
        const TSetting_Key* key = Find_Setting_Key(header[c]);
        if (!key && tag == tags.end())
            return Refused(name + ": column " + std::to_string(c + 1) +
                           " of the header: " + Unknown_Setting_Text(Shown(header[c])) +
                           (tags.empty() ? "" : " and no --design-tags name"));
        const std::string column = key ? std::string(key->Key) : *tag;
        if (std::find(design.Keys.begin(), design.Keys.end(), column) != design.Keys.end())
            return Refused(name + ": " + (key ? "settings key " : "tag ") + column +
                           " is twice in the header");
        design.Keys.push_back(column);
    }
    for (const std::string& tag : tags)
        if (std::find(design.Keys.begin(), design.Keys.end(), tag) == design.Keys.end())
            return Refused(name + ": option --design-tags names " + tag +
                           ", which is no column of its header");
    if (lines.size() == 1) return Refused(name + " has a header but no rows");
    if (lines.size() - 1 > Max_Rows) return Refused(name + " has more than 1000000 rows");
    design.Values.reserve((lines.size() - 1) * design.Keys.size());
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::string where =
            name + ": row " + std::to_string(l) + " (line " + std::to_string(l + 1) + ")";
        const std::vector<std::string> cells = Cells(lines[l]);
        if (cells.size() != header.size())
            return Refused(where + " has " + std::to_string(cells.size()) +
                           (cells.size() == 1 ? " cell" : " cells") + " where the header has " +
                           std::to_string(header.size()));
        for (size_t c = skip; c < cells.size(); ++c) {
            int32_t v = 0;
            if (!Integer_Cell(cells[c], v))
                return Refused(where + ", column " + std::to_string(c + 1) + " (" +
                               design.Keys[c - skip] + "): '" + Shown(cells[c]) +
                               "' is not a 32-bit integer");
            design.Values.push_back(v);
        }
    }
    return {};
}
} // namespace

TResult TDesign_File::Parse(const std::string& text, const std::string& name,
                            TExperiment_Design& design) {
    // Encodings as the settings file's: UTF-16 (with a byte-order mark or without) as UTF-8.
    const std::optional<TDecoded_Text> decoded = Decode_Text(text);
    if (!decoded)
        return Refused("design " + name + ": UTF-16 cut in the middle of a character, or no text");
    // A byte-order mark, as spreadsheets write UTF-8.
    std::string_view body = decoded->Text;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    return Parse_Lines(File_Lines(body), "design " + name, design);
}

TResult TDesign_File::Parse_Rows(const std::string& text, TExperiment_Design& design) {
    return Parse_Lines(Lines(text, ';'), "option --design-rows", design);
}

std::string TDesign_File::Rows_Text(const TExperiment_Design& design) {
    return Rows_Text(design.Keys, design.Rows(),
                     [&](size_t r) -> std::span<const int32_t> { return design.Row(r); });
}

std::string TDesign_File::Rows_Text(const std::vector<std::string>& keys, size_t rows,
                                    const std::function<std::span<const int32_t>(size_t)>& row) {
    // Measured first, so that a million rows are held once, not in a buffer twice as large.
    char digits[16];
    auto cell = [&](int32_t v) {
        return size_t(std::to_chars(digits, digits + 16, v).ptr - digits);
    };
    size_t size = 0;
    for (const std::string& key : keys)
        size += key.size() + 1;
    for (size_t r = 0; r < rows; ++r)
        for (const int32_t v : row(r))
            size += cell(v) + 1;
    std::string text;
    text.reserve(size);
    for (const std::string& key : keys)
        text += (text.empty() ? "" : ",") + key;
    for (size_t r = 0; r < rows; ++r) {
        const std::span<const int32_t> values = row(r);
        for (size_t c = 0; c < values.size(); ++c) {
            text += c ? ',' : ';';
            text.append(digits, cell(values[c]));
        }
    }
    return text;
}
