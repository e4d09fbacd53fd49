// The one road by which every key reaches the program.
//
//   BIOS keyboard ─► TranslateBiosKey ─► PollInput ─► type-ahead (49 keys)
//   mouse events  ─┘                      (clicks become "/", Esc or movement keys)
//
//   ReadKey: repeat ─► pending Ctrl+Break (HandleBreak) ─► typed keys (ReadUserKey:
//            NextTypedKey with the SETKEY table and the filter list, function keys,
//            Ctrl+F10, Alt+letter macros) or the running macro's text ─► function keys,
//            Ins, F1 ─► the caller
//
// When nothing is waiting anywhere, ReadKey blocks in the front end's wait; when no input
// will ever come again the program ends through core::EndProgram.
#pragma once

#include "core/key_codes.h"
#include "core/key_state.h"

namespace startup {

// Start-up: Ctrl+Break from the BIOS sets the break flag to -1, and a formula loop asks,
// now and then, whether a pending and allowed break stops it. Shutdown removes both hooks.
void HookCtrlBreak();
void UnhookCtrlBreak();

// The next BIOS key or mouse event as a core::KeyCode; 0 when nothing is waiting or the key is
// unusable (the bell has sounded then).
core::KeyCode TranslateBiosKey();

// Takes one keyboard or mouse event, translates it and appends it to the type-ahead
// buffer. A full buffer leaves the key in the BIOS buffer.
void PollInput();

// The next typed key after the SETKEY table and the key filter list, or 0.
core::KeyCode NextTypedKey();

// 1 with a typed key in core::g_key_event.key, 0 when nothing usable was there.
int ReadUserKey();

// Ctrl+Break counts only while the application permits it and BREAKOFF is not in force.
bool BreakAllowed();

// A set break flag at a key request: 1 when the break was ignored, else 0.
int HandleBreak();

// What the function-key table makes of a key: it passes, or it was consumed (refused
// with the bell, or its macro was started).
enum class FunctionKeyResult : uint8_t { kPass, kConsumed };
FunctionKeyResult ApplyFunctionKeys(core::KeyCode k, bool typed);

// Waits for and returns the next key (also left in core::g_key_event.key).
core::KeyCode ReadKey();

// As ReadKey, but when no input will ever come it returns false (the key is 0) instead of
// ending the program: for waits that must let their caller finish, such as the message
// display.
bool ReadKeyUnlessInputEnded();

}  // namespace startup
