// The formatted message line or box: a message with printf conversions filled in, written
// on a panel line or in a small framed box, optionally waiting for one key. The menu runner
// shows its status texts with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ui {

// What a conversion of a message receives.
struct FormatArgument {
    enum Kind : uint8_t { kText, kInteger } kind;
    std::string_view text;
    int64_t integer;
    FormatArgument(std::string_view t) : kind(kText), text(t), integer(0) {}
    FormatArgument(const char* t) : kind(kText), text(t), integer(0) {}
    FormatArgument(int64_t v) : kind(kInteger), text(), integer(v) {}
    FormatArgument(int v) : kind(kInteger), text(), integer(v) {}
};

// The longest formatted text (the 102-byte buffer less its NUL).
constexpr size_t kFormattedLength = 101;

// `text` with its conversions filled in from the arguments in order: "%s" a text, "%d" and
// "%lu" an integer (a negative one for "%lu" as its unsigned 32-bit value), "%c" the low
// byte of an integer or the first character of a text, "%%" a percent sign. A conversion
// without an argument of its kind gives nothing; any other "%" stays as it is. The result
// is cut to kFormattedLength characters.
std::string FormatMessage(std::string_view text, std::initializer_list<FormatArgument> arguments);

struct FormattedPlace {
    bool boxed = false;
    uint8_t attribute = 0x07;
    int column = 0;  // 0-based screen position of the line, or the box's corner
    int row = 0;
    int panel_width = 80;  // an unboxed line is cleared from its column to here
    bool wait = false;     // read one key before returning
};

// Message n formatted with the arguments, written at the place with the cursor hidden. A
// box is as wide as the text plus 2 and three rows high, the text one column and one row
// inside; it closes after the key when waiting, else it stays open until
// CloseFormattedBox. A line is written padded with blanks to the panel's edge, after
// clearing the line there unless a formatted box is still open. Returns the key's low byte
// when waiting, else the first character of the message text; 0 (and nothing shown) when
// n has no text.
int ShowFormatted(int n, const FormattedPlace& place,
                  std::initializer_list<FormatArgument> arguments = {});

// Closes a box that a ShowFormatted without wait left open: the screen beneath comes back.
void CloseFormattedBox();

// Whether a formatted box is open.
bool FormattedBoxOpen();
// Forgets an open box without touching the screen.
void ForgetFormattedBox();

}  // namespace ui
