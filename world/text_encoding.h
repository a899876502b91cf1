#pragma once
#include <optional>
#include <string>
#include <string_view>

// How a text file stores its characters.
enum class TText_Encoding { Eight_Bit, Utf16_Le, Utf16_Be };

// A file's text in 8-bit form, with the encoding to write it back in.
struct TDecoded_Text {
    TText_Encoding Encoding = TText_Encoding::Eight_Bit;
    std::string Text;
};

// UTF-16 with a byte-order mark becomes UTF-8 without the mark; a lone surrogate becomes its
// three-byte sequence, so that every such file comes back byte for byte. Anything else is 8-bit
// and stays as it is. Nullopt for UTF-16 that ends in the middle of a code unit.
std::optional<TDecoded_Text> Decode_Text(std::string bytes);

// The file's bytes for a text that Decode_Text gave, changed only by well-formed UTF-8.
std::string Encode_Text(TText_Encoding encoding, std::string_view text);

// True when text is well-formed UTF-8: what a UTF-16 file can take in without loss.
bool Is_Utf8(std::string_view text);
