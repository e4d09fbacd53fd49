// The terminal's input bytes decoded into PC input events: xterm-style key sequences (CSI and
// SS3 forms, with modifier parameters), ESC-prefixed Alt keys, control bytes, UTF-8 text and
// mouse reports (SGR and X10). Pure functions: the terminal front end feeds them its byte
// buffer and the time since the last byte.
//
// Keys without a terminal code of their own:
//   Ctrl+\  Ctrl+Break          Ctrl+]  Scroll Lock (toggles shift-flag bit 0x10)
//   Ctrl+^  Num Lock (0x20)     Ctrl+_  Caps Lock (0x40)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/front_end_keys.h"

namespace pc {

// An ESC followed by another byte within this time is Alt plus that key (or the start of a
// key sequence); alone it is the Esc key. Partial sequences wait as long.
constexpr int kEscapeDelayMs = 50;

// A mouse report as the terminal sends it; column and row count from 0.
struct MouseReport {
    int column = 0;
    int row = 0;
    int button = 0;        // 0 left, 1 middle, 2 right, 3 none (a release in the X10 form)
    bool release = false;  // the button went up
    bool motion = false;   // the mouse moved (with buttons held: a drag)
    bool wheel = false;    // wheel turned; button 0 up, 1 down
};

enum class DecodeStatus : uint8_t {
    Input,     // `input` is ready
    Mouse,     // `mouse` is ready
    Ignored,   // `length` bytes mean nothing to the PC (unknown sequence, stray byte)
    NeedMore,  // the bytes begin something longer: wait for more, or for the ESC delay
};

struct Decoded {
    DecodeStatus status = DecodeStatus::NeedMore;
    size_t length = 0;  // bytes used
    InputEvent input;
    MouseReport mouse;
};

// Decodes the input at the start of bytes. With escape_expired set (the ESC delay has passed
// since the last byte arrived) nothing asks for more: a lone ESC is the Esc key, ESC plus "["
// or "O" is Alt plus that key, and a longer partial sequence is dropped.
Decoded DecodeTerminalInput(std::string_view bytes, bool escape_expired);

// How long to wait for more bytes when the buffer holds an undecided start, given the time
// since the last byte arrived; 0: decide now with escape_expired set.
int EscapeWaitMs(int since_last_byte_ms);

// The buttons held after a report, from those held before it (kMouse* bits).
uint16_t MouseButtonsAfter(uint16_t held, const MouseReport& report);

}  // namespace pc
