#pragma once
#include <optional>
#include <string>
#include <string_view>

// How a text file stores its characters. UTF-16 comes with a byte-order mark, or without one
// (_Bare), recognised by its first character.
enum class TText_Encoding { Eight_Bit, Utf16_Le, Utf16_Be, Utf16_Le_Bare, Utf16_Be_Bare };

// A file's text in 8-bit form, with the encoding to write it back in.
struct TDecoded_Text {
    TText_Encoding Encoding = TText_Encoding::Eight_Bit;
    std::string Text;
};

// UTF-16 with a byte-order mark becomes UTF-8 without the mark; a lone surrogate becomes its
// three-byte sequence, so that every such file comes back byte for byte. A file without a mark
// whose first two bytes hold one zero byte is UTF-16 too, the zero being the high byte of its
// first character (little-endian when it comes second): no 8-bit text starts so, and a save never
// changes the first character, so the file is read the same way after every save. Anything else
// is 8-bit and stays as it is. Nullopt for UTF-16 that ends in the middle of a code unit (a file
// of one zero byte too), and for a file that starts with two zero bytes, which is no text.
std::optional<TDecoded_Text> Decode_Text(std::string bytes);

// The file's bytes for a text that Decode_Text gave, changed only by well-formed UTF-8.
std::string Encode_Text(TText_Encoding encoding, std::string_view text);

// True when text is well-formed UTF-8: what a UTF-16 file can take in without loss.
bool Is_Utf8(std::string_view text);

// The length of the well-formed UTF-8 character at text[i] (no surrogate), or 0 when the bytes
// there are not one.
size_t Utf8_Length_At(std::string_view text, size_t i);
