// Code page 437, the character set of screen memory and of typed characters, and the UTF-8
// it becomes on a Linux terminal.
//
// Screen direction: every one of the 256 bytes is a glyph, the control range included
// (0x01 is U+263A, 0x7F is U+2302); 0x00 and 0xFF show as a space. Typed direction: UTF-8
// from the terminal or a key script maps back to the byte that shows that glyph.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The Unicode code point a byte is displayed as (0x00 and 0xFF: U+0020).
char32_t Cp437ToUnicode(uint8_t byte);

// The same glyph, UTF-8 encoded (1 to 3 bytes).
std::string_view Cp437ToUtf8(uint8_t byte);

// The byte whose glyph is this code point; nullopt when the code page has none. U+0020 maps
// to 0x20 and U+00A0 to 0xFF; a few look-alikes (Greek small beta, micro sign variants)
// map to the byte that shows them.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

// Converts code-page text (for example a screen row) to UTF-8.
std::string Cp437TextToUtf8(std::string_view text);

// One step of UTF-8 decoding at the start of bytes.
enum class Utf8Status : uint8_t {
    Ok,          // a code point of `length` bytes
    Incomplete,  // a valid start whose remaining bytes have not arrived
    Invalid,     // not UTF-8: `length` is 1, the byte to skip
};
struct Utf8Step {
    Utf8Status status;
    int length;
    char32_t code_point;
};
Utf8Step DecodeUtf8(std::string_view bytes);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace pc
