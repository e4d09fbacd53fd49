// Key scripts: the keys of a headless run (SHEETRUN_KEYS, SHEETRUN_KEYS_FILE) or of an
// in-process test, written in the key-name notation of macro text.
//
//   abc /FS é        characters are typed as they stand (UTF-8, mapped to the code page)
//   ~                Enter
//   {DOWN} {DOWN 3}  a key name in braces, optionally with a repeat count 0-32000
//   {{} {}} {~}      the characters "{", "}" and "~"
//   {}               nothing
//   line breaks      ignored, so a key file may be split into lines
//
// Key names, in any case:
//   the macro key names  ABS BACKSPACE BS BEEP BIGLEFT BIGRIGHT BREAK BTAB CALC D DEL DELETE
//                        DOWN EDIT END ESC ESCAPE GOTO GRAPH HELP HOME INS INSERT L LEFT MENU
//                        NAME PGDN PGUP QUERY R RET RIGHT TAB TABLE U UP WINDOW
//                        (F1 is HELP, F2 EDIT ... F10 GRAPH; MENU is "/"; BEEP is Ctrl+G and
//                        BREAK the key with ASCII 0 and scan 0, both of which the program
//                        answers with the bell)
//   function keys        F1 ... F12
//   modifiers            SHIFT-, CTRL- or ALT- before a key name or one character:
//                        {ALT-A} {CTRL-C} {CTRL-LEFT} {SHIFT-F1} {ALT-F12} {SHIFT-TAB}
//   Ctrl+Break           CTRL-BREAK (the BIOS break: the Ctrl+Break slot runs)
//   lock keys            SCROLLLOCK CAPSLOCK NUMLOCK (each toggles its shift-flag bit)
//   mouse                {CLICK col row} {RCLICK col row}: press and release of the left or
//                        right button on a screen cell; col and row count from 0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pc/front_end_keys.h"

namespace pc {

enum class ScriptStatus : uint8_t {
    Ok,
    UnknownName,    // a name in braces that is no key
    BadCount,       // a repeat count that is not a number from 0 to 32000
    UnclosedBrace,  // "{" without "}"
    StrayBrace,     // "}" outside braces
    BadCharacter,   // a byte that is not UTF-8, or a character the code page lacks
    BadMouse,       // CLICK/RCLICK without a column and row on the screen
};

struct KeyScript {
    ScriptStatus status = ScriptStatus::Ok;
    size_t error_offset = 0;          // byte offset of the fault in the text
    int error_line = 0;               // where it is, from 1: a line break is LF, CR LF or CR
    int error_column = 0;             // characters (not bytes) from the line's start, from 1
    std::string error;                // what is wrong, for a message to the user
    std::vector<InputEvent> events;   // in order; a click is a press and a release
};

KeyScript ParseKeyScript(std::string_view text);

// The key-script text that types this BIOS key: the character itself ("a", "é", "{{}"), "~"
// for Enter, or a name in braces ("{DOWN}", "{SHIFT-TAB}", "{CTRL-C}", "{ALT-F1}", "{BREAK}").
// A key that is also a plain character or an unmodified key reads as that. Empty when no
// text types it.
std::string KeyNotation(BiosKey key);

// The number of events from `from` on that form one step: a key (or Ctrl+Break, or a lock
// toggle), or a mouse action up to and including the release of its buttons. Front ends
// deliver one step each time the program waits for input.
size_t ScriptStepLength(const std::vector<InputEvent>& events, size_t from);

}  // namespace pc
