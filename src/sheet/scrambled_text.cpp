#include "sheet/scrambled_text.h"

namespace sheet {
namespace {

// Any fixed values serve; every program that prepares or reads settings blocks must use
// these.
constexpr SecretField kScrambleTable = {
    0x5A, 0x3C, 0x96, 0x1E, 0xA5, 0x4B, 0xD2, 0x69, 0x0F, 0xC3,
    0x78, 0xE1, 0x2D, 0xB4, 0x87, 0x1D, 0xF0, 0x6E, 0x39, 0xAB,
};

}  // namespace

SecretField ScrambleSecret(std::string_view text) {
    SecretField out{};
    for (int i = 0; i < kSecretBytes; ++i) {
        const uint8_t c = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : 0;
        out[i] = c ^ kScrambleTable[i];
    }
    return out;
}

std::string UnscrambleSecret(const uint8_t* field) {
    std::string s;
    for (int i = 0; i < kSecretBytes; ++i) {
        const char c = static_cast<char>(field[i] ^ kScrambleTable[i]);
        if (c == '\0') break;
        s += c;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace sheet
