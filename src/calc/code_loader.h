// Loading stored formula code and keeping the recalculation chain linked.
//
// The application file carries each formula's code with operation numbers and cell
// coordinates. Loading makes it executable in place: numbers become executable words, and
// the cell operands of the operations that have a direct form point at the cell's record
// when the cell exists and is not a run (1 -> 263, 256 -> 267, 257 -> 261, 258 -> 262,
// 265 -> 264, 307 -> 311, 309 -> 313, 310 -> 314, 283-297 and 299 + 204; the single
// reference after a formula start's length word gets bit 14). The code is stored as the
// text of the formula's code-column cell (worksheet column + 536, same row) and followed
// by a link that is not counted in its length:
//
//   code page p                                     code page q
//   +-----------+-----------+-----+----------+      +-----------+-----------+-----+
//   | formula 1 | formula 2 | EOF | q | free |  ->  | formula 3 | formula 4 | 259 |
//   +-----------+-----------+-----+----------+      +-----------+-----------+-----+
//
// Formulas lie back to back: the next formula is stored over the link, or, when it does
// not fit in the page, at offset 0 of a fresh page that the link names. After the last
// formula the link is CHAINEND (259).
//
// Direct positions stay valid only while no record of a worksheet column moves. The
// chain's links-valid flag says whether they are in force: UnlinkChain turns every direct
// form back into coordinates (the column from the record's position, the row from the
// record) and clears it; LinkChain does the conversions of loading again and sets it. The
// cell store calls UnlinkChain before worksheet records move (InstallUnlinkHook).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "calc/parser.h"
#include "sheet/cell_store.h"

namespace calc {

struct FormulaChain {
    int16_t first_page = -1;  // the first formula's code; -1 when there is none
    int16_t first_offset = 0;
    bool links_valid = false;  // direct positions in force
    // Where the last formula's link lies (loading appends behind it).
    int16_t tail_page = -1;
    int16_t tail_offset = 0;
    int formulas = 0;
};

extern FormulaChain g_chain;

// Tests and a fresh load: no formulas, nothing linked.
void ResetChain();

inline bool ChainHasFormulas() { return g_chain.first_page >= 0; }

enum class [[nodiscard]] LoadStatus : uint8_t {
    kOk,
    kBadCode,   // an unknown operation, an operand running past the code, no formula start
                // that gives the code's length, an operation only linked code holds, or
                // code the verifier refuses (stack underflow, a jump off an operation)
    kBadCell,   // not a code-column cell of a worksheet cell
    kTooLong,   // longer than a code page holds
};

// Loads one formula: `stored` is its code with operation numbers (formula start and all,
// coordinate forms only, no EOF or CHAINEND), `code_column` and `row` name its code-column
// cell. The formula joins the end of the chain and the chain stays linked.
LoadStatus LoadStoredCode(int code_column, int row, std::span<const uint8_t> stored);

// Converts stored code to executable code in place (the first step of loading), with
// direct positions for the cells that exist and are not runs.
bool MakeExecutable(std::span<uint8_t> code);

// Direct forms back to coordinates over the whole chain; clears the links-valid flag.
// Does nothing while the flag is clear.
void UnlinkChain();
// Coordinates to direct forms over the whole chain; sets the flag. Does nothing while it
// is set.
void LinkChain();
// Makes the cell store unlink the chain before worksheet records move.
void InstallUnlinkHook();

// The code of a code-column cell as stored code: operation numbers and coordinates,
// whatever the chain's state. False when the cell has no code or the code is not valid.
bool ReadStoredCode(int code_column, int row, std::vector<uint8_t>& out);

// The worksheet cells of the chain's formulas, in chain (calculation) order: what a writer
// of the compiled-code section walks. Stops at a link that leads nowhere.
std::vector<sheet::CellAddress> ChainFormulaCells();

// The stored code of the formula of worksheet cell (column, row): a formula start (257, or
// 258 for strict integers) and the expression's stored code without its END. An
// expression that is a single CELL becomes a single-reference formula (bit 15).
std::vector<uint8_t> MakeFormulaCode(int column, int row, std::span<const uint8_t> expression,
                                     bool strict_integers = false);

struct FormulaLoad {
    CompileResult compile;               // the compile; the load is not tried when it failed
    LoadStatus load = LoadStatus::kOk;
    bool Ok() const { return compile.Ok() && load == LoadStatus::kOk; }
};

// The formula of worksheet cell (column, row) from its text: compiled (behind the compile
// buffer's fill position, which is put back), made stored code with its formula start, and
// loaded at the end of the chain. The cell itself is the caller's: loading finds it when it
// exists.
FormulaLoad LoadFormula(int column, int row, std::string_view text, bool strict_integers = false);

}  // namespace calc
