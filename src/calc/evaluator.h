// The formula evaluator: runs executable formula code (calc/opcodes.h) on the value stack.
//
// A run is a loop over the code: it fetches the executable word, steps past the word and
// the operation's fixed operand, and calls the word's handler from the operation table
// (calc/handlers.h); the handlers of operations whose operand carries its own length, and
// of the jumps, set the next position themselves. END (508) ends a single expression;
// CHAINEND (259) ends the recalculation chain after storing the last result; EOF (3)
// continues at offset 0 of the code page its operand names.
//
//   evaluator.cpp            registers, trap frames, runs and the loop, recovery
//   evaluator_control.cpp    formula starts, the chain's end, jumps, @CHOOSE, pages
//   evaluator_operators.cpp  arithmetic, comparisons, logic, "&" and the operator forms
//   evaluator_cells.cpp      constants, reading cells, ranges, storing into a cell
//   evaluator_values.cpp     conversions, spill, storing a result
//
// Value types (sheet::ValueType): 0 int16, 2 int32, 4 string, 6 double in memory, 8 double
// held on the coprocessor, 10 NA, 12 ERR, 14 range value. A type-8 level keeps its number in
// its slot like a type-6 one; the type only records where the number would live, because
// that decides how comparisons work (memory doubles compare through their bit patterns,
// fuzzily; coprocessor doubles exactly) and what a floating-point error destroys (every
// type-8 level becomes ERR). Spill (506) moves every type-8 level to type 6.
//
// Operand rules of every operator (the right operand is examined first):
//   1. ERR wins over NA: either operand ERR gives ERR, else either NA gives NA.
//   2. In arithmetic a string counts as the number 0.
//   3. Two int16 give an int16, on overflow the int32 result; with an int32 the result is an
//      int32, on overflow a double (ERR with the strict-integer switch).
//   4. Any double operand makes the result a coprocessor double (type 8).
//
// Floating-point errors are found by checking results (a non-finite result of finite
// operands), never by signals. Division and the general power record a resume point: their
// error leaves ERR as their value, every type-8 level becomes ERR, and the run goes on
// (so @ISERR(1/0) is 1). Any other floating-point error abandons the formula: in the chain
// its cell gets ERR and the run resumes after the formula's code; a single expression ends
// with ERR. One bad formula never stops a pass.
//
// A backward jump (453) can loop. Every 256th backward jump of a run asks the break hook
// whether the user has pressed Ctrl+Break; when so, the formula is abandoned the same way.
//
// Each run opens a trap frame holding the registers of the run it interrupts; nested runs
// (text evaluated while a formula runs) nest at most 20 frames.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "calc/opcodes.h"
#include "calc/parser.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"

