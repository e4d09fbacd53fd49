// The single-line input field of pop-up dialogs: a text of at most `length` characters
// edited in `width` visible cells, padded with a fill character, optionally masked (every
// character shown as "X") and limited to a set of allowed characters.
//
//   FieldKey    one key on the edit state (no drawing, no key reading): the model
//   InputField  draws the field, reads keys through ReadKey until it is left, draws it once
//               more with the final text
//
// Insert or overwrite is the one program-wide switch that Ins toggles (the key pipeline's
// overwrite flag), so it holds for every field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/key_codes.h"

namespace dialog {

constexpr int kFieldBuffer = 89;  // characters a field's text may hold at most

struct FieldSetup {
    int column = 0;  // 0-based screen position of the first visible cell
    int row = 0;
    int width = 1;   // visible cells
    int length = 1;  // maximum length of the text (at most kFieldBuffer)
    uint8_t attribute = 0;
    char fill = ' ';
    bool masked = false;
    std::string_view allowed = {};  // empty: every character 32 to 126
};

// Why a field was left; kNone while it is being edited.
enum class FieldExit : uint8_t {
    kNone,
    kAccepted,   // Enter
    kCancelled,  // Esc at the start of the text, a right click, a click outside the field
    kHome,       // Home at the start of the text
    kEnd,        // End at the end of the text
};

struct FieldState {
    std::string text;
    int cursor = 0;  // 0 to length - 1
    int first = 0;   // first visible character
};

// A state for `text` (cut to the buffer and to the length) with the cursor at `cursor`
// (limited to length - 1), scrolled so that the cursor shows.
FieldState StartField(const FieldSetup& setup, std::string_view text, int cursor);

// What one key does. `insert` chooses insert or overwrite for typed characters. A key the
// field cannot use sets `refused` and changes nothing. Mouse keys are not handled here.
FieldExit FieldKey(const FieldSetup& setup, FieldState& state, core::KeyCode key, bool insert,
                   bool& refused);

// The visible cells: the text from the first visible character (or "X"s when masked),
// padded with the fill character to the width.
std::string VisibleField(const FieldSetup& setup, const FieldState& state);

// Runs the field on the screen. On kAccepted `text` receives the new text; `cursor` is the
// cursor's place at the end whichever way the field was left.
FieldExit InputField(const FieldSetup& setup, std::string& text, int& cursor);

}  // namespace dialog
