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
// code holds executable words instead: the index of the operation's handler in the
// evaluator's handler table. Every operation that exists has its own index (1, 2, ... in
// number order); every unused number has index 0, the handler that does nothing.
// ExecutableWord turns a number into its word; OperationOfWord turns a word back through
// the sorted table of (word, number) pairs that BuildOperationTable makes at start-up.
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
#include <cstdint>
#include <span>
#include <string_view>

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

struct OperationInfo {
    const char* name;  // null: unused number
    Operand operand;
};

namespace detail {

struct OperationRow {
    uint16_t number;
    const char* name;
    Operand operand;
};

// The texts of 0-121 are the operation name table; 256-511 carry the disassembler's names.
inline constexpr OperationRow kOperationRows[] = {
    {0, "REAL#", Operand::kReal},             // double constant
    {1, "CELL", Operand::kCell},              // cell value
    {2, "RANGE", Operand::kRange},            // range operand
    {3, "EOF", Operand::kPage},               // code page change
    {4, ")", Operand::kNone},                 // parenthesis marker
    {5, "INT", Operand::kInt},                // 16-bit constant
    {6, "STR", Operand::kString},             // string constant
    {7, "LONG", Operand::kLong},              // 32-bit constant
    {8, "-", Operand::kNone},                 // unary minus
    {9, "+", Operand::kNone},
    {10, "-", Operand::kNone},
    {11, "*", Operand::kNone},
    {12, "/", Operand::kNone},
    {13, "^", Operand::kNone},
    {14, "=", Operand::kNone},
    {15, "<>", Operand::kNone},
    {16, "<=", Operand::kNone},
    {17, ">=", Operand::kNone},
    {18, "<", Operand::kNone},
    {19, ">", Operand::kNone},
    {20, "#AND#", Operand::kNone},
    {21, "#OR#", Operand::kNone},
    {22, "#NOT#", Operand::kNone},
    {23, "+", Operand::kNone},                // unary plus
    {24, "&", Operand::kNone},
    {25, "", Operand::kUnused},               // 25-30 have empty texts
    {26, "", Operand::kUnused},
    {27, "", Operand::kUnused},
    {28, "", Operand::kUnused},
    {29, "", Operand::kUnused},
    {30, "", Operand::kUnused},
    {31, "@NA", Operand::kNone},
    {32, "@ERR", Operand::kNone},
    {33, "@ABS", Operand::kNone},
    {34, "@INT", Operand::kNone},
    {35, "@SQRT", Operand::kNone},
    {36, "@LOG", Operand::kNone},
    {37, "@LN", Operand::kNone},
    {38, "@PI", Operand::kNone},
    {39, "@SIN", Operand::kNone},
    {40, "@COS", Operand::kNone},
    {41, "@TAN", Operand::kNone},
    {42, "@ATAN2", Operand::kNone},
    {43, "@ATAN", Operand::kNone},
    {44, "@ASIN", Operand::kNone},
    {45, "@ACOS", Operand::kNone},
    {46, "@EXP", Operand::kNone},
    {47, "@MOD", Operand::kNone},
    {48, "@CHOOSE", Operand::kChoose},
    {49, "@ISNA", Operand::kNone},
    {50, "@ISERR", Operand::kNone},
    {51, "@FALSE", Operand::kNone},
    {52, "@TRUE", Operand::kNone},
    {53, "@RAND", Operand::kNone},
    {54, "@DATE", Operand::kNone},
    {55, "@NOW", Operand::kNone},
    {56, "@PMT", Operand::kNone},
    {57, "@PV", Operand::kNone},
    {58, "@FV", Operand::kNone},
    {59, "@IF", Operand::kNone},
    {60, "@DAY", Operand::kNone},
    {61, "@MONTH", Operand::kNone},
    {62, "@YEAR", Operand::kNone},
    {63, "@ROUND", Operand::kNone},
    {64, "@TIME", Operand::kNone},
    {65, "@HOUR", Operand::kNone},
    {66, "@MINUTE", Operand::kNone},
    {67, "@SECOND", Operand::kNone},
    {68, "@ISNUMBER", Operand::kNone},
    {69, "@ISSTRING", Operand::kNone},
    {70, "@LENGTH", Operand::kNone},
    {71, "@VALUE", Operand::kNone},
    {72, "@STRING", Operand::kNone},
    {73, "@MID", Operand::kNone},
    {74, "@CHAR", Operand::kNone},
    {75, "@CODE", Operand::kNone},
    {76, "@FIND", Operand::kNone},
    {77, "@DATEVALUE", Operand::kNone},
    {78, "@TIMEVALUE", Operand::kNone},
    {79, "@CELLPOINTER", Operand::kNone},
    {80, "@SUM", Operand::kNone},
    {81, "@AVG", Operand::kNone},
    {82, "@COUNT", Operand::kNone},
    {83, "@MIN", Operand::kNone},
    {84, "@MAX", Operand::kNone},
    {85, "@VLOOKUP", Operand::kNone},
    {86, "@NPV", Operand::kNone},
    {87, "@VAR", Operand::kNone},
    {88, "@STD", Operand::kNone},
    {89, "@IRR", Operand::kNone},
    {90, "@HLOOKUP", Operand::kNone},
    {91, "@DSUM", Operand::kNone},
    {92, "@DAVG", Operand::kNone},
    {93, "@DCOUNT", Operand::kNone},
    {94, "@DMIN", Operand::kNone},
    {95, "@DMAX", Operand::kNone},
    {96, "@DVAR", Operand::kNone},
    {97, "@DSTD", Operand::kNone},
    {98, "@INDEX", Operand::kNone},
    {99, "@COLS", Operand::kNone},
    {100, "@ROWS", Operand::kNone},
    {101, "@REPEAT", Operand::kNone},
    {102, "@UPPER", Operand::kNone},
    {103, "@LOWER", Operand::kNone},
    {104, "@LEFT", Operand::kNone},
    {105, "@RIGHT", Operand::kNone},
    {106, "@REPLACE", Operand::kNone},
    {107, "@PROPER", Operand::kNone},
    {108, "@CELL", Operand::kNone},
    {109, "@TRIM", Operand::kNone},
    {110, "@CLEAN", Operand::kNone},
    {111, "@S", Operand::kNone},
    {112, "@N", Operand::kNone},
    {113, "@EXACT", Operand::kNone},
    {114, "@APP", Operand::kApp},
    {115, "@@", Operand::kNone},
    {116, "@RATE", Operand::kNone},
    {117, "@TERM", Operand::kNone},
    {118, "@CTERM", Operand::kNone},
    {119, "@SLN", Operand::kNone},
    {120, "@SYD", Operand::kNone},
    {121, "@DDB", Operand::kNone},

    {256, "LCELL", Operand::kCell},           // cell as a logical value
    {257, "FORMULA", Operand::kStart},        // formula start
    {258, "FORMULA.INT", Operand::kStart},    // formula start, strict integers
    {259, "CHAINEND", Operand::kNone},        // end of the recalculation chain
    {260, "CELL.DB", Operand::kCell},         // database-relative cell
    {261, "FORMULA.D", Operand::kStart},      // 257, own cell direct
    {262, "FORMULA.INT.D", Operand::kStart},  // 258, own cell direct
    {263, "CELL.D", Operand::kDirect},        // 1 direct
    {264, "NCELL.D", Operand::kDirect},       // 265 direct
    {265, "NCELL", Operand::kCell},           // cell as a number
    {266, "RSUB", Operand::kNone},            // reversed "-"
    {267, "LCELL.D", Operand::kDirect},       // 256 direct
    {268, "RDIV", Operand::kNone},            // reversed "/"
    {269, "RPOW", Operand::kNone},            // reversed "^"
    {270, "ADD.REAL", Operand::kReal},        // "+" with a constant
    {271, "ADD.LONG", Operand::kLong},
    {272, "ADD.INT", Operand::kInt},
    {273, "SUB.REAL", Operand::kReal},        // "-" with a constant
    {274, "SUB.LONG", Operand::kLong},
    {275, "SUB.INT", Operand::kInt},
    {276, "MUL.REAL", Operand::kReal},        // "*" with a constant
    {277, "MUL.LONG", Operand::kLong},
    {278, "MUL.INT", Operand::kInt},
    {279, "CAT.STR", Operand::kString},       // "&" with a string constant
    {281, "AND.INT", Operand::kInt},          // "#AND#" with a constant
    {282, "OR.INT", Operand::kInt},           // "#OR#" with a constant
    {283, "NEG.CELL", Operand::kCell},        // operators with a cell operand
    {284, "ADD.CELL", Operand::kCell},
    {285, "SUB.CELL", Operand::kCell},
    {286, "MUL.CELL", Operand::kCell},
    {287, "DIV.CELL", Operand::kCell},
    {288, "POW.CELL", Operand::kCell},
    {289, "EQ.CELL", Operand::kCell},
    {290, "NE.CELL", Operand::kCell},
    {291, "LE.CELL", Operand::kCell},
    {292, "GE.CELL", Operand::kCell},
    {293, "LT.CELL", Operand::kCell},
    {294, "GT.CELL", Operand::kCell},
    {295, "AND.CELL", Operand::kCell},
    {296, "OR.CELL", Operand::kCell},
    {297, "NOT.CELL", Operand::kCell},
    {298, "@ATAN2.R", Operand::kNone},        // operands exchanged
    {299, "CAT.CELL", Operand::kCell},
    {302, "BADREF", Operand::kCell},          // invalid reference: ERR
    {303, "@MOD.R", Operand::kNone},          // operands exchanged
    {304, "@@.RANGE", Operand::kNone},        // @@ result as the range operand
    {305, "@@.DBINPUT", Operand::kNone},      // ... as the database input range
    {306, "@@.CRITERIA", Operand::kNone},     // ... as the criteria range
    {307, "RSUB.CELL", Operand::kCell},       // reversed operators with a cell operand
    {308, "@@.APPRANGE", Operand::kNone},     // @@ result as a range value
    {309, "RDIV.CELL", Operand::kCell},
    {310, "RPOW.CELL", Operand::kCell},
    {311, "RSUB.CELL.D", Operand::kDirect},
    {313, "RDIV.CELL.D", Operand::kDirect},
    {314, "RPOW.CELL.D", Operand::kDirect},
    {315, "RSUB.INT", Operand::kInt},         // reversed operators with a constant
    {317, "RDIV.INT", Operand::kInt},
    {318, "RPOW.INT", Operand::kInt},
    {319, "@ROUND.R", Operand::kNone},        // operands exchanged
    {320, "RSUB.LONG", Operand::kLong},
    {322, "RDIV.LONG", Operand::kLong},
    {323, "RPOW.LONG", Operand::kLong},
    {324, "RSUB.REAL", Operand::kReal},
    {326, "RDIV.REAL", Operand::kReal},
    {327, "RPOW.REAL", Operand::kReal},
    {329, "DIV.REAL", Operand::kReal},        // operators with a constant
    {330, "DIV.LONG", Operand::kLong},
    {331, "DIV.INT", Operand::kInt},
    {332, "POW.REAL", Operand::kReal},
    {333, "POW.LONG", Operand::kLong},
    {334, "POW.INT", Operand::kInt},
    {335, "EQ.REAL", Operand::kReal},
    {336, "EQ.LONG", Operand::kLong},
    {337, "EQ.INT", Operand::kInt},
    {338, "NE.REAL", Operand::kReal},
    {339, "NE.LONG", Operand::kLong},
    {340, "NE.INT", Operand::kInt},
    {346, "LE.REAL", Operand::kReal},
    {347, "LE.LONG", Operand::kLong},
    {348, "LE.INT", Operand::kInt},
    {349, "GE.REAL", Operand::kReal},
    {350, "GE.LONG", Operand::kLong},
    {351, "GE.INT", Operand::kInt},
    {352, "LT.REAL", Operand::kReal},
    {353, "LT.LONG", Operand::kLong},
    {354, "LT.INT", Operand::kInt},
    {365, "GT.REAL", Operand::kReal},
    {366, "GT.LONG", Operand::kLong},
    {367, "GT.INT", Operand::kInt},
    {429, "RSUB.CELL.DB", Operand::kCell},    // reversed operators, database-relative cell
    {431, "RDIV.CELL.DB", Operand::kCell},
    {432, "RPOW.CELL.DB", Operand::kCell},
    {433, "NEG.CELL.DB", Operand::kCell},     // operators, database-relative cell
    {434, "ADD.CELL.DB", Operand::kCell},
    {435, "SUB.CELL.DB", Operand::kCell},
    {436, "MUL.CELL.DB", Operand::kCell},
    {437, "DIV.CELL.DB", Operand::kCell},
    {438, "POW.CELL.DB", Operand::kCell},
    {439, "EQ.CELL.DB", Operand::kCell},
    {440, "NE.CELL.DB", Operand::kCell},
    {441, "LE.CELL.DB", Operand::kCell},
    {442, "GE.CELL.DB", Operand::kCell},
    {443, "LT.CELL.DB", Operand::kCell},
    {444, "GT.CELL.DB", Operand::kCell},
    {445, "AND.CELL.DB", Operand::kCell},
    {446, "OR.CELL.DB", Operand::kCell},
    {447, "NOT.CELL.DB", Operand::kCell},
    {448, "APPRANGE", Operand::kRange},       // range value for an application function
    {449, "CAT.CELL.DB", Operand::kCell},
    {450, "DBINPUT", Operand::kRange},        // database input range
    {451, "CRITERIA", Operand::kRange},       // criteria range
    {452, "JUMP", Operand::kJump},            // forward
    {453, "JUMPBACK", Operand::kJump},        // backward
    {454, "SUMSTART", Operand::kNone},        // aggregate: sum, count, squares
    {455, "MAXSTART", Operand::kNone},        // aggregate: maximum
    {456, "MINSTART", Operand::kNone},        // aggregate: minimum
    {457, "SUMCELL", Operand::kCell},         // accumulate a cell
    {458, "COUNTCELL", Operand::kCell},
    {459, "MAXCELL", Operand::kCell},
    {460, "MINCELL", Operand::kCell},
    {461, "VARCELL", Operand::kCell},
    {462, "SUMRANGE", Operand::kNone},        // accumulate the range operand
    {463, "COUNTRANGE", Operand::kNone},
    {464, "MAXRANGE", Operand::kNone},
    {465, "MINRANGE", Operand::kNone},
    {466, "VARRANGE", Operand::kNone},
    {467, "SUMVALUE", Operand::kNone},        // accumulate the top value
    {468, "COUNTVALUE", Operand::kNone},
    {469, "MAXVALUE", Operand::kNone},
    {470, "MINVALUE", Operand::kNone},
    {471, "VARVALUE", Operand::kNone},
    {472, "IFJUMP", Operand::kJump},          // conditional jump of @IF
    {473, "ANDTHEN", Operand::kJump},         // criteria
    {474, "ORELSE", Operand::kJump},
    {475, "CONDITION", Operand::kNone},
    {476, "TEXTMATCH", Operand::kNone},
    {477, "RANGE.DB", Operand::kRange},       // database-relative ranges
    {478, "DBINPUT.DB", Operand::kRange},
    {479, "CRITERIA.DB", Operand::kRange},
    {487, "NEG.CELL.D", Operand::kDirect},    // operators with a direct cell
    {488, "ADD.CELL.D", Operand::kDirect},
    {489, "SUB.CELL.D", Operand::kDirect},
    {490, "MUL.CELL.D", Operand::kDirect},
    {491, "DIV.CELL.D", Operand::kDirect},
    {492, "POW.CELL.D", Operand::kDirect},
    {493, "EQ.CELL.D", Operand::kDirect},
    {494, "NE.CELL.D", Operand::kDirect},
    {495, "LE.CELL.D", Operand::kDirect},
    {496, "GE.CELL.D", Operand::kDirect},
    {497, "LT.CELL.D", Operand::kDirect},
    {498, "GT.CELL.D", Operand::kDirect},
    {499, "AND.CELL.D", Operand::kDirect},
    {500, "OR.CELL.D", Operand::kDirect},
    {501, "NOT.CELL.D", Operand::kDirect},
    {503, "CAT.CELL.D", Operand::kDirect},
    {504, "NORMALIZE", Operand::kNone},       // trim, capitals
    {505, "STORE", Operand::kCell},           // store the top value into a cell
    {506, "SPILL", Operand::kNone},
    {507, "TOLOGICAL", Operand::kNone},
    {508, "END", Operand::kNone},
    {509, "TOLONG", Operand::kNone},
    {510, "TOREAL", Operand::kNone},
    {511, "TOINT", Operand::kNone},
};

constexpr std::array<OperationInfo, kOperationCount> MakeOperationTable() {
    std::array<OperationInfo, kOperationCount> t{};
    for (auto& e : t) e = {nullptr, Operand::kUnused};
    for (const auto& r : kOperationRows) t[r.number] = {r.name, r.operand};
    for (int n = 25; n <= 30; ++n) t[n] = {"", Operand::kUnused};
    return t;
}

}  // namespace detail

