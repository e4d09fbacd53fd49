/*
 * Edits a copy of the caller's text, which replaces the original when Enter is pressed. StartField
 * makes the copy with a valid cursor and scroll, FieldKey applies one key to it and VisibleField
 * turns it into cells to draw. InputField joins them in a loop: draw, wait for a key, turn a click
 * into a cursor move or Esc, and go on until FieldKey reports an exit.
 */
#include "dialog/input_field.h"

#include <algorithm>

#include "core/key_reader.h"
#include "core/key_state.h"
#include "dialog/popup_screen.h"
#include "screen/mouse_events.h"
#include "screen/video.h"

namespace dialog {

namespace key = core::key;

namespace {

// A length of 0 or less counts as 1, one above 89 as 89, so length - 1 is a usable upper limit for
// the cursor.
int Length(const FieldSetup& setup) {
    return std::clamp(setup.length, 1, kFieldBuffer);
}
int Width(const FieldSetup& setup) {
    return std::max(setup.width, 1);
}

bool Allowed(const FieldSetup& setup, core::KeyCode k) {
    // The range test must come before the cast, which would cut a larger key code down to some
    // ordinary character.
    if (k < 32 || k > 126) return false;
    return setup.allowed.empty() ||
           setup.allowed.find(static_cast<char>(k)) != std::string_view::npos;
}

// Keeps the cursor inside the visible cells.
void Scroll(const FieldSetup& setup, FieldState& s) {
    const int width = Width(setup);
    if (s.cursor < s.first) s.first = s.cursor;
    // With width 10, first 0 and cursor 12, first becomes 3 and the cursor stands in the last
    // cell.
    if (s.cursor >= s.first + width) s.first = s.cursor - width + 1;
    s.first = std::max(s.first, 0);
}

int TextLength(const FieldState& s) {
    return static_cast<int>(s.text.size());
}

}  // namespace

FieldState StartField(const FieldSetup& setup, std::string_view text, int cursor) {
    FieldState s;
    const int length = Length(setup);
    s.text = std::string(text.substr(0, static_cast<size_t>(length)));
    // The limit is the length, not the text's size, so the cursor may start beyond the last
    // character; FieldKey allows for that.
    s.cursor = std::clamp(cursor, 0, length - 1);
    Scroll(setup, s);
    return s;
}

FieldExit FieldKey(const FieldSetup& setup, FieldState& s, core::KeyCode k, bool insert,
                   bool& refused) {
    refused = false;
    const int length = Length(setup);
    const int end = TextLength(s);
    switch (k) {
        case key::kEnter:
            return FieldExit::kAccepted;
        case key::kEsc:
            // Esc works in two steps: away from the start it empties the field, and from cursor 0
            // it cancels.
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
            // For "abc" this is 2, on the last character; the kEnd exit needs the cursor at 3 or
            // beyond.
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
            // Beyond the end of the text there is nothing to erase, and the cursor just steps
            // back.
            if (s.cursor <= end) s.text.erase(static_cast<size_t>(s.cursor - 1), 1);
            --s.cursor;
            break;
        case key::kDel:
            if (s.cursor < end) s.text.erase(static_cast<size_t>(s.cursor), 1);
            break;
        default: {
            if (!Allowed(setup, k)) {
                refused = true;
                break;
            }
            const char c = static_cast<char>(k);
            // A character typed beyond the end is appended to the text, so no gap arises.
            const auto at = static_cast<size_t>(std::min(s.cursor, end));
            if (insert || at >= s.text.size()) {
                s.text.insert(at, 1, c);
                if (TextLength(s) > length) s.text.pop_back();  // the last character drops off
            } else {
                s.text[at] = c;
            }
            // At full length the cursor stays on the last place: "abcde" with length 5 and cursor
            // 4 becomes "abcdx" after typing x, in insert and overwrite mode alike.
            s.cursor = std::min(static_cast<int>(at) + 1, length - 1);
            break;
        }
    }
    Scroll(setup, s);
    return FieldExit::kNone;
}

std::string VisibleField(const FieldSetup& setup, const FieldState& s) {
    const int width = Width(setup);
    std::string shown = setup.masked ? std::string(s.text.size(), 'X') : s.text;
    shown = s.first < static_cast<int>(shown.size()) ? shown.substr(static_cast<size_t>(s.first))
                                                     : std::string();
    shown.resize(static_cast<size_t>(width), setup.fill);
    return shown;
}

namespace {

void Draw(const FieldSetup& setup, const FieldState& s) {
    PopupScreenWrite guard;
    WriteScreenText(setup.column, setup.row, setup.attribute, VisibleField(setup, s));
}

// A left click on the field moves the cursor there; anywhere else it counts as Esc.
core::KeyCode Click(const FieldSetup& setup, FieldState& s) {
    const screen::MouseRecord& m = screen::g_mouse_events.current;
    if (m.button != screen::MouseButtonPressed::kLeft) return key::kEsc;
    if (m.row != setup.row || m.column < setup.column || m.column >= setup.column + Width(setup))
        return key::kEsc;
    // With the field at column 10 and first 3, a click on column 14 gives cursor 7; clicks on the
    // padding go to the end of the text.
    s.cursor = std::clamp(s.first + m.column - setup.column, 0,
                          std::min(TextLength(s), Length(setup) - 1));
    return key::kNone;
}

}  // namespace

FieldExit InputField(const FieldSetup& setup, std::string& text, int& cursor) {
    const CursorState before = SaveCursor();
    FieldState s = StartField(setup, text, cursor);
    FieldExit exit = FieldExit::kNone;
    while (exit == FieldExit::kNone) {
        // Read again on each pass, because the program-wide switch may change while ReadKey waits.
        const bool insert = core::g_key_event.overwrite == 0;
        Draw(setup, s);
        EditCursorShape(insert);
        PlaceScreenCursor(setup.column + s.cursor - s.first, setup.row);
        core::KeyCode k = core::ReadKey();
        if (k == key::kMouse) k = Click(setup, s);
        if (k == key::kNone) continue;
        if (k == key::kExtended) {  // BREAK: every prompt is left
            exit = FieldExit::kCancelled;
            break;
        }
        bool refused = false;
        exit = FieldKey(setup, s, k, insert, refused);
        if (refused) screen::Bell();
    }
    cursor = s.cursor;
    if (exit == FieldExit::kAccepted) text = s.text;
    // The last drawing starts at the first character again and shows the old text if the field was
    // not accepted; a masked field stays as it was last drawn.
    if (!setup.masked)
        Draw(setup, StartField(setup, exit == FieldExit::kAccepted ? s.text : text, 0));
    EditCursorShape(false);
    RestoreCursor(before);
    return exit;
}

}  // namespace dialog
