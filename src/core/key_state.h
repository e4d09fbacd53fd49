// The records of the key pipeline: the key just read (KeyEvent), the type-ahead ring, the
// repeat, the break flag, the mode word, the shift-state copy, the input-wait bits, the
// switches of the macro commands, the key filter list, the key macro table and the
// function-key table. All of them live for the whole run; ResetKeyState gives a fresh set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/key_codes.h"
#include "pc/keyboard.h"

namespace core {

// The key just read and what the current command made of it.
struct KeyEvent {
    KeyCode key;              // 0: none
    int16_t command_result;   // set by menu command handlers; 2000 asks for a restart
    int16_t argument_count;   // arguments the macro command being read expects
    int16_t overwrite;        // toggled by Ins; "OVR"; the next cell edit overwrites
    int16_t end_prefix;       // toggled by End; "END"
};
extern KeyEvent g_key_event;

constexpr int16_t kRestartRequest = 2000;

// A ring of 50 codes that holds at most 49: empty when the indexes are equal, full when the
// read index is one ahead of the write index.
constexpr int kTypeAheadSize = 50;
struct TypeAheadBuffer {
    KeyCode keys[kTypeAheadSize];
    int16_t read;
    int16_t write;
};

// Break flag values (0: no break).
enum BreakFlag : int16_t {
    kBreakFromHook = -1,      // the Ctrl+Break hook, or key 3 in macro text
    kBreakTyped = 1,          // a typed Ctrl+C or a BIOS read of 0xFFFF
    kBreakBeingHandled = 2,   // the break is being handled; do not handle it twice
};

// Mode word: the indicator of the status line. Any other value shows READY.
enum Mode : int16_t {
    kModeReady = 0,
    kModeWait = 1,
    kModePoint = 2,
    kModeEdit = 4,
    kModeMenu = 5,
    kModeFind = 8,
};

// Input-wait bits: set while a running macro waits for the user.
enum InputWait : uint8_t {
    kWaitTyping = 0x01,         // {?}: the user types freely until Enter
    kWaitAnswer = 0x02,         // GET, GETLABEL, GETNUMBER, FEXISTREPL wait for an answer
    kWaitPause = 0x04,          // PAUSE: until Esc
    kWaitPausePage = 0x08,      // PAUSEPG: until PgUp
    kWaitNoMacroText = 0x10,    // the engine reads no macro text this turn
    kWaitFunctionKeysOff = 0x40,  // macro menus, GETPASSWORD: function keys but F1 refused
    kWaitRange = 0x80,          // GETRANGE asks (the byte is exactly 0x80 then)
};

// Keys a form allows (+key) or refuses (-key). An empty list lets every key through.
constexpr int kFilterCapacity = 256;
struct KeyFilterList {
    int16_t count;
    int16_t entries[kFilterCapacity];
};

// The worksheet range SETKEY names; not in force while its first column is 0.
struct KeyMacroTable {
    int16_t first_column;
    int16_t first_row;
    int16_t last_column;
    int16_t last_row;
};

// 48 function keys: F1-F12 = 1-12, Alt = 13-24, Ctrl = 25-36, Shift = 37-48.
constexpr int kFunctionKeys = 48;
constexpr int kFunctionKeyNameLength = 6;
enum FunctionKeyStateValue : int16_t {
    kFunctionKeyNormal = 0,
    kFunctionKeyMacro = 1,    // a typed key runs the assigned macro; negative: refused
};
struct FunctionKeyEntry {
    int16_t state;
    char macro[kFunctionKeyNameLength + 1];
};
struct FunctionKeyTable {
    FunctionKeyEntry keys[kFunctionKeys + 1];  // numbered from 1; entry 0 unused
};

struct KeyState {
    TypeAheadBuffer type_ahead;
    int16_t repeat_count;        // 0 to 32,000
    KeyCode repeat_key;
    int16_t break_flag;          // BreakFlag or 0
    int16_t mode;                // Mode
    // Shift-state copy: the last BIOS shift byte and the three lock words from it.
    uint8_t shift_flags;
    int16_t caps_lock;
    int16_t num_lock;
    int16_t scroll_lock;
    uint8_t input_wait;          // InputWait bits
    // Switches of the macro commands.
    bool esc_disabled;           // ESCAPEOFF
    bool menu_key_disabled;      // SLASHOFF
    bool raw_key_read;           // GET waits: Ins and F1 arrive as keys
    // The application's break permission; with it off Ctrl+Break only sounds the bell.
    bool break_permission;
    KeyFilterList filter;
    KeyMacroTable key_macros;
    FunctionKeyTable function_keys;
    int16_t read_depth;          // ReadKey calls in progress
    // Where the key in g_key_event came from.
    bool from_keyboard;
    bool from_mouse;
    pc::KeyService service;      // standard or enhanced BIOS services
};
extern KeyState g_keys;

// A fresh pipeline: empty buffers, no repeat, no break, READY, every switch off, break
// permission on, all function keys normal, the enhanced BIOS services; the KeyEvent
// cleared.
void ResetKeyState();

// --- Type-ahead --------------------------------------------------------------------------

// Appends a key unless the buffer is full; false when it is.
bool PushKey(KeyCode key);
void FlushTypeAhead();
bool TypeAheadEmpty();
bool TypeAheadFull();
int TypeAheadCount();
// Takes the oldest key; 0 when empty.
KeyCode TakeTypedKey();
// The oldest key without taking it; 0 when empty.
KeyCode PeekTypedKey();

// --- Repeat ------------------------------------------------------------------------------

constexpr int kMaxRepeat = 32000;
// Delivers `key` `count` times from the next key requests. Counts above 32,000 count as
// one; zero and negative counts repeat nothing.
void SetRepeat(KeyCode key, int32_t count);

// --- Filter list and function keys --------------------------------------------------------

// Adds a key to the filter list, allowed or refused; false when the list is full.
bool AddFilterKey(KeyCode key, bool allowed);
void ClearFilter();
enum class FilterVerdict : uint8_t { kPass, kRefuse };
FilterVerdict FilterKey(KeyCode key);

// The function-key number 1-48 of a key, or 0 for a key that is none.
int FunctionKeyNumber(KeyCode key);
// Sets the state and the macro name (cut to six characters) of function key n.
void SetFunctionKey(int n, int16_t state, std::string_view macro = {});

}  // namespace core