inline constexpr std::array<OperationInfo, kOperationCount> kOperations =
    detail::MakeOperationTable();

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

constexpr std::array<uint8_t, kOperationCount> MakeSizeTable() {
    std::array<uint8_t, kOperationCount> t{};
    for (int n = 0; n < kOperationCount; ++n) t[n] = SizeOfOperand(kOperations[n].operand);
    return t;
}
inline constexpr std::array<uint8_t, kOperationCount> kOperandSize = MakeSizeTable();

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
constexpr uint8_t kAnyArguments = 0xFE;  // @CHOOSE, the aggregates, @APP
constexpr uint8_t kNotFunction = 0xFF;

// Per-operation flags (indexed by number 0-255).
constexpr uint8_t kSpillBeforeOperation = 0x20;   // spill after the arguments
constexpr uint8_t kSpillBeforeArguments = 0x40;   // spill before each argument

namespace detail {

struct FunctionRow {
    uint8_t number;
    uint8_t arguments;
    uint8_t flags;
};

inline constexpr FunctionRow kFunctionRows[] = {
    {31, 0, 0},                       // @NA
    {32, 0, 0},                       // @ERR
    {33, 1, 0},                       // @ABS
    {34, 1, 0},                       // @INT
    {35, 1, 0},                       // @SQRT
    {36, 1, 0},                       // @LOG
    {37, 1, 0},                       // @LN
    {38, 0, 0},                       // @PI
    {39, 1, kSpillBeforeOperation},   // @SIN
    {40, 1, kSpillBeforeOperation},   // @COS
    {41, 1, kSpillBeforeOperation},   // @TAN
    {42, 2, 0},                       // @ATAN2
    {43, 1, kSpillBeforeOperation},   // @ATAN
    {44, 1, kSpillBeforeOperation},   // @ASIN
    {45, 1, kSpillBeforeOperation},   // @ACOS
    {46, 1, kSpillBeforeOperation},   // @EXP
    {47, 2, 0},                       // @MOD
    {48, kAnyArguments, 0},           // @CHOOSE
    {49, 1, kSpillBeforeOperation},   // @ISNA
    {50, 1, kSpillBeforeOperation},   // @ISERR
    {51, 0, 0},                       // @FALSE
    {52, 0, 0},                       // @TRUE
    {53, 0, 0},                       // @RAND
    {54, 3, 0},                       // @DATE
    {55, 0, 0},                       // @NOW
    {56, 3, 0},                       // @PMT
    {57, 3, 0},                       // @PV
    {58, 3, 0},                       // @FV
    {59, 3, kSpillBeforeArguments},   // @IF
    {60, 1, 0},                       // @DAY
    {61, 1, 0},                       // @MONTH
    {62, 1, 0},                       // @YEAR
    {63, 2, 0},                       // @ROUND
    {64, 3, 0},                       // @TIME
    {65, 1, kSpillBeforeOperation},   // @HOUR
    {66, 1, kSpillBeforeOperation},   // @MINUTE
    {67, 1, kSpillBeforeOperation},   // @SECOND
    {68, 1, kSpillBeforeOperation},   // @ISNUMBER
    {69, 1, kSpillBeforeOperation},   // @ISSTRING
    {70, 1, 0},                       // @LENGTH
    {71, 1, 0},                       // @VALUE
    {72, 2, 0},                       // @STRING
    {73, 3, 0},                       // @MID
    {74, 1, 0},                       // @CHAR
    {75, 1, 0},                       // @CODE
    {76, 3, 0},                       // @FIND
    {77, 1, 0},                       // @DATEVALUE
    {78, 1, 0},                       // @TIMEVALUE
    {79, 1, 0},                       // @CELLPOINTER
    {80, kAnyArguments, 0},           // @SUM
    {81, kAnyArguments, 0},           // @AVG
    {82, kAnyArguments, 0},           // @COUNT
    {83, kAnyArguments, 0},           // @MIN
    {84, kAnyArguments, 0},           // @MAX
    {85, 3, 0},                       // @VLOOKUP
    {86, 2, 0},                       // @NPV
    {87, kAnyArguments, 0},           // @VAR
    {88, kAnyArguments, 0},           // @STD
    {89, 2, 0},                       // @IRR
    {90, 3, 0},                       // @HLOOKUP
    {91, 3, 0},                       // @DSUM
    {92, 3, 0},                       // @DAVG
    {93, 3, 0},                       // @DCOUNT
    {94, 3, 0},                       // @DMIN
    {95, 3, 0},                       // @DMAX
    {96, 3, 0},                       // @DVAR
    {97, 3, 0},                       // @DSTD
    {98, 3, 0},                       // @INDEX
    {99, 1, 0},                       // @COLS
    {100, 1, 0},                      // @ROWS
    {101, 2, 0},                      // @REPEAT
    {102, 1, 0},                      // @UPPER
    {103, 1, 0},                      // @LOWER
    {104, 2, 0},                      // @LEFT
    {105, 2, 0},                      // @RIGHT
    {106, 4, 0},                      // @REPLACE
    {107, 1, 0},                      // @PROPER
    {108, 2, 0},                      // @CELL
    {109, 1, 0},                      // @TRIM
    {110, 1, 0},                      // @CLEAN
    {111, 1, 0},                      // @S
    {112, 1, 0},                      // @N
    {113, 2, 0},                      // @EXACT
    {114, kAnyArguments, 0},          // @APP
    {115, 1, 0},                      // @@
    {116, 3, 0},                      // @RATE
    {117, 3, 0},                      // @TERM
    {118, 3, 0},                      // @CTERM
    {119, 3, 0},                      // @SLN
    {120, 4, 0},                      // @SYD
    {121, 4, 0},                      // @DDB
};

constexpr std::array<uint8_t, 256> MakeArgumentTable() {
    std::array<uint8_t, 256> t{};
    for (auto& e : t) e = kNotFunction;
    for (const auto& r : kFunctionRows) t[r.number] = r.arguments;
    return t;
}

constexpr std::array<uint8_t, 256> MakeFlagTable() {
    std::array<uint8_t, 256> t{};
    for (const auto& r : kFunctionRows) t[r.number] = r.flags;
    t[Number(Op::kPow)] = kSpillBeforeOperation;  // "^" needs the whole register stack
    return t;
}

}  // namespace detail

