// Formula code: the operations, their operands, names and executable words.
//
// Code is a sequence of 16-bit little-endian operation words, each followed inline by its
// operand bytes:
//
//   +--------+------------------+--------+-----------+-- ... --+--------+
//   | op (2) | operand (size)   | op (2) | operand   |         | END    |
//   +--------+------------------+--------+-----------+-- ... --+--------+
//
// Stored code (the application file, sheetbuild) holds operation numbers 0-511. Executable
// code holds executable words instead: an operation's place in the operation table plus 1,
// which is also the index of its handler in the evaluator's handler table. Every unused
// number has word 0, the handler that does nothing. ExecutableWord turns a number into its
// word and OperationOfWord turns it back; both are constants worked out from the table.
//
// The operation table (kRows below) is the one place that describes an operation: one
// row each, in number order, giving its name, its operand, the values it takes from the
// value stack and leaves there, its flags (spills, always evaluated, arguments that must be
// references, aggregate, database-relative, reversed operands, where it may stand), the
// argument count of a function, the detail its shared handler reads, its handler, the
// @function handler and the direct form of a cell operation. Everything else that knows an
// operation -- the verifier's stack effects, the parser's function, aggregate and reference
// argument rules, the recalculation scan, the loader's direct forms, the disassembler's
// names, the evaluator's operand sizes and handler table -- is worked out from the rows.
//
// Operand layouts:
//   cell       column - 1 (byte), row (word)
//   direct     page low byte, then a word: record offset * 4 | page bits 8-11
//   range      first column - 1, last column - 1 (bytes), first row, last row (words);
//              a last row of 0 or less stands for the worksheet's last row
//   string     length word, then the characters
//   choose     n, then n offsets of the alternatives from the first, then their total
//              length (n + 2 words)
//   start      the formula's own cell (3 bytes, coordinates or direct), a word whose low
//              14 bits are the length of the code that follows; bit 15: that code is a
//              single cell operand (3 more bytes), bit 14: that operand is direct
//   jump       a byte count, counted from the end of the operand
//   app        argument count (byte), code (byte): entry + 156, or 114 for "@APP"
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

#include "calc/handlers.h"

namespace calc {

enum class Op : uint16_t {
    kReal = 0,       // 8: push the double constant
    kCell = 1,       // cell: push the cell's value
    kRange = 2,      // range: set the current range operand
    kEof = 3,        // page word: continue at offset 0 of that code page
    kParen = 4,      // parenthesis marker; lives only on the parser's operator stack
    kInt = 5,        // 2: push the 16-bit constant
    kStr = 6,        // string: push the text
    kLong = 7,       // 4: push the 32-bit constant
    kNeg = 8,        // unary minus
    kAdd = 9,        // a + b
    kSub = 10,       // a - b
    kMul = 11,       // a * b
    kDiv = 12,       // a / b
    kPow = 13,       // a ^ b
    kEq = 14,        // a = b
    kNe = 15,        // a <> b
    kLe = 16,        // a <= b
    kGe = 17,        // a >= b
    kLt = 18,        // a < b
    kGt = 19,        // a > b
    kAnd = 20,       // a #AND# b
    kOr = 21,        // a #OR# b
    kNot = 22,       // #NOT# a
    kPlus = 23,      // unary plus
    kConcat = 24,    // a & b
    // 25-30 unused
    kFnNa = 31,
    kFnErr = 32,
    kFnAbs = 33,
    kFnInt = 34,
    kFnSqrt = 35,
    kFnLog = 36,
    kFnLn = 37,
    kFnPi = 38,
    kFnSin = 39,
    kFnCos = 40,
    kFnTan = 41,
    kFnAtan2 = 42,
    kFnAtan = 43,
    kFnAsin = 44,
    kFnAcos = 45,
    kFnExp = 46,
    kFnMod = 47,
    kFnChoose = 48,  // choose: select one alternative (the others are jumped over)
    kFnIsNa = 49,
    kFnIsErr = 50,
    kFnFalse = 51,
    kFnTrue = 52,
    kFnRand = 53,
    kFnDate = 54,
    kFnNow = 55,
    kFnPmt = 56,
    kFnPv = 57,
    kFnFv = 58,
    kFnIf = 59,      // compiled as jumps (472, 452); the number names the function only
    kFnDay = 60,
    kFnMonth = 61,
    kFnYear = 62,
    kFnRound = 63,
    kFnTime = 64,
    kFnHour = 65,
    kFnMinute = 66,
    kFnSecond = 67,
    kFnIsNumber = 68,
    kFnIsString = 69,
    kFnLength = 70,
    kFnValue = 71,
    kFnString = 72,
    kFnMid = 73,
    kFnChar = 74,
    kFnCode = 75,
    kFnFind = 76,
    kFnDateValue = 77,
    kFnTimeValue = 78,
    kFnCellPointer = 79,
    kFnSum = 80,
    kFnAvg = 81,
    kFnCount = 82,
    kFnMin = 83,
    kFnMax = 84,
    kFnVlookup = 85,
    kFnNpv = 86,
    kFnVar = 87,
    kFnStd = 88,
    kFnIrr = 89,
    kFnHlookup = 90,
    kFnDsum = 91,
    kFnDavg = 92,
    kFnDcount = 93,
    kFnDmin = 94,
    kFnDmax = 95,
    kFnDvar = 96,
    kFnDstd = 97,
    kFnIndex = 98,
    kFnCols = 99,
    kFnRows = 100,
    kFnRepeat = 101,
    kFnUpper = 102,
    kFnLower = 103,
    kFnLeft = 104,
    kFnRight = 105,
    kFnReplace = 106,
    kFnProper = 107,
    kFnCellInfo = 108,  // @CELL
    kFnTrim = 109,
    kFnClean = 110,
    kFnS = 111,
    kFnN = 112,
    kFnExact = 113,
    kFnApp = 114,    // app: call an application function
    kFnAt = 115,     // @@: the value of the cell the text names
    kFnRate = 116,
    kFnTerm = 117,
    kFnCterm = 118,
    kFnSln = 119,
    kFnSyd = 120,
    kFnDdb = 121,
    // 122-255 unused

