/*
 * Reads the "&" marks in item texts, giving what is drawn and the key that picks an item.
 * ShownText and HotKeyIndex both scan from the left and take "&&" as one character, so an index
 * from the second fits the string from the first. HotKey relies on that match, and PathKey builds
 * on both.
 */
#include "ui/menu_text.h"

#include "core/ascii.h"

namespace ui {

std::string ShownText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out.push_back('&');
            ++i;
        }
        // a single "&" marks the next character and is not shown
    }
    return out;
}

int ShownLength(std::string_view text) {
    return static_cast<int>(ShownText(text).size());
}

int HotKeyIndex(std::string_view text) {
    int shown = 0;
    for (size_t i = 0; i < text.size(); ++i, ++shown) {
        if (text[i] != '&') continue;
        // A closing "&" has no character to mark; an index here would lie past the shown text.
        if (i + 1 >= text.size()) return -1;
        if (text[i + 1] == '&') {
            ++i;  // a literal "&": one shown character
            continue;
        }
        return shown;
    }
    return -1;
}

char HotKey(std::string_view text) {
    const int at = HotKeyIndex(text);
    if (at < 0) return 0;
    return core::AsciiUpper(ShownText(text)[static_cast<size_t>(at)]);
}

char PathKey(std::string_view text) {
    if (const char k = HotKey(text)) return k;
    const std::string shown = ShownText(text);
    return shown.empty() ? 0 : core::AsciiUpper(shown[0]);
}

std::string MarkCreatedText(std::string_view text) {
    std::string out(text.substr(0, kCreatedTextLength));
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 33 && c <= 96) {
            out.insert(i, 1, '&');
            // The inserted "&" has code 38, itself in the range, so going on would insert without
            // end.
            break;
        }
    }
    return out;
}

}  // namespace ui
