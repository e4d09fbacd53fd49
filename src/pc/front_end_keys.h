// The keys a PC keyboard has, as the BIOS reports them: (ASCII, scan code) pairs for every
// key and modifier the system uses, and the input events that front ends deliver to the
// emulated machine (keys, mouse, Ctrl+Break, lock toggles). Shared by the terminal key
// decoder, the key-script parser and the test harness.
//
// Extended keys (arrows, Home, Ins, function keys ...) are delivered with ASCII 0, as the
// standard BIOS services report them, so the program sees the same pairs from either service.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "pc/keyboard.h"
#include "pc/mouse.h"

namespace pc {

// Keys that are not characters.
enum class Key : uint8_t {
    Enter, Esc, Backspace, Tab,
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// The one modifier the BIOS reports; with several held, Alt wins over Ctrl, Ctrl over Shift.
enum class Modifier : uint8_t { None, Shift, Ctrl, Alt };
Modifier PickModifier(bool shift, bool ctrl, bool alt);

// The BIOS pair of a key with a modifier; combinations the BIOS has no code for give the key
// without the modifier (Shift+Up is Up).
BiosKey KeyToBios(Key key, Modifier modifier);

// The BIOS pair of a code-page character typed with a modifier. Printable US-keyboard
// characters carry their key's scan code; other code-page characters (0x80 and above, as
// entered through Alt and the keypad) have scan 0. Ctrl works on letters (ASCII 1-26) and on
// the few keys the BIOS gives a Ctrl code; Alt on letters, digits and punctuation keys.
// nullopt when the BIOS has no such key (a control byte, Ctrl+digit, Alt+"é").
std::optional<BiosKey> CharacterToBios(uint8_t character, Modifier modifier = Modifier::None);

// Bits of the BIOS shift-flag byte that lock keys toggle.
enum class LockKey : uint8_t { ScrollLock = 0x10, NumLock = 0x20, CapsLock = 0x40 };

// One thing a front end hands to the machine.
enum class InputKind : uint8_t {
    Key,        // key: pushed into the BIOS key buffer
    CtrlBreak,  // the BIOS Ctrl+Break: the buffer is emptied, the 1Bh slot runs (no key)
    Lock,       // lock: toggles that bit of the shift flags
    Mouse,      // the mouse is at (column, row) with these buttons down
};
struct InputEvent {
    InputKind kind = InputKind::Key;
    BiosKey key{0, 0};
    LockKey lock = LockKey::ScrollLock;
    int column = 0;           // 0-based screen cell of the mouse
    int row = 0;
    uint16_t buttons = 0;     // MouseButton bits held after this event
};

InputEvent MakeKeyInput(BiosKey key);
InputEvent MakeMouseInput(int column, int row, uint16_t buttons);

// Hands one event to the emulated BIOS, mouse driver or Ctrl+Break slot. False when the BIOS
// key buffer is full: the key was not taken and should be offered again later.
bool DeliverInput(const InputEvent& event);

// Called with every event DeliverInput has taken, after it took effect (the key test shows
// Ctrl+Break and the lock keys, which leave no key in the buffer). Empty: none. ResetMachine
// removes it.
void SetInputObserver(std::function<void(const InputEvent&)> observer);

}  // namespace pc