    kLogicalCell = 256,         // cell: push the cell as a logical value
    kFormula = 257,             // start: formula start
    kFormulaInteger = 258,      // start: formula start, strict integers
    kChainEnd = 259,            // store the last result, end the chain
    kDbCell = 260,              // cell: CELL with the record index added to the row
    kFormulaDirect = 261,       // start, own cell direct: 257
    kFormulaIntegerDirect = 262,  // start, own cell direct: 258
    kCellDirect = 263,          // direct: 1
    kNumberCellDirect = 264,    // direct: 265
    kNumberCell = 265,          // cell: push the cell as a number
    kRevSub = 266,              // b - a (the right operand was computed first)
    kLogicalCellDirect = 267,   // direct: 256
    kRevDiv = 268,              // b / a
    kRevPow = 269,              // b ^ a
    kAddReal = 270,             // 8: a + constant
    kAddLong = 271,             // 4
    kAddInt = 272,              // 2
    kSubReal = 273,             // 8: a - constant
    kSubLong = 274,
    kSubInt = 275,
    kMulReal = 276,             // 8: a * constant
    kMulLong = 277,
    kMulInt = 278,
    kConcatStr = 279,           // string: a & constant
    // 280 unused
    kAndInt = 281,              // 2: a #AND# constant
    kOrInt = 282,               // 2: a #OR# constant
    kNegCell = 283,             // cell: operator with a cell operand (operator + 275)
    kAddCell = 284,
    kSubCell = 285,
    kMulCell = 286,
    kDivCell = 287,
    kPowCell = 288,
    kEqCell = 289,
    kNeCell = 290,
    kLeCell = 291,
    kGeCell = 292,
    kLtCell = 293,
    kGtCell = 294,
    kAndCell = 295,
    kOrCell = 296,
    kNotCell = 297,
    kRevAtan2 = 298,            // @ATAN2 with its operands exchanged (function + 256)
    kConcatCell = 299,          // cell
    // 300, 301 unused
    kBadRef = 302,              // cell: a reference that points nowhere: ERR
    kRevMod = 303,              // @MOD with its operands exchanged
    kAtRange = 304,             // @@ result as the current range operand
    kAtDbInput = 305,           // ... as the database input range
    kAtCriteria = 306,          // ... as the criteria range
    kRevSubCell = 307,          // cell: 266 with a cell operand
    kAtAppRange = 308,          // @@ result pushed as a range value
    kRevDivCell = 309,          // cell
    kRevPowCell = 310,          // cell
    kRevSubCellDirect = 311,    // direct
    // 312 unused
    kRevDivCellDirect = 313,    // direct
    kRevPowCellDirect = 314,    // direct
    kRevSubInt = 315,           // 2: constant - a
    // 316 unused
    kRevDivInt = 317,           // 2
    kRevPowInt = 318,           // 2
    kRevRound = 319,            // @ROUND with its operands exchanged
    kRevSubLong = 320,          // 4
    // 321 unused
    kRevDivLong = 322,
    kRevPowLong = 323,
    kRevSubReal = 324,          // 8
    // 325 unused
    kRevDivReal = 326,
    kRevPowReal = 327,
    // 328 unused
    kDivReal = 329,             // 8: a / constant
    kDivLong = 330,
    kDivInt = 331,
    kPowReal = 332,             // 8: a ^ constant
    kPowLong = 333,
    kPowInt = 334,
    kEqReal = 335,              // 8: a = constant
    kEqLong = 336,
    kEqInt = 337,
    kNeReal = 338,              // 8: a <> constant
    kNeLong = 339,
    kNeInt = 340,
    // 341-345 unused
    kLeReal = 346,              // 8: a <= constant
    kLeLong = 347,
    kLeInt = 348,
    kGeReal = 349,              // 8: a >= constant
    kGeLong = 350,
    kGeInt = 351,
    kLtReal = 352,              // 8: a < constant
    kLtLong = 353,
    kLtInt = 354,
    // 355-364 unused
    kGtReal = 365,              // 8: a > constant
    kGtLong = 366,
    kGtInt = 367,
    // 368-428 unused
    kRevSubDbCell = 429,        // cell, database-relative: 307
    // 430 unused
    kRevDivDbCell = 431,
    kRevPowDbCell = 432,
    kNegDbCell = 433,           // cell, database-relative: operator + 425
    kAddDbCell = 434,
    kSubDbCell = 435,
    kMulDbCell = 436,
    kDivDbCell = 437,
    kPowDbCell = 438,
    kEqDbCell = 439,
    kNeDbCell = 440,
    kLeDbCell = 441,
    kGeDbCell = 442,
    kLtDbCell = 443,
    kGtDbCell = 444,
    kAndDbCell = 445,
    kOrDbCell = 446,
    kNotDbCell = 447,
    kAppRange = 448,            // range: push as a range value (application functions)
    kConcatDbCell = 449,        // cell, database-relative
    kDbInput = 450,             // range: set the database input range
    kCriteria = 451,            // range: set the criteria range
    kJump = 452,                // jump forward
    kJumpBack = 453,            // jump backward
    kSumStart = 454,            // start an aggregate: sum, count, squares
    kMaxStart = 455,            // ... maximum
    kMinStart = 456,            // ... minimum
    kSumCell = 457,             // cell: accumulate one cell (@SUM, @AVG)
    kCountCell = 458,           // cell (@COUNT)
    kMaxCell = 459,             // cell (@MAX)
    kMinCell = 460,             // cell (@MIN)
    kVarCell = 461,             // cell (@VAR, @STD)
    kSumRange = 462,            // accumulate the current range operand
    kCountRange = 463,
    kMaxRange = 464,
    kMinRange = 465,
    kVarRange = 466,
    kSumValue = 467,            // accumulate the top value
    kCountValue = 468,
    kMaxValue = 469,
    kMinValue = 470,
    kVarValue = 471,
    kJumpIfFalse = 472,         // jump: pop a condition; 0 jumps, NA/ERR stay and land 4 short
    kAndThen = 473,             // jump: criteria and-then
    kOrElse = 474,              // jump: criteria or-else
    kCondition = 475,           // reduce the top value to a condition
    kTextMatch = 476,           // criteria text match
    kDbRange = 477,             // range, database-relative: 2
    kDbDbInput = 478,           // range, database-relative: 450
    kDbCriteria = 479,          // range, database-relative: 451
    // 480-486 unused
    kNegCellDirect = 487,       // direct: operator with a cell operand (283-297, 299 + 204)
    kAddCellDirect = 488,
    kSubCellDirect = 489,
    kMulCellDirect = 490,
    kDivCellDirect = 491,
    kPowCellDirect = 492,
    kEqCellDirect = 493,
    kNeCellDirect = 494,
    kLeCellDirect = 495,
    kGeCellDirect = 496,
    kLtCellDirect = 497,
    kGtCellDirect = 498,
    kAndCellDirect = 499,
    kOrCellDirect = 500,
    kNotCellDirect = 501,
    // 502 unused
    kConcatCellDirect = 503,    // direct
    kNormalize = 504,           // trim the top string's blanks, capitals
    kStore = 505,               // cell: store the top value into the cell
    kSpill = 506,               // move coprocessor-held numbers into memory
    kToLogical = 507,           // top value to a logical value
    kEnd = 508,                 // end of an expression
    kToLong = 509,              // top value to a 32-bit integer
    kToReal = 510,              // top value to a double
    kToInt = 511,               // top value to a 16-bit integer
};

constexpr int kOperationCount = 512;
constexpr uint16_t Number(Op op) { return static_cast<uint16_t>(op); }

// What follows an operation word; it fixes the operand's size and how it is shown.
enum class Operand : uint8_t {
    kUnused,    // not an operation
    kNone,      // 0 bytes
    kReal,      // 8: double
    kLong,      // 4: 32-bit integer
    kInt,       // 2: 16-bit integer
    kCell,      // 3: coordinates
    kDirect,    // 3: direct record position
    kRange,     // 6
    kPage,      // 2: code page number
    kJump,      // 2: byte count
    kApp,       // 2: argument count, code
    kString,    // 2 + n
    kChoose,    // 2 * (n + 2)
    kStart,     // 5, plus 3 for a single-reference formula
};

// --- Flags ---------------------------------------------------------------------------------

enum OperationFlag : uint16_t {
    kAlways = 0x0001,                 // the result does not follow from cell values alone:
                                      // the recalculation scan always evaluates it
    kAggregate = 0x0002,              // @SUM and its kin: a start, one accumulation per
                                      // argument, then the function (detail: Accumulate)
    kUnreadCell = 0x0004,             // its cell operand is not read (the scan passes it)
    kDbRelative = 0x0008,             // rows count from the database record being matched
    kSpillBeforeOperation = 0x0020,   // the compiler spills after the arguments
    kSpillBeforeArguments = 0x0040,   // ... before each argument
    kReference0 = 0x0100,             // function argument 1 must be a reference
    kReference1 = 0x0200,             // ... argument 2
    kReference2 = 0x0400,             // ... argument 3
    kDatabase = 0x0800,               // its references: the database input, the criteria
    kReversed = 0x1000,               // the right operand was computed first
    kChainOnly = 0x2000,              // formula starts, chain links and direct forms: the
                                      // loader and the linker place them, never in a
                                      // formula's stored code
    kNotFormula = 0x4000,             // never in formula code (")", criteria code)
};
constexpr uint16_t kReferenceArguments = kReference0 | kReference1 | kReference2;

// Function argument counts (0: written without parentheses).
constexpr uint8_t kAnyArguments = 0xFE;  // @CHOOSE, the aggregates, @APP
constexpr uint8_t kNotFunction = 0xFF;
// Values taken that the operand gives: @APP's argument count (plus 1 for "@APP" itself).
constexpr uint8_t kOperandArguments = 0xFE;

// --- The operation table -------------------------------------------------------------------

struct OperationRow {
    Op op;
    const char* name;     // 0-121: the operation name table; above: the disassembler's names
    Operand operand;
    uint8_t takes;        // values taken from the value stack (kOperandArguments for @APP)
    uint8_t leaves;       // values left there
    uint8_t arguments;    // functions: the argument count; kNotFunction for the rest
    uint16_t flags;       // OperationFlag
    uint8_t detail;       // what a shared handler reads (calc/handlers.h)
    Handler handler;
    FunctionHandler function;  // @functions: the handler
    Op direct;            // cell operations: the form with a direct position; else itself