namespace calc {

enum class EvalMode : uint8_t {
    kScan,                // step over formulas that depend on no changed cell
    kExecuteThisFormula,  // evaluate the formula that met a change, then scan again
    kExecuteAll,          // evaluate every formula (a single expression always runs so)
};

// Where code lies: a code page and an offset in it, or the compile buffer (page -1).
struct CodePosition {
    int16_t page;
    int16_t offset;
    friend bool operator==(const CodePosition&, const CodePosition&) = default;
};
constexpr int16_t kCompileBufferPage = -1;
constexpr CodePosition kNoPosition{-2, 0};

enum class ResumeState : uint8_t {
    kFresh,         // no floating-point error in this run yet
    kResumePoint,   // the last error resumed after the failing operation with ERR
    kAfterFormula,  // the last error abandoned its formula
};

// The evaluation registers of the run in progress.
struct EvaluationRegisters {
    CodePosition code;                 // where the run started (its page stays locked)
    int16_t base_level;                // level the run's result ends at: entry level + 1
    sheet::CellPosition formula_cell;  // cell of the running formula (recalculation)
    CodePosition formula_start;        // the running formula's start operation
    int16_t formula_end;               // offset just past that formula's code
    EvalMode mode;
    ResumeState resume;
    bool strict_integers;       // set by formula start 258 for its formula
    bool in_formula;            // a chain formula is being evaluated
    bool result_pending;        // its result is not stored yet
    bool single_formula;        // stop at the next formula start
    bool formula_seen;          // a formula start has been run in this run
    sheet::CellRange range;     // current range operand (RANGE, @@ as a range)
    sheet::CellRange db_input;  // database input and criteria ranges
    sheet::CellRange criteria;
    int16_t record_index;  // added to the rows of database-relative operands
};

extern EvaluationRegisters g_eval;

// --- Trap frames -------------------------------------------------------------------------

constexpr int kMaxTrapFrames = 20;

struct TrapStack {
    int depth;
    EvaluationRegisters saved[kMaxTrapFrames];  // the registers each frame interrupted
};

extern TrapStack g_traps;

// Opens a frame saving the current registers. Past 20 frames: "Internal error" followed
// by ": errortrapon()" is shown and the result is false.
bool OpenTrapFrame();
// Closes the innermost frame and restores what it saved; with none open: "Internal error"
// followed by ": errortrapoff()".
void CloseTrapFrame();

// Tests and start-up: fresh registers, no frames, the accumulators and the generator
// state of @RAND left alone (see functions_table.h).
void ResetEvaluator();

// Ctrl+Break for loops: asked at every 256th backward jump of a run whether the user has
// pressed Ctrl+Break and may stop; true abandons the looping formula (ERR). The break stays
// pending for the key layer, which sets the hook at start-up; null never stops a loop.
// ResetEvaluator leaves it alone.
struct BreakHook {
    bool (*pending)();
};
extern BreakHook g_break_hook;

// External references: a text that does not compile and has the form "<<file>>reference"
// (an optional "+" first) is handed to the data-file link loader, which pushes the value.
// True when it did; null (until the file floor installs it) leaves such texts ERR.
// ResetEvaluator leaves it alone.
using ExternalReferenceHook = bool (*)(std::string_view text);
extern ExternalReferenceHook g_external_reference_hook;

// Backward jumps between two questions to the break hook.
constexpr uint32_t kBreakPollInterval = 256;

// --- Running code ------------------------------------------------------------------------

enum class [[nodiscard]] RunStatus : uint8_t {
    kOk,
    kTrapOverflow,  // too many nested runs: nothing ran, ERR stands as the result
    kStackFull,     // the value stack has no level for a result: nothing ran
};

// Runs code from `at` in `mode` until END or CHAINEND. A single expression leaves exactly
// one value at the base level (ERR when its code left none or several); the chain stores
// each result into its formula's cell and leaves the stack as it found it.
RunStatus Run(CodePosition at, EvalMode mode = EvalMode::kExecuteAll);

// Runs the one formula whose start operation is at `at` (execute-all, stopping at the next
// formula start); its result goes into its cell.
RunStatus RunSingleFormula(CodePosition at);

// Runs the expression that begins at `start` in the compile buffer.
inline RunStatus RunCompiled(int start) {
    return Run({kCompileBufferPage, static_cast<int16_t>(start)});
}

struct TextEvaluation {
    bool number = false;    // the text was a number: no code ran
    CompileResult compile;  // the compile, when it was not a number
    RunStatus run = RunStatus::kOk;
    bool external = false;  // an external reference gave the value
    bool Ok() const { return number || external || compile.Ok(); }
};

// Evaluates the value stack's top string: a number when text to number reads one, else
// the text is compiled behind the compile buffer's fill position and run there; the result
// replaces the text. The fill position and the registers are restored afterwards. A text
// that does not compile is replaced by ERR (compile tells how far it got), unless it is an
// external reference that the link loader resolves.
TextEvaluation EvaluateTopText();

// --- Conversions and spill ---------------------------------------------------------------

// Converts the top value; NA and ERR pass unchanged, a string counts as 0 in the numeric
// conversions, a range value becomes ERR.
void ConvertTop(Conversion how);

// Every type-8 level becomes type 6 (its number stays in its slot).
void Spill();

// --- Helpers for handlers ----------------------------------------------------------------

// Doubles in memory compare through their bit patterns: minus zero equals zero, and two
// positive numbers whose patterns differ only in the lowest 16-bit word, by at most 1 modulo
// 65536, are equal; everything else compares exactly. -1, 0 or 1.
int CompareInMemory(double a, double b);

inline bool IsNumber(sheet::ValueType t) {
    using sheet::ValueType;
    return t == ValueType::kInt16 || t == ValueType::kInt32 || t == ValueType::kDouble ||
           t == ValueType::kCoprocessor;
}
inline bool IsDouble(sheet::ValueType t) {
    return t == sheet::ValueType::kDouble || t == sheet::ValueType::kCoprocessor;
}
// The number a level stands for in arithmetic: strings (and anything else) 0.
inline double NumberOf(const sheet::StackLevel& l) {
    switch (l.type) {
        case sheet::ValueType::kInt16:
            return l.length;
        case sheet::ValueType::kInt32:
            return l.slot.integer;
        case sheet::ValueType::kDouble:
        case sheet::ValueType::kCoprocessor:
            return l.slot.number;
        default:
            return 0;
    }
}

// A double rounded to the nearest 32-bit integer, halves away from zero; false when it
// lies outside the 32-bit range or is not a number (NaN, an infinity).
bool RoundToInt32(double v, int32_t& out);
// A double truncated toward zero to a 16-bit integer; false outside -32768..32767 and for
// NaN and the infinities.
bool TruncateToInt16(double v, int16_t& out);

// Replaces the top with a computed double (type 8). A non-finite number is a
// floating-point error: kAbandon, or kResume when the operation records a resume point.
inline Flow ReplaceTopWithResult(double v, bool resume_point = false) {
    sheet::StackLevel& t = sheet::Top();
    t.type = sheet::ValueType::kCoprocessor;
    t.slot.number = v;
    if (std::isfinite(v)) return Flow::kNext;
    return resume_point ? Flow::kResume : Flow::kAbandon;
}

// With the strict-integer switch set, a numeric top becomes an int32 rounded to nearest
// (ERR when out of range); otherwise nothing changes.
void StrictTopToInt32();

inline bool StrictIntegers() {
    return g_eval.strict_integers;
}
inline void StrictTop() {
    if (StrictIntegers()) StrictTopToInt32();
}

// Stores a value into a formula cell by the rules for storing a result: integers as a
// 32-bit integer, doubles as a double, strings as text, NA and ERR as value states, and
// `value` null (no result) as ERR. The formula bit, the attribute index and the other flag
// bits stay; a chained text is released first. A string value is taken from the top of the
// stack and popped.
void StoreValueInto(sheet::CellPosition cell, const sheet::StackLevel* value);

}  // namespace calc