// Argument counts of the functions 31-121 (0: written without parentheses); kNotFunction
// for every other number.
inline constexpr std::array<uint8_t, 256> kArgumentCount = detail::MakeArgumentTable();
inline constexpr std::array<uint8_t, 256> kOperationFlags = detail::MakeFlagTable();

// The function whose name (with its "@") matches, ignoring case and only at exactly the
// same length; -1 when none does.
int FindFunction(std::string_view name);

// --- Executable words ---------------------------------------------------------------------

namespace detail {

constexpr std::array<uint16_t, kOperationCount> MakeWordTable() {
    std::array<uint16_t, kOperationCount> t{};
    uint16_t next = 1;
    for (int n = 0; n < kOperationCount; ++n) t[n] = Exists(n) ? next++ : 0;
    return t;
}

}  // namespace detail

inline constexpr std::array<uint16_t, kOperationCount> kExecutableWord = detail::MakeWordTable();

// Handler table size: index 0 (does nothing) and one index per operation that exists.
constexpr int kHandlerCount = kExecutableWord[kOperationCount - 1] + 1;

// Number -> executable word. Unused numbers (and numbers outside 0-511) give 0.
constexpr uint16_t ExecutableWord(int number) {
    return number >= 0 && number < kOperationCount ? kExecutableWord[number] : 0;
}
constexpr uint16_t ExecutableWord(Op op) { return kExecutableWord[Number(op)]; }