    // The same row with its direct form.
    constexpr OperationRow Linked(Op direct_form) const {
        OperationRow r = *this;
        r.direct = direct_form;
        return r;
    }
};

// The rows are built by small constructors; their names stay in this namespace.
namespace table {

template <typename E>
constexpr uint8_t D(E e) { return static_cast<uint8_t>(e); }

constexpr OperationRow Row(Op op, const char* name, Operand operand, int takes, int leaves,
                           Handler handler, uint16_t flags = 0, uint8_t detail = 0) {
    return {op,     name,    operand, static_cast<uint8_t>(takes), static_cast<uint8_t>(leaves),
            kNotFunction, flags, detail, handler, nullptr, op};
}

// An operator with an extra operand (a cell, a direct position, a constant) or with its
// operands exchanged: it leaves one value, and `plain` says which operator it runs.
constexpr OperationRow Form(Op op, const char* name, Operand operand, int takes, Handler handler,
                            Op plain, uint16_t flags = 0) {
    return Row(op, name, operand, takes, 1, handler, flags, D(plain));
}

// An @function: it takes its arguments less the references (those arrive as range
// operands) and leaves one value.
constexpr OperationRow Fn(Op op, const char* name, int arguments, FunctionHandler function,
                          uint16_t flags = 0) {
    const int takes = arguments - std::popcount(static_cast<unsigned>(flags & kReferenceArguments));
    OperationRow r = Row(op, name, Operand::kNone, takes, 1, exec::Function, flags);
    r.arguments = static_cast<uint8_t>(arguments);
    r.function = function;
    return r;
}

// An aggregate: any number of arguments, each accumulated as `what`; the function takes the
// accumulator.
constexpr OperationRow Aggregate(Op op, const char* name, Accumulate what,
                                 FunctionHandler function) {
    OperationRow r = Row(op, name, Operand::kNone, 1, 1, exec::Function, kAggregate, D(what));
    r.arguments = kAnyArguments;
    r.function = function;
    return r;
}

constexpr OperationRow WithArguments(OperationRow r, uint8_t arguments) {
    r.arguments = arguments;
    return r;
}

using namespace exec;
using O = Op;
using K = Operand;
using R = ReadForm;
using G = RangeRegister;
using A = Accumulate;
using C = Conversion;

// Columns: operation, name, operand, values taken, values left, handler, flags, detail.
inline constexpr OperationRow kRows[] = {
    // Source-level operations.
    Row(O::kReal, "REAL#", K::kReal, 0, 1, PushReal),                           // double constant
    Row(O::kCell, "CELL", K::kCell, 0, 1, ReadCell, 0, D(R::kValue)).Linked(O::kCellDirect),
    Row(O::kRange, "RANGE", K::kRange, 0, 0, SetRange, 0, D(G::kRange)),        // range operand
    Row(O::kEof, "EOF", K::kPage, 0, 0, NextPage, kChainOnly),                  // page change
    Row(O::kParen, ")", K::kNone, 0, 0, Nothing, kNotFormula),                  // parser's marker
    Row(O::kInt, "INT", K::kInt, 0, 1, PushInt),                                // 16-bit constant
    Row(O::kStr, "STR", K::kString, 0, 1, PushString),                          // string constant
    Row(O::kLong, "LONG", K::kLong, 0, 1, PushLong),                            // 32-bit constant
    Row(O::kNeg, "-", K::kNone, 1, 1, Operator, 0, D(O::kNeg)),                 // unary minus
    Row(O::kAdd, "+", K::kNone, 2, 1, Add),                                     // the hot three
    Row(O::kSub, "-", K::kNone, 2, 1, Subtract),                                // have handlers
    Row(O::kMul, "*", K::kNone, 2, 1, Multiply),                                // of their own
    Row(O::kDiv, "/", K::kNone, 2, 1, Operator, 0, D(O::kDiv)),
    Row(O::kPow, "^", K::kNone, 2, 1, Operator, kSpillBeforeOperation, D(O::kPow)),
    Row(O::kEq, "=", K::kNone, 2, 1, Operator, 0, D(O::kEq)),
    Row(O::kNe, "<>", K::kNone, 2, 1, Operator, 0, D(O::kNe)),
    Row(O::kLe, "<=", K::kNone, 2, 1, Operator, 0, D(O::kLe)),
    Row(O::kGe, ">=", K::kNone, 2, 1, Operator, 0, D(O::kGe)),
    Row(O::kLt, "<", K::kNone, 2, 1, Operator, 0, D(O::kLt)),
    Row(O::kGt, ">", K::kNone, 2, 1, Operator, 0, D(O::kGt)),
    Row(O::kAnd, "#AND#", K::kNone, 2, 1, Operator, 0, D(O::kAnd)),
    Row(O::kOr, "#OR#", K::kNone, 2, 1, Operator, 0, D(O::kOr)),
    Row(O::kNot, "#NOT#", K::kNone, 1, 1, Operator, 0, D(O::kNot)),
    Row(O::kPlus, "+", K::kNone, 1, 1, Nothing),                                // unary plus
    Row(O::kConcat, "&", K::kNone, 2, 1, Operator, 0, D(O::kConcat)),
    // 25-30 have empty names and no operation.

    // @functions: operation, name, arguments (0: no parentheses), handler, flags.
    Fn(O::kFnNa, "@NA", 0, FnNa),
    Fn(O::kFnErr, "@ERR", 0, FnErr),
    Fn(O::kFnAbs, "@ABS", 1, FnAbs),
    Fn(O::kFnInt, "@INT", 1, FnInt),
    Fn(O::kFnSqrt, "@SQRT", 1, FnSqrt),
    Fn(O::kFnLog, "@LOG", 1, FnLog),
    Fn(O::kFnLn, "@LN", 1, FnLn),
    Fn(O::kFnPi, "@PI", 0, FnPi),
    Fn(O::kFnSin, "@SIN", 1, FnSin, kSpillBeforeOperation),
    Fn(O::kFnCos, "@COS", 1, FnCos, kSpillBeforeOperation),
    Fn(O::kFnTan, "@TAN", 1, FnTan, kSpillBeforeOperation),
    Fn(O::kFnAtan2, "@ATAN2", 2, FnAtan2),
    Fn(O::kFnAtan, "@ATAN", 1, FnAtan, kSpillBeforeOperation),
    Fn(O::kFnAsin, "@ASIN", 1, FnAsin, kSpillBeforeOperation),
    Fn(O::kFnAcos, "@ACOS", 1, FnAcos, kSpillBeforeOperation),
    Fn(O::kFnExp, "@EXP", 1, FnExp, kSpillBeforeOperation),
    Fn(O::kFnMod, "@MOD", 2, FnMod),
    // The index; an alternative follows (its operand says where each begins).
    WithArguments(Row(O::kFnChoose, "@CHOOSE", K::kChoose, 1, 0, Choose), kAnyArguments),
    Fn(O::kFnIsNa, "@ISNA", 1, FnIsNa, kSpillBeforeOperation),
    Fn(O::kFnIsErr, "@ISERR", 1, FnIsErr, kSpillBeforeOperation),
    Fn(O::kFnFalse, "@FALSE", 0, FnFalse),
    Fn(O::kFnTrue, "@TRUE", 0, FnTrue),
    Fn(O::kFnRand, "@RAND", 0, FnRand, kAlways),
    Fn(O::kFnDate, "@DATE", 3, FnDate),
    Fn(O::kFnNow, "@NOW", 0, FnNow, kAlways),
    Fn(O::kFnPmt, "@PMT", 3, FnPmt),
    Fn(O::kFnPv, "@PV", 3, FnPv),
    Fn(O::kFnFv, "@FV", 3, FnFv),
    Fn(O::kFnIf, "@IF", 3, FnIf, kSpillBeforeArguments),  // compiled as jumps
    Fn(O::kFnDay, "@DAY", 1, FnDay),
    Fn(O::kFnMonth, "@MONTH", 1, FnMonth),
    Fn(O::kFnYear, "@YEAR", 1, FnYear),
    Fn(O::kFnRound, "@ROUND", 2, FnRound),
    Fn(O::kFnTime, "@TIME", 3, FnTime),
    Fn(O::kFnHour, "@HOUR", 1, FnHour, kSpillBeforeOperation),
    Fn(O::kFnMinute, "@MINUTE", 1, FnMinute, kSpillBeforeOperation),
    Fn(O::kFnSecond, "@SECOND", 1, FnSecond, kSpillBeforeOperation),
    Fn(O::kFnIsNumber, "@ISNUMBER", 1, FnIsNumber, kSpillBeforeOperation),
    Fn(O::kFnIsString, "@ISSTRING", 1, FnIsString, kSpillBeforeOperation),
    Fn(O::kFnLength, "@LENGTH", 1, FnLength),
    Fn(O::kFnValue, "@VALUE", 1, FnValue, kAlways),
    Fn(O::kFnString, "@STRING", 2, FnString, kAlways),
    Fn(O::kFnMid, "@MID", 3, FnMid),
    Fn(O::kFnChar, "@CHAR", 1, FnChar),
    Fn(O::kFnCode, "@CODE", 1, FnCode),
    Fn(O::kFnFind, "@FIND", 3, FnFind),
    Fn(O::kFnDateValue, "@DATEVALUE", 1, FnDateValue, kAlways),
    Fn(O::kFnTimeValue, "@TIMEVALUE", 1, FnTimeValue, kAlways),
    Fn(O::kFnCellPointer, "@CELLPOINTER", 1, FnCellPointer, kAlways),
    Aggregate(O::kFnSum, "@SUM", A::kSum, FnSum),
    Aggregate(O::kFnAvg, "@AVG", A::kSum, FnAvg),
    Aggregate(O::kFnCount, "@COUNT", A::kCount, FnCount),
    Aggregate(O::kFnMin, "@MIN", A::kMin, FnMin),
    Aggregate(O::kFnMax, "@MAX", A::kMax, FnMax),
    Fn(O::kFnVlookup, "@VLOOKUP", 3, FnVlookup, kReference1),  // code: x, offset, range
    Fn(O::kFnNpv, "@NPV", 2, FnNpv, kReference1),          // rate, range
    Aggregate(O::kFnVar, "@VAR", A::kSquares, FnVar),
    Aggregate(O::kFnStd, "@STD", A::kSquares, FnStd),
    Fn(O::kFnIrr, "@IRR", 2, FnIrr, kReference1),          // guess, range
    Fn(O::kFnHlookup, "@HLOOKUP", 3, FnHlookup, kReference1),
    Fn(O::kFnDsum, "@DSUM", 3, FnDsum, kReference0 | kReference2 | kDatabase),  // field,
    Fn(O::kFnDavg, "@DAVG", 3, FnDavg, kReference0 | kReference2 | kDatabase),  // input,
    Fn(O::kFnDcount, "@DCOUNT", 3, FnDcount, kReference0 | kReference2 | kDatabase),  // criteria
    Fn(O::kFnDmin, "@DMIN", 3, FnDmin, kReference0 | kReference2 | kDatabase),
    Fn(O::kFnDmax, "@DMAX", 3, FnDmax, kReference0 | kReference2 | kDatabase),
    Fn(O::kFnDvar, "@DVAR", 3, FnDvar, kReference0 | kReference2 | kDatabase),
    Fn(O::kFnDstd, "@DSTD", 3, FnDstd, kReference0 | kReference2 | kDatabase),
    Fn(O::kFnIndex, "@INDEX", 3, FnIndex, kReference0),      // column, row, range
    Fn(O::kFnCols, "@COLS", 1, FnCols, kReference0),
    Fn(O::kFnRows, "@ROWS", 1, FnRows, kReference0),
    Fn(O::kFnRepeat, "@REPEAT", 2, FnRepeat),
    Fn(O::kFnUpper, "@UPPER", 1, FnUpper),
    Fn(O::kFnLower, "@LOWER", 1, FnLower),
    Fn(O::kFnLeft, "@LEFT", 2, FnLeft),
    Fn(O::kFnRight, "@RIGHT", 2, FnRight),
    Fn(O::kFnReplace, "@REPLACE", 4, FnReplace),
    Fn(O::kFnProper, "@PROPER", 1, FnProper),
    Fn(O::kFnCellInfo, "@CELL", 2, FnCellInfo, kReference1 | kAlways),  // attribute, reference
    Fn(O::kFnTrim, "@TRIM", 1, FnTrim),
    Fn(O::kFnClean, "@CLEAN", 1, FnClean),
    Fn(O::kFnS, "@S", 1, FnS, kReference0),
    Fn(O::kFnN, "@N", 1, FnN, kReference0),
    Fn(O::kFnExact, "@EXACT", 2, FnExact),
    // The values its operand counts; an application function's result.
    WithArguments(Row(O::kFnApp, "@APP", K::kApp, kOperandArguments, 1, App, kAlways),
                  kAnyArguments),
    Fn(O::kFnAt, "@@", 1, FnAt, kAlways),  // a cell named by a text the scan cannot read
    Fn(O::kFnRate, "@RATE", 3, FnRate),
    Fn(O::kFnTerm, "@TERM", 3, FnTerm),
    Fn(O::kFnCterm, "@CTERM", 3, FnCterm),
    Fn(O::kFnSln, "@SLN", 3, FnSln),
    Fn(O::kFnSyd, "@SYD", 4, FnSyd),
    Fn(O::kFnDdb, "@DDB", 4, FnDdb),

    // Internal operations.
    Row(O::kLogicalCell, "LCELL", K::kCell, 0, 1, ReadCell, 0, D(R::kLogical))
        .Linked(O::kLogicalCellDirect),
    Row(O::kFormula, "FORMULA", K::kStart, 0, 0, FormulaStart, kChainOnly)
        .Linked(O::kFormulaDirect),
    Row(O::kFormulaInteger, "FORMULA.INT", K::kStart, 0, 0, FormulaStart, kChainOnly, kStartStrict)
        .Linked(O::kFormulaIntegerDirect),
    Row(O::kChainEnd, "CHAINEND", K::kNone, 0, 0, ChainEnd, kChainOnly),
    Row(O::kDbCell, "CELL.DB", K::kCell, 0, 1, ReadDbCell, kDbRelative),
    Row(O::kFormulaDirect, "FORMULA.D", K::kStart, 0, 0, FormulaStart, kChainOnly, kStartOwnDirect),
    Row(O::kFormulaIntegerDirect, "FORMULA.INT.D", K::kStart, 0, 0, FormulaStart, kChainOnly,
        kStartStrict | kStartOwnDirect),
    Row(O::kCellDirect, "CELL.D", K::kDirect, 0, 1, ReadDirect, kChainOnly, D(R::kValue)),
    Row(O::kNumberCellDirect, "NCELL.D", K::kDirect, 0, 1, ReadDirect, kChainOnly, D(R::kNumber)),
    Row(O::kNumberCell, "NCELL", K::kCell, 0, 1, ReadCell, 0, D(R::kNumber))
        .Linked(O::kNumberCellDirect),
    Form(O::kRevSub, "RSUB", K::kNone, 2, Operator, O::kSub, kReversed),
    Row(O::kLogicalCellDirect, "LCELL.D", K::kDirect, 0, 1, ReadDirect, kChainOnly, D(R::kLogical)),
    Form(O::kRevDiv, "RDIV", K::kNone, 2, Operator, O::kDiv, kReversed),
    Form(O::kRevPow, "RPOW", K::kNone, 2, Operator, O::kPow, kReversed),
    // Operators with a constant right operand.
    Form(O::kAddReal, "ADD.REAL", K::kReal, 1, WithConstant, O::kAdd),
    Form(O::kAddLong, "ADD.LONG", K::kLong, 1, WithConstant, O::kAdd),
    Form(O::kAddInt, "ADD.INT", K::kInt, 1, WithConstant, O::kAdd),
    Form(O::kSubReal, "SUB.REAL", K::kReal, 1, WithConstant, O::kSub),
    Form(O::kSubLong, "SUB.LONG", K::kLong, 1, WithConstant, O::kSub),
    Form(O::kSubInt, "SUB.INT", K::kInt, 1, WithConstant, O::kSub),
    Form(O::kMulReal, "MUL.REAL", K::kReal, 1, WithConstant, O::kMul),
    Form(O::kMulLong, "MUL.LONG", K::kLong, 1, WithConstant, O::kMul),
    Form(O::kMulInt, "MUL.INT", K::kInt, 1, WithConstant, O::kMul),
    Form(O::kConcatStr, "CAT.STR", K::kString, 1, WithConstant, O::kConcat),
    Form(O::kAndInt, "AND.INT", K::kInt, 1, WithConstant, O::kAnd),
    Form(O::kOrInt, "OR.INT", K::kInt, 1, WithConstant, O::kOr),
    // Operators with a cell operand; their direct forms are 204 higher.
    Form(O::kNegCell, "NEG.CELL", K::kCell, 0, WithCell, O::kNeg).Linked(O::kNegCellDirect),
    Form(O::kAddCell, "ADD.CELL", K::kCell, 1, WithCell, O::kAdd).Linked(O::kAddCellDirect),
    Form(O::kSubCell, "SUB.CELL", K::kCell, 1, WithCell, O::kSub).Linked(O::kSubCellDirect),
    Form(O::kMulCell, "MUL.CELL", K::kCell, 1, WithCell, O::kMul).Linked(O::kMulCellDirect),
    Form(O::kDivCell, "DIV.CELL", K::kCell, 1, WithCell, O::kDiv).Linked(O::kDivCellDirect),
    Form(O::kPowCell, "POW.CELL", K::kCell, 1, WithCell, O::kPow).Linked(O::kPowCellDirect),
    Form(O::kEqCell, "EQ.CELL", K::kCell, 1, WithCell, O::kEq).Linked(O::kEqCellDirect),
    Form(O::kNeCell, "NE.CELL", K::kCell, 1, WithCell, O::kNe).Linked(O::kNeCellDirect),
    Form(O::kLeCell, "LE.CELL", K::kCell, 1, WithCell, O::kLe).Linked(O::kLeCellDirect),
    Form(O::kGeCell, "GE.CELL", K::kCell, 1, WithCell, O::kGe).Linked(O::kGeCellDirect),
    Form(O::kLtCell, "LT.CELL", K::kCell, 1, WithCell, O::kLt).Linked(O::kLtCellDirect),
    Form(O::kGtCell, "GT.CELL", K::kCell, 1, WithCell, O::kGt).Linked(O::kGtCellDirect),
    Form(O::kAndCell, "AND.CELL", K::kCell, 1, WithCell, O::kAnd).Linked(O::kAndCellDirect),
    Form(O::kOrCell, "OR.CELL", K::kCell, 1, WithCell, O::kOr).Linked(O::kOrCellDirect),
    Form(O::kNotCell, "NOT.CELL", K::kCell, 0, WithCell, O::kNot).Linked(O::kNotCellDirect),
    Form(O::kRevAtan2, "@ATAN2.R", K::kNone, 2, Exchanged, O::kFnAtan2),  // arguments exchanged
    Form(O::kConcatCell, "CAT.CELL", K::kCell, 1, WithCell, O::kConcat).Linked(O::kConcatCellDirect),
    Row(O::kBadRef, "BADREF", K::kCell, 0, 1, BadReference, kUnreadCell),  // points nowhere: ERR
    Form(O::kRevMod, "@MOD.R", K::kNone, 2, Exchanged, O::kFnMod),
    // @@'s text as the range operand, the database input or the criteria range (always
    // evaluated, as @@ is).
    Row(O::kAtRange, "@@.RANGE", K::kNone, 1, 0, RangeOfText, kAlways, D(G::kRange)),
    Row(O::kAtDbInput, "@@.DBINPUT", K::kNone, 1, 0, RangeOfText, kAlways, D(G::kDbInput)),
    Row(O::kAtCriteria, "@@.CRITERIA", K::kNone, 1, 0, RangeOfText, kAlways, D(G::kCriteria)),
    Form(O::kRevSubCell, "RSUB.CELL", K::kCell, 1, WithCell, O::kSub, kReversed)
        .Linked(O::kRevSubCellDirect),
    Row(O::kAtAppRange, "@@.APPRANGE", K::kNone, 1, 1, RangeValueOfText, kAlways),  // range value
    Form(O::kRevDivCell, "RDIV.CELL", K::kCell, 1, WithCell, O::kDiv, kReversed)
        .Linked(O::kRevDivCellDirect),
    Form(O::kRevPowCell, "RPOW.CELL", K::kCell, 1, WithCell, O::kPow, kReversed)
        .Linked(O::kRevPowCellDirect),
    Form(O::kRevSubCellDirect, "RSUB.CELL.D", K::kDirect, 1, WithDirect, O::kSub,
         kReversed | kChainOnly),
    Form(O::kRevDivCellDirect, "RDIV.CELL.D", K::kDirect, 1, WithDirect, O::kDiv,
         kReversed | kChainOnly),
    Form(O::kRevPowCellDirect, "RPOW.CELL.D", K::kDirect, 1, WithDirect, O::kPow,
         kReversed | kChainOnly),
    // Reversed operators with a constant left operand.
    Form(O::kRevSubInt, "RSUB.INT", K::kInt, 1, WithConstant, O::kSub, kReversed),
    Form(O::kRevDivInt, "RDIV.INT", K::kInt, 1, WithConstant, O::kDiv, kReversed),
    Form(O::kRevPowInt, "RPOW.INT", K::kInt, 1, WithConstant, O::kPow, kReversed),
    Form(O::kRevRound, "@ROUND.R", K::kNone, 2, Exchanged, O::kFnRound),
    Form(O::kRevSubLong, "RSUB.LONG", K::kLong, 1, WithConstant, O::kSub, kReversed),
    Form(O::kRevDivLong, "RDIV.LONG", K::kLong, 1, WithConstant, O::kDiv, kReversed),
    Form(O::kRevPowLong, "RPOW.LONG", K::kLong, 1, WithConstant, O::kPow, kReversed),
    Form(O::kRevSubReal, "RSUB.REAL", K::kReal, 1, WithConstant, O::kSub, kReversed),
    Form(O::kRevDivReal, "RDIV.REAL", K::kReal, 1, WithConstant, O::kDiv, kReversed),
    Form(O::kRevPowReal, "RPOW.REAL", K::kReal, 1, WithConstant, O::kPow, kReversed),
    // Operators with a constant right operand.
    Form(O::kDivReal, "DIV.REAL", K::kReal, 1, WithConstant, O::kDiv),
    Form(O::kDivLong, "DIV.LONG", K::kLong, 1, WithConstant, O::kDiv),
    Form(O::kDivInt, "DIV.INT", K::kInt, 1, WithConstant, O::kDiv),
    Form(O::kPowReal, "POW.REAL", K::kReal, 1, WithConstant, O::kPow),
    Form(O::kPowLong, "POW.LONG", K::kLong, 1, WithConstant, O::kPow),
    Form(O::kPowInt, "POW.INT", K::kInt, 1, WithConstant, O::kPow),
    Form(O::kEqReal, "EQ.REAL", K::kReal, 1, WithConstant, O::kEq),
    Form(O::kEqLong, "EQ.LONG", K::kLong, 1, WithConstant, O::kEq),
    Form(O::kEqInt, "EQ.INT", K::kInt, 1, WithConstant, O::kEq),
    Form(O::kNeReal, "NE.REAL", K::kReal, 1, WithConstant, O::kNe),
    Form(O::kNeLong, "NE.LONG", K::kLong, 1, WithConstant, O::kNe),
    Form(O::kNeInt, "NE.INT", K::kInt, 1, WithConstant, O::kNe),
    Form(O::kLeReal, "LE.REAL", K::kReal, 1, WithConstant, O::kLe),
    Form(O::kLeLong, "LE.LONG", K::kLong, 1, WithConstant, O::kLe),
    Form(O::kLeInt, "LE.INT", K::kInt, 1, WithConstant, O::kLe),
    Form(O::kGeReal, "GE.REAL", K::kReal, 1, WithConstant, O::kGe),
    Form(O::kGeLong, "GE.LONG", K::kLong, 1, WithConstant, O::kGe),
    Form(O::kGeInt, "GE.INT", K::kInt, 1, WithConstant, O::kGe),
    Form(O::kLtReal, "LT.REAL", K::kReal, 1, WithConstant, O::kLt),
    Form(O::kLtLong, "LT.LONG", K::kLong, 1, WithConstant, O::kLt),
    Form(O::kLtInt, "LT.INT", K::kInt, 1, WithConstant, O::kLt),
    Form(O::kGtReal, "GT.REAL", K::kReal, 1, WithConstant, O::kGt),
    Form(O::kGtLong, "GT.LONG", K::kLong, 1, WithConstant, O::kGt),
    Form(O::kGtInt, "GT.INT", K::kInt, 1, WithConstant, O::kGt),
    // Operators with a database-relative cell operand.
    Form(O::kRevSubDbCell, "RSUB.CELL.DB", K::kCell, 1, WithDbCell, O::kSub, kReversed | kDbRelative),
    Form(O::kRevDivDbCell, "RDIV.CELL.DB", K::kCell, 1, WithDbCell, O::kDiv, kReversed | kDbRelative),
    Form(O::kRevPowDbCell, "RPOW.CELL.DB", K::kCell, 1, WithDbCell, O::kPow, kReversed | kDbRelative),
    Form(O::kNegDbCell, "NEG.CELL.DB", K::kCell, 0, WithDbCell, O::kNeg, kDbRelative),
    Form(O::kAddDbCell, "ADD.CELL.DB", K::kCell, 1, WithDbCell, O::kAdd, kDbRelative),
    Form(O::kSubDbCell, "SUB.CELL.DB", K::kCell, 1, WithDbCell, O::kSub, kDbRelative),
    Form(O::kMulDbCell, "MUL.CELL.DB", K::kCell, 1, WithDbCell, O::kMul, kDbRelative),
    Form(O::kDivDbCell, "DIV.CELL.DB", K::kCell, 1, WithDbCell, O::kDiv, kDbRelative),
    Form(O::kPowDbCell, "POW.CELL.DB", K::kCell, 1, WithDbCell, O::kPow, kDbRelative),
    Form(O::kEqDbCell, "EQ.CELL.DB", K::kCell, 1, WithDbCell, O::kEq, kDbRelative),
    Form(O::kNeDbCell, "NE.CELL.DB", K::kCell, 1, WithDbCell, O::kNe, kDbRelative),
    Form(O::kLeDbCell, "LE.CELL.DB", K::kCell, 1, WithDbCell, O::kLe, kDbRelative),
    Form(O::kGeDbCell, "GE.CELL.DB", K::kCell, 1, WithDbCell, O::kGe, kDbRelative),
    Form(O::kLtDbCell, "LT.CELL.DB", K::kCell, 1, WithDbCell, O::kLt, kDbRelative),
    Form(O::kGtDbCell, "GT.CELL.DB", K::kCell, 1, WithDbCell, O::kGt, kDbRelative),
    Form(O::kAndDbCell, "AND.CELL.DB", K::kCell, 1, WithDbCell, O::kAnd, kDbRelative),
    Form(O::kOrDbCell, "OR.CELL.DB", K::kCell, 1, WithDbCell, O::kOr, kDbRelative),
    Form(O::kNotDbCell, "NOT.CELL.DB", K::kCell, 0, WithDbCell, O::kNot, kDbRelative),
    Row(O::kAppRange, "APPRANGE", K::kRange, 0, 1, PushRangeValue),  // for an application function
    Form(O::kConcatDbCell, "CAT.CELL.DB", K::kCell, 1, WithDbCell, O::kConcat, kDbRelative),
    Row(O::kDbInput, "DBINPUT", K::kRange, 0, 0, SetRange, 0, D(G::kDbInput)),
    Row(O::kCriteria, "CRITERIA", K::kRange, 0, 0, SetRange, 0, D(G::kCriteria)),
    Row(O::kJump, "JUMP", K::kJump, 0, 0, Jump),                               // forward
    Row(O::kJumpBack, "JUMPBACK", K::kJump, 0, 0, JumpBack),                   // backward
    // Aggregates: the start pushes the accumulator; each argument is added to it.
    Row(O::kSumStart, "SUMSTART", K::kNone, 0, 1, StartAggregate, 0, D(AggregateKind::kSum)),
    Row(O::kMaxStart, "MAXSTART", K::kNone, 0, 1, StartAggregate, 0, D(AggregateKind::kMax)),
    Row(O::kMinStart, "MINSTART", K::kNone, 0, 1, StartAggregate, 0, D(AggregateKind::kMin)),
    Row(O::kSumCell, "SUMCELL", K::kCell, 1, 1, AccumulateCell, 0, D(A::kSum)),
    Row(O::kCountCell, "COUNTCELL", K::kCell, 1, 1, AccumulateCell, 0, D(A::kCount)),
    Row(O::kMaxCell, "MAXCELL", K::kCell, 1, 1, AccumulateCell, 0, D(A::kMax)),
    Row(O::kMinCell, "MINCELL", K::kCell, 1, 1, AccumulateCell, 0, D(A::kMin)),
    Row(O::kVarCell, "VARCELL", K::kCell, 1, 1, AccumulateCell, 0, D(A::kSquares)),
    Row(O::kSumRange, "SUMRANGE", K::kNone, 1, 1, AccumulateRange, 0, D(A::kSum)),
    Row(O::kCountRange, "COUNTRANGE", K::kNone, 1, 1, AccumulateRange, 0, D(A::kCount)),
    Row(O::kMaxRange, "MAXRANGE", K::kNone, 1, 1, AccumulateRange, 0, D(A::kMax)),
    Row(O::kMinRange, "MINRANGE", K::kNone, 1, 1, AccumulateRange, 0, D(A::kMin)),
    Row(O::kVarRange, "VARRANGE", K::kNone, 1, 1, AccumulateRange, 0, D(A::kSquares)),
    Row(O::kSumValue, "SUMVALUE", K::kNone, 2, 1, AccumulateValue, 0, D(A::kSum)),
    Row(O::kCountValue, "COUNTVALUE", K::kNone, 2, 1, AccumulateValue, 0, D(A::kCount)),
    Row(O::kMaxValue, "MAXVALUE", K::kNone, 2, 1, AccumulateValue, 0, D(A::kMax)),
    Row(O::kMinValue, "MINVALUE", K::kNone, 2, 1, AccumulateValue, 0, D(A::kMin)),
    Row(O::kVarValue, "VARVALUE", K::kNone, 2, 1, AccumulateValue, 0, D(A::kSquares)),
    Row(O::kJumpIfFalse, "IFJUMP", K::kJump, 1, 0, JumpIfFalse),               // @IF's condition
    // Criteria code: the database functions compile it when they run; it is never stored.
    // ANDTHEN and ORELSE leave their condition when they jump and take it when they go on.
    Row(O::kAndThen, "ANDTHEN", K::kJump, 1, 0, AndThen, kNotFormula),
    Row(O::kOrElse, "ORELSE", K::kJump, 1, 0, OrElse, kNotFormula),
    Row(O::kCondition, "CONDITION", K::kNone, 1, 1, Condition, kNotFormula),
    Row(O::kTextMatch, "TEXTMATCH", K::kNone, 2, 1, TextMatch, kNotFormula),
    // Database-relative ranges.
    Row(O::kDbRange, "RANGE.DB", K::kRange, 0, 0, SetRange, kDbRelative, D(G::kRange)),
    Row(O::kDbDbInput, "DBINPUT.DB", K::kRange, 0, 0, SetRange, kDbRelative, D(G::kDbInput)),
    Row(O::kDbCriteria, "CRITERIA.DB", K::kRange, 0, 0, SetRange, kDbRelative, D(G::kCriteria)),
    // Operators with a direct cell operand.
    Form(O::kNegCellDirect, "NEG.CELL.D", K::kDirect, 0, WithDirect, O::kNeg, kChainOnly),
    Form(O::kAddCellDirect, "ADD.CELL.D", K::kDirect, 1, WithDirect, O::kAdd, kChainOnly),
    Form(O::kSubCellDirect, "SUB.CELL.D", K::kDirect, 1, WithDirect, O::kSub, kChainOnly),
    Form(O::kMulCellDirect, "MUL.CELL.D", K::kDirect, 1, WithDirect, O::kMul, kChainOnly),
    Form(O::kDivCellDirect, "DIV.CELL.D", K::kDirect, 1, WithDirect, O::kDiv, kChainOnly),
    Form(O::kPowCellDirect, "POW.CELL.D", K::kDirect, 1, WithDirect, O::kPow, kChainOnly),
    Form(O::kEqCellDirect, "EQ.CELL.D", K::kDirect, 1, WithDirect, O::kEq, kChainOnly),
    Form(O::kNeCellDirect, "NE.CELL.D", K::kDirect, 1, WithDirect, O::kNe, kChainOnly),
    Form(O::kLeCellDirect, "LE.CELL.D", K::kDirect, 1, WithDirect, O::kLe, kChainOnly),
    Form(O::kGeCellDirect, "GE.CELL.D", K::kDirect, 1, WithDirect, O::kGe, kChainOnly),
    Form(O::kLtCellDirect, "LT.CELL.D", K::kDirect, 1, WithDirect, O::kLt, kChainOnly),
    Form(O::kGtCellDirect, "GT.CELL.D", K::kDirect, 1, WithDirect, O::kGt, kChainOnly),
    Form(O::kAndCellDirect, "AND.CELL.D", K::kDirect, 1, WithDirect, O::kAnd, kChainOnly),
    Form(O::kOrCellDirect, "OR.CELL.D", K::kDirect, 1, WithDirect, O::kOr, kChainOnly),
    Form(O::kNotCellDirect, "NOT.CELL.D", K::kDirect, 0, WithDirect, O::kNot, kChainOnly),
    Form(O::kConcatCellDirect, "CAT.CELL.D", K::kDirect, 1, WithDirect, O::kConcat, kChainOnly),
    // Values and the end.
    Row(O::kNormalize, "NORMALIZE", K::kNone, 1, 1, Convert, 0, D(C::kNormalise)),
    Row(O::kStore, "STORE", K::kCell, 1, 0, Store, kUnreadCell),        // the top into a cell
    Row(O::kSpill, "SPILL", K::kNone, 0, 0, SpillAll),
    Row(O::kToLogical, "TOLOGICAL", K::kNone, 1, 1, Convert, 0, D(C::kLogical)),
    Row(O::kEnd, "END", K::kNone, 0, 0, End),
    Row(O::kToLong, "TOLONG", K::kNone, 1, 1, Convert, 0, D(C::kInt32)),
    Row(O::kToReal, "TOREAL", K::kNone, 1, 1, Convert, 0, D(C::kDouble)),
    Row(O::kToInt, "TOINT", K::kNone, 1, 1, Convert, 0, D(C::kInt16)),
};

constexpr int kRowCount = static_cast<int>(std::size(kRows));

constexpr bool RowsInNumberOrder() {
    for (int i = 1; i < kRowCount; ++i)
        if (Number(kRows[i - 1].op) >= Number(kRows[i].op)) return false;
    return true;
}
static_assert(RowsInNumberOrder(), "one row per operation, in number order");

// The row of every number; numbers without an operation get an unused row.
constexpr std::array<OperationRow, kOperationCount> ByNumber() {
    std::array<OperationRow, kOperationCount> t{};
    for (int n = 0; n < kOperationCount; ++n)
        t[n] = {static_cast<Op>(n), nullptr, Operand::kUnused, 0, 0, kNotFunction, 0, 0,
                exec::Nothing, nullptr, static_cast<Op>(n)};
    for (int n = 25; n <= 30; ++n) t[n].name = "";  // empty texts in the name table
    for (const OperationRow& r : kRows) t[Number(r.op)] = r;
    return t;
}

}  // namespace table

using table::kRowCount;
using table::kRows;

// Every operation's row by number.
inline constexpr std::array<OperationRow, kOperationCount> kOperations = table::ByNumber();

constexpr bool Exists(int number) {
    return number >= 0 && number < kOperationCount &&
           kOperations[number].operand != Operand::kUnused;
}

// --- Operand sizes ------------------------------------------------------------------------

// Marks the operations whose operand carries its own length (STR, "&" with a string,
// @CHOOSE, the formula starts).
constexpr uint8_t kVariableSize = 0xFF;

constexpr uint8_t SizeOfOperand(Operand o) {
    switch (o) {
        case Operand::kUnused:
        case Operand::kNone: return 0;
        case Operand::kReal: return 8;
        case Operand::kLong: return 4;
        case Operand::kInt:
        case Operand::kPage:
        case Operand::kJump:
        case Operand::kApp: return 2;
        case Operand::kCell:
        case Operand::kDirect: return 3;
        case Operand::kRange: return 6;
        case Operand::kString:
        case Operand::kChoose:
        case Operand::kStart: return kVariableSize;
    }
    return 0;
}

namespace detail {
constexpr std::array<uint8_t, kOperationCount> MakeSizeTable() {
    std::array<uint8_t, kOperationCount> t{};
    for (int n = 0; n < kOperationCount; ++n) t[n] = SizeOfOperand(kOperations[n].operand);
    return t;
}
}  // namespace detail
inline constexpr std::array<uint8_t, kOperationCount> kOperandSize = detail::MakeSizeTable();

// The formula-start operand: own cell (3), length word (2).
constexpr int kStartOperandBytes = 5;
constexpr uint16_t kStartLengthMask = 0x3FFF;
constexpr uint16_t kStartSingleReference = 0x8000;
constexpr uint16_t kStartDirectReference = 0x4000;

// Bytes of the operand that starts at `operand` (the bytes after the operation word), for
// operation `number`; `available` bytes follow. -1 when the operand runs past them. A
// formula start's operand counts its single reference (5 + 3 bytes), so that stepping over
// it reaches the next operation; its length word counts those 3 bytes as its code too.
int OperandBytes(int number, const uint8_t* operand, int available);

// --- Functions ----------------------------------------------------------------------------

constexpr int kFirstFunction = 31;
constexpr int kLastFunction = 121;

namespace detail {
constexpr std::array<uint8_t, 256> MakeArgumentTable() {
    std::array<uint8_t, 256> t{};
    for (int n = 0; n < 256; ++n) t[n] = kOperations[n].arguments;
    return t;
}
constexpr std::array<uint8_t, 256> MakeFlagTable() {
    std::array<uint8_t, 256> t{};
    for (int n = 0; n < 256; ++n)
        t[n] = kOperations[n].flags & (kSpillBeforeOperation | kSpillBeforeArguments);
    return t;
}
}  // namespace detail

// Argument counts of the functions 31-121 (0: written without parentheses); kNotFunction
// for every other number. The spill flags of 0-255 as one byte each.
inline constexpr std::array<uint8_t, 256> kArgumentCount = detail::MakeArgumentTable();
inline constexpr std::array<uint8_t, 256> kOperationFlags = detail::MakeFlagTable();

// The function whose name (with its "@") matches, ignoring case and only at exactly the
// same length; -1 when none does.
int FindFunction(std::string_view name);

// An aggregate's start and its accumulations, from what its arguments accumulate.
constexpr Op AggregateStart(Accumulate what) {
    return what == Accumulate::kMin   ? Op::kMinStart
           : what == Accumulate::kMax ? Op::kMaxStart
                                      : Op::kSumStart;
}
constexpr Op AccumulateRangeOp(Accumulate what) {
    return static_cast<Op>(Number(Op::kSumRange) + static_cast<int>(what));
}
constexpr Op AccumulateValueOp(Accumulate what) {
    return static_cast<Op>(Number(Op::kSumValue) + static_cast<int>(what));
}

// --- Executable words ---------------------------------------------------------------------

namespace detail {
constexpr std::array<uint16_t, kOperationCount> MakeWordTable() {
    std::array<uint16_t, kOperationCount> t{};
    for (int i = 0; i < kRowCount; ++i) t[Number(kRows[i].op)] = static_cast<uint16_t>(i + 1);
    return t;
}
}  // namespace detail

inline constexpr std::array<uint16_t, kOperationCount> kExecutableWord = detail::MakeWordTable();

// Handler table size: index 0 (does nothing) and one index per operation that exists.
constexpr int kHandlerCount = kRowCount + 1;

// Number -> executable word. Unused numbers (and numbers outside 0-511) give 0.
constexpr uint16_t ExecutableWord(int number) {
    return number >= 0 && number < kOperationCount ? kExecutableWord[number] : 0;
}
constexpr uint16_t ExecutableWord(Op op) { return kExecutableWord[Number(op)]; }

// Executable word -> operation number: the row the word indexes. Word 0, and words no
// operation has, give -1.
constexpr int OperationOfWord(uint16_t word) {
    return word >= 1 && word <= kRowCount ? Number(kRows[word - 1].op) : -1;
}

// The evaluator's tables by executable word (512 entries, so that any word masked to 9 bits
// indexes them): the handler, the bytes of the operand the loop steps past before the
// handler runs, and the row. kStepString: a length word and that many bytes; a formula
// start: its own cell and length word, which leads to its code (its handler says where to
// go on when the code is not run); @CHOOSE: nothing (its handler always says where).
constexpr uint16_t kWordMask = kOperationCount - 1;
constexpr uint8_t kStepString = 0xFF;
namespace detail {
constexpr std::array<Handler, kOperationCount> MakeHandlerTable() {
    std::array<Handler, kOperationCount> t{};
    for (auto& h : t) h = exec::Nothing;
    for (int i = 0; i < kRowCount; ++i) t[i + 1] = kRows[i].handler;
    return t;
}
constexpr std::array<uint8_t, kOperationCount> MakeStepTable() {
    std::array<uint8_t, kOperationCount> t{};
    for (int i = 0; i < kRowCount; ++i) {
        const uint8_t size = SizeOfOperand(kRows[i].operand);
        t[i + 1] = kRows[i].operand == Operand::kString  ? kStepString
                   : kRows[i].operand == Operand::kStart ? kStartOperandBytes
                   : size == kVariableSize               ? 0
                                                         : size;
    }
    return t;
}
constexpr std::array<OperationRow, kOperationCount> MakeWordRows() {
    std::array<OperationRow, kOperationCount> t{};
    for (auto& r : t) r = kOperations[25];  // an unused row
    for (int i = 0; i < kRowCount; ++i) t[i + 1] = kRows[i];
    return t;
}
}  // namespace detail
inline constexpr std::array<Handler, kOperationCount> kHandlerOfWord = detail::MakeHandlerTable();
inline constexpr std::array<uint8_t, kOperationCount> kStepOfWord = detail::MakeStepTable();
inline constexpr std::array<OperationRow, kOperationCount> kRowOfWord = detail::MakeWordRows();

// --- Direct forms -------------------------------------------------------------------------

namespace detail {
constexpr std::array<int16_t, kOperationCount> MakeCoordinateForms() {
    std::array<int16_t, kOperationCount> t{};
    for (auto& e : t) e = -1;
    for (const OperationRow& r : kRows)
        if (r.direct != r.op) t[Number(r.direct)] = static_cast<int16_t>(Number(r.op));
    return t;
}
}  // namespace detail
inline constexpr std::array<int16_t, kOperationCount> kCoordinateForm =
    detail::MakeCoordinateForms();

// The form of a cell operation with a direct position, and back; -1 when there is none.
constexpr int DirectFormOf(int number) {
    return Exists(number) && kOperations[number].direct != kOperations[number].op
               ? Number(kOperations[number].direct)
               : -1;
}
constexpr int CoordinateFormOf(int number) {
    return number >= 0 && number < kOperationCount ? kCoordinateForm[number] : -1;
}

// --- Static checks ------------------------------------------------------------------------

static_assert(kOperandSize[Number(Op::kReal)] == 8 && kOperandSize[Number(Op::kCell)] == 3);
static_assert(kOperandSize[Number(Op::kRange)] == 6 && kOperandSize[Number(Op::kEof)] == 2);
static_assert(kOperandSize[Number(Op::kInt)] == 2 && kOperandSize[Number(Op::kLong)] == 4);
static_assert(kOperandSize[Number(Op::kStr)] == kVariableSize);
static_assert(kOperandSize[Number(Op::kFnChoose)] == kVariableSize);
static_assert(kOperandSize[Number(Op::kFormula)] == kVariableSize);
static_assert(kOperandSize[Number(Op::kAddReal)] == 8 && kOperandSize[Number(Op::kMulInt)] == 2);
static_assert(kOperandSize[Number(Op::kGtReal)] == 8 && kOperandSize[Number(Op::kGtInt)] == 2);
static_assert(kOperandSize[Number(Op::kRevSubInt)] == 2 && kOperandSize[Number(Op::kRevPowReal)] == 8);
static_assert(kOperandSize[Number(Op::kCriteria)] == 6 && kOperandSize[Number(Op::kJumpIfFalse)] == 2);
static_assert(kOperandSize[Number(Op::kAndThen)] == 2 && kOperandSize[Number(Op::kTextMatch)] == 0);
static_assert(std::string_view(kOperations[115].name) == "@@");
static_assert(std::string_view(kOperations[Number(Op::kEnd)].name) == "END");
static_assert(ExecutableWord(25) == 0 && ExecutableWord(0) == 1 && ExecutableWord(511) != 0);
static_assert(kHandlerCount < kOperationCount);
static_assert(OperationOfWord(ExecutableWord(Op::kToInt)) == Number(Op::kToInt));
// The operators with a cell operand sit at operator + 275, their direct forms 204 higher,
// the database-relative forms at operator + 425, the exchanged functions at function + 256.
static_assert(Number(Op::kNegCell) == Number(Op::kNeg) + 275);
static_assert(Number(Op::kConcatCell) == Number(Op::kConcat) + 275);
static_assert(DirectFormOf(Number(Op::kNegCell)) == Number(Op::kNegCell) + 204);
static_assert(DirectFormOf(Number(Op::kConcatCell)) == Number(Op::kConcatCell) + 204);
static_assert(CoordinateFormOf(Number(Op::kNotCellDirect)) == Number(Op::kNotCell));
static_assert(Number(Op::kNotDbCell) == Number(Op::kNot) + 425);
static_assert(Number(Op::kConcatDbCell) == Number(Op::kConcat) + 425);
static_assert(kOperations[Number(Op::kRevAtan2)].detail == Number(Op::kRevAtan2) - 256);
static_assert(kOperations[Number(Op::kRevRound)].detail == Number(Op::kRevRound) - 256);
// The accumulations lie in Accumulate order after their first.
static_assert(kOperations[Number(AccumulateRangeOp(Accumulate::kSquares))].detail ==
              static_cast<uint8_t>(Accumulate::kSquares));
static_assert(kOperations[Number(AccumulateValueOp(Accumulate::kMin))].detail ==
              static_cast<uint8_t>(Accumulate::kMin));
static_assert(kArgumentCount[Number(Op::kFnIf)] == 3 && kArgumentCount[Number(Op::kFnPi)] == 0);
static_assert(kArgumentCount[Number(Op::kFnSum)] == kAnyArguments);
static_assert(kArgumentCount[Number(Op::kAdd)] == kNotFunction);
static_assert(kOperations[Number(Op::kFnVlookup)].takes == 2);  // the range is an operand
static_assert(kOperations[Number(Op::kFnDsum)].takes == 1);

// --- Reading and writing code -------------------------------------------------------------

inline uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void WriteWord(uint8_t* p, uint16_t w) {
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
}

enum class CodeForm : uint8_t {
    kStored,      // operation numbers
    kExecutable,  // executable words
};

// The operation number of the word at `p` in code of the given form (-1: not an operation).
inline int OperationAt(const uint8_t* p, CodeForm form) {
    const uint16_t w = ReadWord(p);
    if (form == CodeForm::kStored) return w < kOperationCount ? w : -1;
    return OperationOfWord(w);
}

// Rewrites every operation word of `code` from one form to the other, stepping over the
// operands; stops after END (508) or CHAINEND (259) and at the end of the span. Returns
// false when an operation is unknown or an operand runs past the end.
bool ConvertCode(std::span<uint8_t> code, CodeForm from, CodeForm to);
// The same to the end of the span, past any END: a stored formula's code may go on after
// one (the evaluator never runs it, but loading converted it).
bool ConvertWholeCode(std::span<uint8_t> code, CodeForm from, CodeForm to);

}  // namespace calc
