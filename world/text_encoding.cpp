/*
 * Turns the bytes of a text file into an 8-bit string and back, so that UTF-16 can be handled as
 * UTF-8. Decode_Text picks the encoding from the first two bytes, joins surrogate pairs and writes
 * each code point with Append_Utf8. Encode_Text needs the encoding found there and reads the text
 * back through Sequence_At. Both directions let lone surrogates through, while Utf8_Length_At, and
 * Is_Utf8 which steps by it, refuse them.
 */
#include "world/text_encoding.h"

#include <cstdint>

namespace {

constexpr std::string_view kMark_Le = "\xFF\xFE";
constexpr std::string_view kMark_Be = "\xFE\xFF";

uint8_t Byte(std::string_view s, size_t i) {
    return static_cast<uint8_t>(s[i]);
}

// The bounds check lets Sequence_At ask for bytes past the end, so a sequence cut short there
// counts as malformed.
bool Is_Continuation(std::string_view s, size_t i) {
    return i < s.size() && (Byte(s, i) & 0xC0) == 0x80;
}

// Surrogates are encoded like any other code below 0x10000. For example, 0x20AC becomes E2 82 AC.
void Append_Utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct TSequence {
    uint32_t Code = 0;
    size_t Length = 0; // 0: not a sequence
};

// One UTF-8 sequence at i, surrogates allowed; overlong forms and values past U+10FFFF are not.
TSequence Sequence_At(std::string_view s, size_t i) {
    // Not bounds-checked: i must be below s.size().
    const uint8_t c = Byte(s, i);
    if (c < 0x80) return {c, 1};
    size_t n = 0;
    uint32_t cp = 0, lowest = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, lowest = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, lowest = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, lowest = 0x10000;
    } else {
        return {};
    }
    for (size_t k = 1; k < n; ++k) {
        if (!Is_Continuation(s, i + k)) return {};
        cp = (cp << 6) | (Byte(s, i + k) & 0x3F);
    }
    // Each length has a lowest code that needs it: C0 80 decodes to 0, below 0x80, and is refused
    // as overlong.
    if (cp < lowest || cp > 0x10FFFF) return {};
    return {cp, n};
}

} // namespace

std::optional<TDecoded_Text> Decode_Text(std::string bytes) {
    TDecoded_Text result;
    size_t mark = 2;
    if (bytes.starts_with(kMark_Le)) {
        result.Encoding = TText_Encoding::Utf16_Le;
    } else if (bytes.starts_with(kMark_Be)) {
        result.Encoding = TText_Encoding::Utf16_Be;
    } else if (bytes.size() == 1 && bytes[0] == '\0') {
        return std::nullopt; // half a UTF-16 character: a save would make it look like one
    } else if (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0')) {
        if (bytes[0] == '\0' && bytes[1] == '\0') return std::nullopt;
        result.Encoding =
            bytes[1] == '\0' ? TText_Encoding::Utf16_Le_Bare : TText_Encoding::Utf16_Be_Bare;
        mark = 0;
    } else {
        // Empty files and single non-zero bytes end up here too, with Encoding left at Eight_Bit.
        result.Text = std::move(bytes);
        return result;
    }
    const std::string_view body = std::string_view(bytes).substr(mark);
    if (body.size() % 2 != 0) return std::nullopt;
    const bool big = result.Encoding == TText_Encoding::Utf16_Be ||
                     result.Encoding == TText_Encoding::Utf16_Be_Bare;
    const auto unit = [&](size_t i) -> uint32_t {
        const uint32_t a = Byte(body, i), b = Byte(body, i + 1);
        return big ? (a << 8) | b : (b << 8) | a;
    };
    result.Text.reserve(body.size());
    for (size_t i = 0; i < body.size(); i += 2) {
        uint32_t cp = unit(i);
        // The body has an even size, so this bound keeps both bytes of the following unit inside
        // it. A high surrogate at the very end stays alone.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < body.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        Append_Utf8(result.Text, cp);
    }
    return result;
}

std::string Encode_Text(TText_Encoding encoding, std::string_view text) {
    if (encoding == TText_Encoding::Eight_Bit) return std::string(text);
    const bool big =
        encoding == TText_Encoding::Utf16_Be || encoding == TText_Encoding::Utf16_Be_Bare;
    const bool bare =
        encoding == TText_Encoding::Utf16_Le_Bare || encoding == TText_Encoding::Utf16_Be_Bare;
    std::string out(bare ? "" : big ? kMark_Be : kMark_Le);
    // An upper bound: two bytes for the mark, then at most one two-byte unit per input byte, since
    // a four-byte sequence gives only two units.
    out.reserve(2 + 2 * text.size());
    const auto put = [&](uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big ? hi : lo;
        out += big ? lo : hi;
    };
    for (size_t i = 0; i < text.size();) {
        TSequence seq = Sequence_At(text, i);
        if (seq.Length == 0) seq = {0xFFFD, 1}; // never in a text that Decode_Text gave
        i += seq.Length;
        if (seq.Code >= 0x10000) {
            // The reverse of the joining in Decode_Text: 0x1F600 leaves 0xF600, which splits into
            // D83D and DE00.
            put(0xD800 + ((seq.Code - 0x10000) >> 10));
            put(0xDC00 + ((seq.Code - 0x10000) & 0x3FF));
        } else {
            put(seq.Code);
        }
    }
    return out;
}

size_t Utf8_Length_At(std::string_view text, size_t i) {
    const TSequence seq = Sequence_At(text, i);
    // A malformed sequence has Code 0 and Length 0, so it gives 0 here as well.
    return seq.Code >= 0xD800 && seq.Code <= 0xDFFF ? 0 : seq.Length;
}

bool Is_Utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8_Length_At(text, i);
        // Stopping at 0 also keeps the loop from standing still. Empty text passes.
        if (n == 0) return false;
        i += n;
    }
    return true;
}
