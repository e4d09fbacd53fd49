// The two 20-byte secrets of the settings block (the file encryption key at offset 246 and
// the application password at offset 268) are kept scrambled: each byte is combined by
// exclusive-or with the byte at the same position of a fixed table. The same operation
// scrambles and unscrambles. A block whose secret field is all zero therefore does not
// hold an empty secret: the builder writes the scrambled form of an empty text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sheet {

constexpr int kSecretBytes = 20;

using SecretField = std::array<uint8_t, kSecretBytes>;

// The field holding `text` (at most 20 characters, the rest NUL), scrambled.
SecretField ScrambleSecret(std::string_view text);

// The plain text of a scrambled field: unscrambled, cut at the first NUL, trailing blanks
// removed.
std::string UnscrambleSecret(const uint8_t* field);

}  // namespace sheet
