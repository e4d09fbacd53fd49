// Recalculation: brings the formula cells up to date by running the formula chain.
//
// The chain holds every formula in calculation order (calc/code_loader.h). Each begins with
// a formula start naming its own cell; the chain ends with CHAINEND (259). A pass runs the
// chain from its first formula; at each formula start the previous formula's result is
// stored, then the formula is either evaluated or stepped over:
//
//   formula start ──► own cell absent, or skip mark 0x0100 ──► step over its code
//        │
//        ├─ execute-all ───────────────────────────────────────► evaluate
//        └─ scan ──► this is the stop position ─► execute-all ─► evaluate
//                └─► its code reads a changed cell, a range holding one, or an operation
//                    that is always evaluated (@RAND, @NOW, @VALUE, @STRING, @DATEVALUE,
//                    @TIMEVALUE, @CELL, @CELLPOINTER, @APP, @@) ─► execute-this-formula
//                    ─► evaluate; then its own cell joins the changed lists (count + 1),
//                    and the pass scans again (execute-all once the count passes 31)
//
// The changed cells are kept twice, sorted, with one shared count: by coordinates (column
// - 1, row) and by direct record position (-1 for a cell that does not exist). A count
// above 31 (98, 99: too many changes) makes the next pass evaluate everything.
#pragma once

#include <cstdint>

#include "calc/evaluator.h"
#include "sheet/address.h"

namespace calc {

constexpr int kChangedCapacity = 31;
constexpr int16_t kEverythingChanged = 99;
constexpr uint32_t kAbsentCell = 0xFFFFFFFF;

struct ChangedCells {
    int16_t count;                              // shared by both lists; > 31: everything
    uint32_t by_coordinates[kChangedCapacity];  // (column - 1) << 16 | row
    uint32_t by_position[kChangedCapacity];     // page low byte << 16 | packed offset word
    bool sorted;                                // both lists sorted (during a pass)
};

struct Recalculation {
    ChangedCells changed;
    bool needed;              // the "CALC" indicator
    CodePosition stop;        // designated stop position of the pass
    uint32_t evaluated;       // formulas evaluated (statistics and tests)
    uint32_t passes;          // passes run
    void (*redraw_screen)();  // after recalculate (the screen installs both)
    void (*redraw_status)();  // after the indicator changes
};

extern Recalculation g_recalc;

// Tests and a fresh load: no changes noted, no indicator, counters zero, no hooks.
void ResetRecalculation();

// Records a worksheet cell (columns 1 to 256) as changed, unsorted; the 32nd entry makes the
// count 99.
void NoteChange(int column, int row);
// The next pass evaluates everything (after a file is loaded, retrieved or combined).
void MarkAllChanged();

// After a cell entry: with automatic recalculation on, recalculate now; otherwise show the
// indicator.
void AfterEntry();
// Runs the passes: one, or with both iteration flags set as many as the iteration count;
// clears the indicator.
void Recalculate();

enum class RangeOrder : uint8_t { kRows, kColumns };
// For each cell of the range (row after row, or column after column) that has a formula:
// notes it as changed and runs its formula alone.
void RecalculateRange(const sheet::CellRange& range, RangeOrder order);

// One pass: prepares the lists and the mode, runs the chain, sets the count to 0.
void RunPass();

// --- For the evaluator -------------------------------------------------------------------

inline uint32_t CoordinateKey(int column, int row) {
    return static_cast<uint32_t>(column - 1) << 16 | static_cast<uint16_t>(row);
}
// The key of a 3-byte cell operand (column - 1, row) and of a 3-byte direct operand.
inline uint32_t CellOperandKey(const uint8_t* operand) {
    return static_cast<uint32_t>(operand[0]) << 16 | (operand[1] | operand[2] << 8);
}

// Whether a cell operand (coordinates, or a direct position) is in the changed lists.
bool ReferenceChanged(const uint8_t* operand, bool direct);

// Whether scanning the formula's code (`length` bytes from `code`) meets a changed cell, a
// range holding one, or an operation that is always evaluated. Jumps are not taken.
bool ScanMeetsChange(const uint8_t* code, int length);

// A formula was evaluated in execute-this-formula mode: its cell joins both lists.
void NoteEvaluated(sheet::CellPosition cell);

}  // namespace calc
