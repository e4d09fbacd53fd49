// The formula parser (module VPARSE): compiles an expression written as text into
// executable formula code (calc/opcodes.h) in the compile buffer.
//
//   expr    := operand { binop operand }
//   operand := number | string | reference | function | "(" expr ")"
//            | "-" operand | "+" operand | "#NOT#" operand
//   function:= "@" name                         (functions of no arguments)
//            | "@" name "(" expr { sep expr } ")"
//   binop   := "#AND#" | "#OR#" | "=" | "<>" | "<=" | ">=" | "<" | ">" | "+" | "-"
//            | "*" | "/" | "^" | "&"
//   sep     := the argument separator setting | ";"
//
// Binding strength, lowest first: #AND# #OR#; #NOT#; comparisons; + -; * /; ^; unary
// - +; & and functions. Binary operators group from the left, and unary minus binds more
// strongly than "^" (-2^2 is 4). Blanks are not skipped: outside a string a blank makes
// its token invalid. References (addresses, ranges, range names) are resolved while
// compiling, so the code holds coordinates.
//
// Code generation: operands are compiled into fragments, each with an estimate of the
// coprocessor registers its evaluation needs (1 for a literal or reference; a binary
// operator needs the larger of its operands' plus one; a function the largest of its
// arguments', plus one when it has more than one). When the right operand of a binary
// operator other than "&" needs more than the left, it is computed first and the operator
// is mirrored (- / ^ become 266 268 269, <= >= and < > swap). The finished code ends with
// END (508).
#pragma once

#include <cstdint>
#include <string_view>

#include "sheet/address.h"

namespace calc {

constexpr int kCompileBufferBytes = 2000;
constexpr int kOperatorStackEntries = 257;

// Compiled expressions are built here. A nested evaluation compiles at the fill position
// and puts the fill position back when it is done.
struct CompileBuffer {
    uint8_t bytes[kCompileBufferBytes];
    int fill;   // first free byte
    int start;  // where the expression compiled last begins
};

extern CompileBuffer g_compile;

struct ParserFlags {
    bool quiet;   // callers show no message for a failed compile
    bool failed;  // the last compile failed
};

extern ParserFlags g_parser;

// The database registers: while `input` is set (first column not 0) references inside the
// input range, or anywhere in its first data row, compile to database-relative forms.
struct DatabaseRanges {
    sheet::CellRange input;
    sheet::CellRange criteria;
};

extern DatabaseRanges g_database;

inline bool DatabaseActive() { return g_database.input.first_column != 0; }

enum class CompileStatus : uint8_t {
    kOk,
    kSyntax,   // the text is not a valid expression
    kTooLong,  // the code does not fit the compile buffer
    kTooDeep,  // nested deeper than the ValueStack (or the 257-entry operator stack) allows
    kNoText,   // the ValueStack's top is not a string
};

struct CompileResult {
    CompileStatus status = CompileStatus::kOk;
    int length = 0;    // bytes of code, END included, at g_compile.start
    int accepted = 0;  // on failure: characters accepted before the error

    bool Ok() const { return status == CompileStatus::kOk; }
};

// Compiles the ValueStack's top string and pops it. The code is appended to the compile
// buffer (g_compile.start is where it begins, the fill position moves past it). An
// expression may keep at most as many operands pending as the ValueStack has free levels
// above the text; a deeper one fails with kTooDeep at the token that needed one more.
// An empty ValueStack (level 0) is an internal fault: "Unexpected error" with VPARSE and
// the condition "stack_level > 0 && stack_level <= 100" is shown and the program ends. (The
// stack has no level above 50, so the condition's upper bound is never what fails.)
CompileResult Compile();

// The same for a text held elsewhere (it is not pushed, and nothing is popped).
CompileResult CompileText(std::string_view text);

// A short English description of a status (tools).
const char* CompileStatusText(CompileStatus status);

// Empties the compile buffer and clears the flags and the database registers.
void ResetParser();

}  // namespace calc
