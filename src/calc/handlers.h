// The evaluator's handlers as the operation table (calc/opcodes.h) names them.
//
// Every operation row names one handler. The evaluator's loop fetches the executable word,
// steps the program counter past the word and the operation's operand (a fixed size, or a
// string's length word and text), then calls the handler with the operand and the word:
//
//   Flow handler(Exec& run, const uint8_t* operand, uint16_t word)
//
// A handler works on the top of the value stack and returns how the run goes on; the
// handlers that send the run elsewhere (jumps, @CHOOSE, formula starts, END, EOF) put the
// next position into the run and return kMoved. Many
// rows share one handler and tell it apart by their `detail` (the plain operator of an
// operator form, the form a cell is read in, the kind of an aggregate, ...).
//
// The @functions have handlers of their own kind (FunctionHandler): they take their
// arguments from the value stack and leave one value; the row's `function` names it.
#pragma once

#include <cstdint>

namespace calc {

// How a handler leaves: go on, abandon the formula (a floating-point error without resume
// point, or a value stack with no room), go on with ERR as the operation's value (an error
// at a resume point), end the run (END of a single expression, CHAINEND, a damaged chain),
// or go on where the handler has put the run's next position.
enum class Flow : uint8_t { kNext, kAbandon, kResume, kEndRun, kMoved };

// The state of one run of the evaluator's loop (calc/evaluator_run.h).
struct Exec;

using Handler = Flow (*)(Exec& run, const uint8_t* operand, uint16_t word);
using FunctionHandler = Flow (*)();

// --- Details: what a shared handler reads from the row -----------------------------------

// The three ways a cell is read.
enum class ReadForm : uint8_t {
    kValue,    // CELL: its value; text cells give their text
    kNumber,   // NCELL: a number; text gives 0
    kLogical,  // LCELL: 1 or 0
};

// Which range register a range operand sets.
enum class RangeRegister : uint8_t { kRange, kDbInput, kCriteria };

// What an aggregate's start pushes, and what one accumulation adds to.
enum class AggregateKind : uint8_t { kSum, kMax, kMin };
enum class Accumulate : uint8_t { kSum, kCount, kMax, kMin, kSquares };

enum class Conversion : uint8_t {
    kLogical,    // 507: a non-zero number 1, zero and strings 0
    kInt32,      // 509: doubles rounded to nearest, halves away from zero; ERR out of range
    kDouble,     // 510: a double in memory; a string 0.0
    kInt16,      // 511: doubles truncated toward zero; ERR outside -32768..32767
    kNormalise,  // 504: a string's blanks trimmed at both ends, a to z in capitals
};

// Formula starts: the bits of their detail.
constexpr uint8_t kStartStrict = 0x01;     // 258, 262: strict integers
constexpr uint8_t kStartOwnDirect = 0x02;  // 261, 262: the own cell as a direct position

// --- Operation handlers (evaluator_*.cpp) ------------------------------------------------

namespace exec {

Flow Nothing(Exec&, const uint8_t*, uint16_t);        // unused numbers, ")", unary plus
// Constants.
Flow PushReal(Exec&, const uint8_t*, uint16_t);
Flow PushInt(Exec&, const uint8_t*, uint16_t);
Flow PushLong(Exec&, const uint8_t*, uint16_t);
Flow PushString(Exec&, const uint8_t*, uint16_t);
// Cells and ranges.
Flow ReadCell(Exec&, const uint8_t*, uint16_t);       // detail: ReadForm
Flow ReadDirect(Exec&, const uint8_t*, uint16_t);     // detail: ReadForm
Flow ReadDbCell(Exec&, const uint8_t*, uint16_t);
Flow BadReference(Exec&, const uint8_t*, uint16_t);
Flow SetRange(Exec&, const uint8_t*, uint16_t);       // detail: RangeRegister
Flow RangeOfText(Exec&, const uint8_t*, uint16_t);    // detail: RangeRegister
Flow PushRangeValue(Exec&, const uint8_t*, uint16_t);
Flow RangeValueOfText(Exec&, const uint8_t*, uint16_t);
Flow Store(Exec&, const uint8_t*, uint16_t);
// Operators.
Flow Add(Exec&, const uint8_t*, uint16_t);
Flow Subtract(Exec&, const uint8_t*, uint16_t);
Flow Multiply(Exec&, const uint8_t*, uint16_t);
Flow Operator(Exec&, const uint8_t*, uint16_t);       // detail: the plain operator
Flow WithConstant(Exec&, const uint8_t*, uint16_t);   // detail: the plain operator
Flow WithCell(Exec&, const uint8_t*, uint16_t);       // detail: the plain operator
Flow WithDirect(Exec&, const uint8_t*, uint16_t);     // detail: the plain operator
Flow WithDbCell(Exec&, const uint8_t*, uint16_t);     // detail: the plain operator
// Functions.
Flow Function(Exec&, const uint8_t*, uint16_t);       // the row's function, or ERR
Flow Exchanged(Exec&, const uint8_t*, uint16_t);      // detail: the function
Flow Choose(Exec&, const uint8_t*, uint16_t);
Flow App(Exec&, const uint8_t*, uint16_t);
// Criteria code (criteria.cpp).
Flow AndThen(Exec&, const uint8_t*, uint16_t);
Flow OrElse(Exec&, const uint8_t*, uint16_t);
Flow Condition(Exec&, const uint8_t*, uint16_t);
Flow TextMatch(Exec&, const uint8_t*, uint16_t);
Flow StartAggregate(Exec&, const uint8_t*, uint16_t);     // detail: AggregateKind
Flow AccumulateCell(Exec&, const uint8_t*, uint16_t);     // detail: Accumulate
Flow AccumulateRange(Exec&, const uint8_t*, uint16_t);    // detail: Accumulate
Flow AccumulateValue(Exec&, const uint8_t*, uint16_t);    // detail: Accumulate
// Values.
Flow Convert(Exec&, const uint8_t*, uint16_t);        // detail: Conversion
Flow SpillAll(Exec&, const uint8_t*, uint16_t);
// Control.
Flow Jump(Exec&, const uint8_t*, uint16_t);
Flow JumpBack(Exec&, const uint8_t*, uint16_t);
Flow JumpIfFalse(Exec&, const uint8_t*, uint16_t);
Flow NextPage(Exec&, const uint8_t*, uint16_t);       // EOF
Flow FormulaStart(Exec&, const uint8_t*, uint16_t);   // detail: kStart bits
Flow ChainEnd(Exec&, const uint8_t*, uint16_t);
Flow End(Exec&, const uint8_t*, uint16_t);

}  // namespace exec

// --- @function handlers (functions_*.cpp) ------------------------------------------------

// Constants and tests (functions_basic.cpp).
Flow FnNa();
Flow FnErr();
Flow FnPi();
Flow FnTrue();
Flow FnFalse();
Flow FnRand();
Flow FnNow();
Flow FnIsNa();
Flow FnIsErr();
Flow FnIsNumber();
Flow FnIsString();
Flow FnIf();
// Aggregates' finishing operations (functions_aggregate.cpp).
Flow FnSum();
Flow FnAvg();
Flow FnCount();
Flow FnMin();
Flow FnMax();
Flow FnVar();
Flow FnStd();
// Mathematics (functions_math.cpp).
Flow FnAbs();
Flow FnInt();
Flow FnSqrt();
Flow FnLog();
Flow FnLn();
Flow FnExp();
Flow FnSin();
Flow FnCos();
Flow FnTan();
Flow FnAtan();
Flow FnAsin();
Flow FnAcos();
Flow FnAtan2();
Flow FnMod();
Flow FnRound();
// Dates and times (functions_dates.cpp).
Flow FnDate();
Flow FnDay();
Flow FnMonth();
Flow FnYear();
Flow FnTime();
Flow FnHour();
Flow FnMinute();
Flow FnSecond();
Flow FnDateValue();
Flow FnTimeValue();
// Financial (functions_financial.cpp).
Flow FnPmt();
Flow FnPv();
Flow FnFv();
Flow FnRate();
Flow FnTerm();
Flow FnCterm();
Flow FnSln();
Flow FnSyd();
Flow FnDdb();
Flow FnNpv();
Flow FnIrr();
// Lookup and information (functions_lookup.cpp).
Flow FnVlookup();
Flow FnHlookup();
Flow FnIndex();
Flow FnCols();
Flow FnRows();
Flow FnAt();
Flow FnS();
Flow FnN();
Flow FnCellInfo();
Flow FnCellPointer();
// Strings (functions_strings.cpp).
Flow FnLength();
Flow FnMid();
Flow FnLeft();
Flow FnRight();
Flow FnFind();
Flow FnReplace();
Flow FnRepeat();
Flow FnUpper();
Flow FnLower();
Flow FnProper();
Flow FnTrim();
Flow FnClean();
Flow FnExact();
Flow FnChar();
Flow FnCode();
Flow FnValue();
Flow FnString();
// Database (functions_database.cpp).
Flow FnDsum();
Flow FnDavg();
Flow FnDcount();
Flow FnDmin();
Flow FnDmax();
Flow FnDvar();
Flow FnDstd();

}  // namespace calc
