// ASCII case: only the letters a-z change; every other byte (the code page's accented
// letters among them) stays as it is, as DOS names and @function names expect.
#pragma once

#include <string>
#include <string_view>

namespace core {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string AsciiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

}  // namespace core
