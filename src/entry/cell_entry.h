// Cell entry: who may type where, the text the editor starts from, turning the edited text
// into a value, and storing it.
//
// The worksheet is a prepared application: an entry is evaluated once when it is accepted
// and the cell receives the value (a number, a text, ERR or NA). A formula cell of the
// application that receives a typed value keeps its formula, and its value is marked
// overridden (flag 0x0100), so recalculation leaves it alone.
//
// Security byte (settings byte 50): the low four bits apply to every entry, the high four
// repeat them for the user's own entries (no macro running, or one waiting for input).
//
//   0x01 / 0x10   no entry into a position that has no cell
//   0x02 / 0x20   no entry into a formula cell unless its attribute allows it (0x0400)
//   0x04 / 0x40   no entry into a label cell (fixed label, or neither formula nor open)
//   0x08 / 0x80   the kind lock: numbers stay numbers, texts stay texts
//
// With global protection on, only existing cells that are open for entry (attribute word 1
// bit 0x2000 or 0x4000, or a formula cell), not fixed labels and not flagged protected
// (0x0800) accept entries.
#pragma once

#include <cstdint>

#include "core/key_codes.h"

namespace entry {

// Message numbers of cell entry and validation.
constexpr int kMessageSecuredCell = 19;      // "Secured cell"
constexpr int kMessageProtectedCell = 21;    // "Protected cell"
constexpr int kMessageEditContents = 244;    // "Edit contents:"
constexpr int kMessageBadValidation = 331;   // "Invalid template validation formula"
constexpr int kMessageNoTransferCell = 332;  // "No room for transfer cell!"

// Entry kinds the callers pass.
namespace entry_kind {
inline constexpr int16_t kNewEntry = 0;   // started by the printable key given
inline constexpr int16_t kRawEdit = -43;  // edit, showing a label's prefix character
inline constexpr int16_t kResumed = -44;  // resumed after a refused entry
// The edit key edits as a resumed entry does: Esc clears first, Up and Down accept and
// move, and a label's remembered prefix comes back.
inline constexpr int16_t kEdit = kResumed;
}  // namespace entry_kind

// The security bits in force for this entry: the low four, or-ed with the high four when
// the entry is the user's.
uint8_t SecurityBits();

// The checks made before the editor opens, on the cell at (column, row): 0 when the entry
// is allowed, else the message that refuses it (19 or 21).
int CheckEntryAllowed(int column, int row);

// The test movement in input ranges uses: the cell exists, is no fixed label, is a formula
// cell or open for entry, and is not flagged protected.
bool IsOpenForEntry(int column, int row);

// Stores the value on top of the value stack into the cell (popping it), by the security
// rules: 0 when stored, else the message of the refusal (the value is dropped then). New
// cells are created protected with attribute word 1 bit 0x2000. The change is noted for
// recalculation.
int StoreCellValue(int column, int row);

// One complete entry at the cell pointer. `first_key` is the typed character of a new entry
// (kind 0). Returns 0 when the entry ended (accepted or abandoned); a pending movement key
// is left in g_pending_move (line_editor.h). The value stack is as it was on return.
int16_t EnterCell(int16_t kind, core::KeyCode first_key = core::key::kNone);

// What the command loop calls: a character typed in READY starts an entry with it; F2
// edits the current cell. The command loop then carries out the pending movement key.
void StartCellEntry(core::KeyCode first);
void EditCurrentCell();

// How entry reaches the floors above it: the help topic of a refused validation (the help
// viewer). An empty entry does nothing.
struct EntryHooks {
    void (*show_help)(int topic) = nullptr;
};
extern EntryHooks g_entry_hooks;

// No hooks, no template, no pending move.
void ResetCellEntry();

}  // namespace entry
