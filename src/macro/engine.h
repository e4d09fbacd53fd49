// What the rest of the program asks of the macro engine: whether a macro runs, its next
// key, starting a macro at a cell, the break and error handling, and the form state.
//
// The engine itself (macro levels, reading macro text, the command families) comes with
// the macro interpreter; until then a started macro ends at its first read (no text can
// be read) and the calls marked "not built" below do nothing. The level, the menu-call
// marker and the form level are real records that the key pipeline reads, so that its
// rules for running macros can be exercised.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/key_codes.h"
#include "sheet/address.h"

namespace macro {

struct MacroEngine {
    int16_t level;          // 0: no macro running
    bool menu_call;         // a macro-subroutine call from a menu is being set up
    int16_t menu_call_level;   // menu-call marker: the level, -1 none
    int16_t menu_macro_level;  // the level of the macro a menu started, 0 none
    int16_t form_level;     // current form level, -1 when no form is active
};
extern MacroEngine g_engine;

// No macro, no menu call, no form.
void ResetEngine();

inline bool Running() { return g_engine.level > 0; }
inline bool FormActive() { return g_engine.form_level >= 0; }

// What reading the running macro's text gave.
enum class MacroRead : uint8_t {
    kKey,      // an ordinary key, in `key`
    kCommand,  // a macro command was carried out; ask again
    kEnded,    // the macro ended; no key
};
// Reads the next key or command of the running macro. Not built: the macro ends, except
// for keys that a test source hands out (below).
MacroRead ReadMacroKey(core::KeyCode& key);

// Tests, until macro text can be read: keys handed out as if they came from macro text.
// The source answers 0 when it has no more keys (the macro then ends).
using TestKeySource = core::KeyCode (*)();
void SetTestKeySource(TestKeySource source);

// Starts the macro whose text begins in the first cell of `range`, at `level`: it counts as
// running from now on. Not built: its text is never read, so it ends at its first read.
void StartMacroAt(const sheet::CellRange& range, int level);
// Looks `name` up as a range name and starts its macro at `level`; false when the name
// does not exist.
bool StartNamedMacro(std::string_view name, int level);

// Stops every macro level (leaving any form) and clears the menu-call marker.
void StopAllMacros();

// Offers a break to the running macro's ONERROR handling; true when a branch took it.
// Not built: no branch is ever set.
bool OfferBreak(std::string_view error_text);
// Asked before an error message is shown: true when the macro's error handling takes it
// (nothing is shown then). Not built: never.
bool TakesError();

// PAUSE and PAUSEPG ended: the macro resumes one step past the pause. Not built.
void ResumePastPause();

// Leaves the current form level. Not built.
void LeaveFormLevel();
// A Ctrl+Break typed while breaks count: the form state is cleared. Not built.
void ClearFormState();

// SETKEY's table: true when a row of `table` names `key` and its macro was started (the
// key is then consumed). Not built: no row ever matches.
bool OfferToKeyMacroTable(core::KeyCode key);

// Enter or PgDn on a drill-down cell: follows its link. Not built.
void FollowDrillDown();

// Calls the ten add-in slots "A" to "J" with `code` (1: start-up). This program has no
// add-ins: the slots are empty by design.
void CallAddInSlots(int code);

}  // namespace macro
