/*
 * Works on two globals, the key just read and the state of the key pipeline. Keys pushed into the
 * type-ahead ring come out in the order they went in, and a full ring refuses new ones rather than
 * overwrite old ones. The repeat, filter and function-key routines set or query their own part of
 * the state and never wait for input.
 */
#include "core/key_state.h"

#include <algorithm>
#include <cstring>

namespace core {

KeyEvent g_key_event;
KeyState g_keys;

void ResetKeyState() {
    g_key_event = KeyEvent{};
    g_keys = KeyState{};
    // Value initialisation has just cleared every switch, and this one must start on.
    g_keys.break_permission = true;
    g_keys.service = pc::KeyService::Enhanced;
}

// --- Type-ahead --------------------------------------------------------------------------

namespace {

// Wraps the last index to the first: (49 + 1) % 50 = 0.
int16_t Next(int16_t index) { return static_cast<int16_t>((index + 1) % kTypeAheadSize); }

}  // namespace

bool TypeAheadEmpty() { return g_keys.type_ahead.read == g_keys.type_ahead.write; }

bool TypeAheadFull() { return Next(g_keys.type_ahead.write) == g_keys.type_ahead.read; }

int TypeAheadCount() {
    const TypeAheadBuffer& b = g_keys.type_ahead;
    // Adding the size keeps the difference from going negative once the write index has wrapped:
    // write 2 and read 48 give (2 - 48 + 50) % 50 = 4.
    return (b.write - b.read + kTypeAheadSize) % kTypeAheadSize;
}

bool PushKey(KeyCode key) {
    if (TypeAheadFull()) return false;
    TypeAheadBuffer& b = g_keys.type_ahead;
    b.keys[b.write] = key;
    b.write = Next(b.write);
    return true;
}

void FlushTypeAhead() {
    // Equal indexes alone make the ring empty, so the old codes can stay in the array.
    g_keys.type_ahead.read = 0;
    g_keys.type_ahead.write = 0;
}

KeyCode TakeTypedKey() {
    if (TypeAheadEmpty()) return key::kNone;
    TypeAheadBuffer& b = g_keys.type_ahead;
    const KeyCode k = b.keys[b.read];
    b.read = Next(b.read);
    return k;
}

KeyCode PeekTypedKey() {
    if (TypeAheadEmpty()) return key::kNone;
    return g_keys.type_ahead.keys[g_keys.type_ahead.read];
}

// --- Repeat ------------------------------------------------------------------------------

void SetRepeat(KeyCode key, int32_t count) {
    if (count <= 0) {
        g_keys.repeat_count = 0;
        return;
    }
    g_keys.repeat_key = key;
    // The limit is checked on the 32-bit count, before the cast: 40,000 would not fit in int16_t
    // and becomes 1.
    g_keys.repeat_count = static_cast<int16_t>(count > kMaxRepeat ? 1 : count);
}

// --- Filter list -------------------------------------------------------------------------

bool AddFilterKey(KeyCode key, bool allowed) {
    KeyFilterList& f = g_keys.filter;
    if (f.count >= kFilterCapacity) return false;
    // The sign carries the verdict, so one word per entry is enough.
    f.entries[f.count++] = static_cast<int16_t>(allowed ? key : -key);
    return true;
}

void ClearFilter() { g_keys.filter.count = 0; }

// The first matching entry decides, so an earlier entry overrides a later one for the same key.
FilterVerdict FilterKey(KeyCode key) {
    const KeyFilterList& f = g_keys.filter;
    if (f.count == 0) return FilterVerdict::kPass;
    for (int i = 0; i < f.count; ++i) {
        const int16_t e = f.entries[i];
        if (e > 0 && e == key) return FilterVerdict::kPass;
        if (e == -key) return FilterVerdict::kRefuse;
    }
    // Nothing matched: a list that starts with an allowed key allows only its keys.
    return f.entries[0] > 0 ? FilterVerdict::kRefuse : FilterVerdict::kPass;
}

// --- Function keys -----------------------------------------------------------------------

namespace {

// Ten-key runs of the KeyCode scheme and the function-key numbers they start at; F11 and
// F12 of every shift state come as pairs of their own.
struct FunctionKeyRun {
    KeyCode first;
    KeyCode last;
    int number;  // of `first`
};
constexpr FunctionKeyRun kFunctionKeyRuns[] = {
    {key::kF1, key::kF10, 1},             // F1 - F10
    {key::kF11, key::kF12, 11},           // F11, F12
    {key::kAltF1, key::kAltF10, 13},      // Alt+F1 - Alt+F10
    {key::kAltF11, key::kAltF12, 23},     // Alt+F11, Alt+F12
    {key::kCtrlF1, key::kCtrlF10, 25},    // Ctrl+F1 - Ctrl+F10
    {key::kCtrlF11, key::kCtrlF12, 35},   // Ctrl+F11, Ctrl+F12
    {key::kShiftF1, key::kShiftF10, 37},  // Shift+F1 - Shift+F10
    {key::kShiftF11, key::kShiftF12, 47}, // Shift+F11, Shift+F12
};

}  // namespace

int FunctionKeyNumber(KeyCode key) {
    // Ctrl+F3 lies two codes after the start of its run, which gives 25 + 2 = 27.
    for (const FunctionKeyRun& run : kFunctionKeyRuns)
        if (key >= run.first && key <= run.last) return run.number + (key - run.first);
    return 0;
}

void SetFunctionKey(int n, int16_t state, std::string_view macro) {
    if (n < 1 || n > kFunctionKeys) return;
    FunctionKeyEntry& e = g_keys.function_keys.keys[n];
    e.state = state;
    // Clearing all seven bytes first leaves a NUL behind even a six-character name.
    std::memset(e.macro, 0, sizeof e.macro);
    macro = macro.substr(0, kFunctionKeyNameLength);
    std::copy(macro.begin(), macro.end(), e.macro);
}

}  // namespace core
