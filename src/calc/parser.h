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
// compiling, so the code holds coordinates; a leading "$" on the whole reference ("$TOTAL")
// is dropped before it is read as an address or looked up as a name.
//
// A failed compile says what is wrong (SyntaxError) and where: the character a caret points
// at. A blank is at fault with the token it touches ("A1 +B1" at the A), except that when
// blanks only separate two operands ("1 2") the second is what cannot stand there; a
// number run into other characters ("1+2x") is at fault at the first of them.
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
#include <optional>
#include <string>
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

// While a database input range is set: whether a cell reference reads relative to the
// record being matched (it lies inside the input range, or anywhere in its first data
// row), and whether a range does (both corners inside the input range, or both in its
// first data row).
bool CellIsDatabaseRelative(int column, int row);
bool RangeIsDatabaseRelative(const sheet::CellRange& r);

enum class CompileStatus : uint8_t {
    kOk,
    kSyntax,   // the text is not a valid expression
    kTooLong,  // the code does not fit the compile buffer
    kTooDeep,  // nested deeper than the ValueStack (or the 257-entry operator stack) allows
    kNoText,   // the ValueStack's top is not a string
};

// What makes a text no valid expression (kSyntax).
enum class SyntaxError : uint8_t {
    kNone,
    kUnexpected,          // a token that cannot stand where it stands
    kUnexpectedEnd,       // the text ends where an operand must follow
    kMissingParenthesis,  // the text ends inside parentheses or a function's arguments
    kBlank,               // a blank outside a string, and the token it touches
    kUnknownFunction,     // "@" and a name that no function has
    kUndefinedName,       // not a cell address, and no range name
    kBadReference,        // written like a cell address or range, but none
    kNumberOutOfRange,    // a number too large for a double (1e400)
    kBadNumber,           // begins like a number but is none ("1,2" with "," for thousands)
    kUnclosedString,      // no closing double quote
    kArgumentCount,       // too few or too many arguments for the function
    kNeedsReference,      // an argument that must be a cell or range reference is not one
    kNotInCodePage,       // typed text: a character the PC code page does not have
    kNotUtf8,             // typed text: bytes that are not UTF-8
};

struct CompileResult {
    CompileStatus status = CompileStatus::kOk;
    int length = 0;    // bytes of code, END included, at g_compile.start
    int accepted = 0;  // on failure: characters accepted before the error, which is where it is
    SyntaxError error = SyntaxError::kNone;  // kSyntax: what is wrong
    int extent = 0;          // characters of the token at fault, from `accepted`
    int function = -1;       // kArgumentCount, kNeedsReference: the function's number
    int argument = 0;        // kNeedsReference: which argument, from 1
    char32_t character = 0;  // kNotInCodePage: the character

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

// What is wrong with a text that did not compile, in words that name the token at fault
// (`text` is the text compiled): "unknown @function "@FOO"", "unexpected "x"". UTF-8, for
// tools and logs.
std::string CompileErrorText(const CompileResult& result, std::string_view text);

// Typed text (UTF-8, as a terminal or a command line gives it) in the program's code page,
// character for character as typed characters are converted, so that positions in it count
// characters. A character the code page lacks, or bytes that are not UTF-8, give nullopt
// and a failure that says where and which (kSyntax, kNotInCodePage or kNotUtf8).
std::optional<std::string> ProgramText(std::string_view utf8, CompileResult& failure);

// Empties the compile buffer and clears the flags and the database registers.
void ResetParser();

}  // namespace calc