// Sorts the 512 (word, number) pairs by word (insertion sort); start-up does it once,
// before any code is converted back. Calling it again is harmless.
void BuildOperationTable();

// Executable word -> operation number by binary search in the sorted pairs. Word 0, and
// words no operation has, give -1.
int OperationOfWord(uint16_t word);

// --- Static checks ------------------------------------------------------------------------

static_assert(kOperations.size() == 512 && kOperandSize.size() == 512);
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
static_assert(kHandlerCount < 512);
// The operators with a cell operand sit at operator + 275, their direct forms 204 higher,
// the database-relative forms at operator + 425.
static_assert(Number(Op::kNegCell) == Number(Op::kNeg) + 275);
static_assert(Number(Op::kConcatCell) == Number(Op::kConcat) + 275);
static_assert(Number(Op::kNegCellDirect) == Number(Op::kNegCell) + 204);
static_assert(Number(Op::kConcatCellDirect) == Number(Op::kConcatCell) + 204);
static_assert(Number(Op::kNotDbCell) == Number(Op::kNot) + 425);
static_assert(Number(Op::kConcatDbCell) == Number(Op::kConcat) + 425);
static_assert(Number(Op::kRevAtan2) == Number(Op::kFnAtan2) + 256);
static_assert(Number(Op::kRevMod) == Number(Op::kFnMod) + 256);
static_assert(Number(Op::kRevRound) == Number(Op::kFnRound) + 256);
static_assert(kArgumentCount[Number(Op::kFnIf)] == 3 && kArgumentCount[Number(Op::kFnPi)] == 0);
static_assert(kArgumentCount[Number(Op::kFnSum)] == kAnyArguments);
static_assert(kArgumentCount[Number(Op::kAdd)] == kNotFunction);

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

}  // namespace calc
