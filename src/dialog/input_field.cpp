#include "dialog/input_field.h"

#include <algorithm>

namespace dialog {

namespace key = core::key;

namespace {

int Length(const FieldSpec& spec) {
    return std::clamp(spec.length, 1, kFieldBuffer);
}
int Width(const FieldSpec& spec) {
    return std::max(spec.width, 1);
}

bool Allowed(const FieldSpec& spec, core::KeyCode k) {
    if (k < 32 || k > 126) return false;
    return spec.allowed.empty() ||
           spec.allowed.find(static_cast<char>(k)) != std::string_view::npos;
}

// Keeps the cursor inside the visible cells.
void Scroll(const FieldSpec& spec, FieldState& s) {
    const int width = Width(spec);
    if (s.cursor < s.first) s.first = s.cursor;
    if (s.cursor >= s.first + width) s.first = s.cursor - width + 1;
    s.first = std::max(s.first, 0);
}

int TextLength(const FieldState& s) {
    return static_cast<int>(s.text.size());
}

}  // namespace

FieldState StartField(const FieldSpec& spec, std::string_view text, int cursor) {
    FieldState s;
    const int length = Length(spec);
    s.text = std::string(text.substr(0, static_cast<size_t>(length)));
    s.cursor = std::clamp(cursor, 0, length - 1);
    Scroll(spec, s);
    return s;
}

FieldExit FieldKey(const FieldSpec& spec, FieldState& s, core::KeyCode k, bool insert,
                   bool& refused) {
    refused = false;
    const int length = Length(spec);
    const int end = TextLength(s);
    switch (k) {
        case key::kEnter:
            return FieldExit::kAccepted;
        case key::kEsc:
            if (s.cursor == 0) return FieldExit::kCancelled;
            s.text.clear();
            s.cursor = 0;
            break;
        case key::kHome:
            if (s.cursor == 0) return FieldExit::kHome;
            s.cursor = 0;
            break;
        case key::kEnd:
            if (s.cursor >= end) return FieldExit::kEnd;
            s.cursor = std::max(end - 1, 0);
            break;
        case key::kLeft:
            if (s.cursor > 0) --s.cursor;
            break;
        case key::kRight:
            if (s.cursor < end && s.cursor < length - 1) ++s.cursor;
            break;
        case key::kBackspace:
            if (s.cursor == 0) break;
            if (s.cursor <= end) s.text.erase(static_cast<size_t>(s.cursor - 1), 1);
            --s.cursor;
            break;
        case key::kDel:
            if (s.cursor < end) s.text.erase(static_cast<size_t>(s.cursor), 1);
            break;
        default: {
            if (!Allowed(spec, k)) {
                refused = true;
                break;
            }
            const char c = static_cast<char>(k);
            const auto at = static_cast<size_t>(std::min(s.cursor, end));
            if (insert || at >= s.text.size()) {
                s.text.insert(at, 1, c);
                if (TextLength(s) > length) s.text.pop_back();  // the last character drops off
            } else {
                s.text[at] = c;
            }
            s.cursor = std::min(static_cast<int>(at) + 1, length - 1);
            break;
        }
    }
    Scroll(spec, s);
    return FieldExit::kNone;
}

std::string VisibleField(const FieldSpec& spec, const FieldState& s) {
    const int width = Width(spec);
    std::string shown = spec.masked ? std::string(s.text.size(), 'X') : s.text;
    shown = s.first < static_cast<int>(shown.size()) ? shown.substr(static_cast<size_t>(s.first))
                                                     : std::string();
    shown.resize(static_cast<size_t>(width), spec.fill);
    return shown;
}

}  // namespace dialog
