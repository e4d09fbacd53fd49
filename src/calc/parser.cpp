// The formula parser: an operator-precedence parser over an operator stack of 257 entries
// and a stack of operand fragments.
//
// Fragments hold the code of one operand each and lie back to back, in stack order, in
// one fixed arena, so that reducing the top fragments into one rewrites only the arena's
// tail. A reference stays a bare range until its use is known: an ordinary operand turns
// it into CELL of its first corner, a range argument into RANGE (or the database and
// criteria forms). Every write is bounds-checked; a full arena or stack ends the parse
// with a status, never an overrun.
#include "calc/parser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "calc/app_functions.h"
#include "calc/number_text.h"
#include "calc/opcodes.h"
#include "core/ascii.h"
#include "core/notices.h"
#include "pc/cp437.h"
#include "sheet/international.h"
#include "sheet/range_names.h"
#include "sheet/value_stack.h"

namespace calc {

CompileBuffer g_compile;
ParserFlags g_parser;
DatabaseRanges g_database;

namespace {

using sheet::CellRange;

constexpr int kArenaBytes = 2048;
constexpr int kMaxFragments = sheet::kTopLevel;
constexpr uint16_t kAnySeparators = 32000;
constexpr char kStackCondition[] = "stack_level > 0 && stack_level <= 100";

// The internal assertion of the parser: the ValueStack level is out of bounds.
[[noreturn]] void StackAssertion() { core::ReportFailedCheck("VPARSE", kStackCondition); }

// The value stack holds at most kTopLevel levels, so of the assertion's two bounds only
// the lower one can be passed; nesting that would need more levels than there are is
// refused with kTooDeep instead. The parser keeps its fragments in its own arena: the level
// it finds is the level it leaves.
static_assert(sheet::kTopLevel <= 100);

void CheckStackLevel() {
    if (sheet::StackDepth() < 1) StackAssertion();
}

// --- Operators ----------------------------------------------------------------------------

enum Level : uint8_t {
    kLogical = 1,     // #AND# #OR#
    kNegation = 2,    // #NOT#
    kComparison = 3,  // = <> <= >= < >
    kAdditive = 4,    // binary + -
    kMultiplicative = 5,
    kPower = 6,
    kUnary = 7,       // unary - +
    kConcatenation = 8,
};

struct BinaryOperator {
    Op op;  // written as its name in the operation table
    Level level;
};

// Binary operators as they are matched; longer texts first where one begins another.
constexpr BinaryOperator kBinaryOperators[] = {
    {Op::kAnd, kLogical},      {Op::kOr, kLogical},     {Op::kNe, kComparison},
    {Op::kLe, kComparison},    {Op::kGe, kComparison},  {Op::kEq, kComparison},
    {Op::kLt, kComparison},    {Op::kGt, kComparison},  {Op::kAdd, kAdditive},
    {Op::kSub, kAdditive},     {Op::kMul, kMultiplicative}, {Op::kDiv, kMultiplicative},
    {Op::kPow, kPower},        {Op::kConcat, kConcatenation},
};

constexpr std::string_view TextOf(Op op) { return kOperations[Number(op)].name; }

// The operator computed with its operands exchanged.
Op Mirrored(Op op) {
    switch (op) {
        case Op::kSub: return Op::kRevSub;
        case Op::kDiv: return Op::kRevDiv;
        case Op::kPow: return Op::kRevPow;
        case Op::kLe: return Op::kGe;
        case Op::kGe: return Op::kLe;
        case Op::kLt: return Op::kGt;
        case Op::kGt: return Op::kLt;
        default: return op;  // + * = <> #AND# #OR#
    }
}

bool IsOperatorChar(char c) {
    return std::strchr("+-*/^=<>&()#", c) != nullptr && c != '\0';
}

constexpr auto Upper = core::AsciiUpper;

bool MatchesIgnoringCase(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Upper(text[at + i]) != word[i]) return false;
    return true;
}

// --- Functions whose arguments must be references -----------------------------------------

enum class Use : uint8_t {
    kValue,     // ordinary operand
    kRange,     // RANGE (@@ -> 304)
    kDbInput,   // database input range, 450 (@@ -> 305)
    kCriteria,  // criteria range, 451 (@@ -> 306)
    kAppRange,  // range value for an application function, 448 (@@ -> 308)
};

// The use of reference argument `k` (counted among the references only) of a function
// whose row flags say which arguments must be references.
Use ReferenceUse(uint16_t flags, int k) {
    if (!(flags & kDatabase)) return Use::kRange;
    return k == 0 ? Use::kDbInput : Use::kCriteria;
}

// --- Fragments and code -------------------------------------------------------------------

struct Fragment {
    int start;             // code in the arena
    int length;
    int registers;         // coprocessor registers its evaluation needs
    int last_op;           // the operation its code ends with (@@ matters)
    bool reference;        // a bare reference (no code yet)
    CellRange range;       // its corners
};

// Code being assembled, bounds-checked.
struct Code {
    uint8_t* bytes;
    int capacity;
    int length = 0;
    bool overflow = false;

    void Byte(uint8_t b) {
        if (length >= capacity) {
            overflow = true;
            return;
        }
        bytes[length++] = b;
    }
    void Word(uint16_t w) {
        Byte(static_cast<uint8_t>(w));
        Byte(static_cast<uint8_t>(w >> 8));
    }
    void Operation(Op op) { Word(ExecutableWord(op)); }
    void Operation(int number) { Word(ExecutableWord(number)); }
    void Copy(const uint8_t* from, int n) {
        if (n <= 0) return;
        if (length + n > capacity) {
            overflow = true;
            return;
        }
        std::memmove(bytes + length, from, n);
        length += n;
    }
    // Overwrites a word written earlier.
    void Patch(int at, uint16_t w) {
        if (at + 2 <= length) WriteWord(bytes + at, w);
    }
};

enum class Entry : uint8_t { kMarker, kFunction, kOperator };

struct StackEntry {
    Entry kind;
    Level level;          // operators
    bool unary;           // operators
    int number;           // operator or function number
    int separators;       // functions: separators still allowed
    int first_fragment;   // functions: the first argument's fragment
    int app_code;         // @APP: 114, or entry + 156 for a registered name; else -1
};

class Parser {
public:
    Parser(std::string_view text, int max_fragments)
        : text_(text), settings_(sheet::g_international),
          max_fragments_(std::clamp(max_fragments, 0, kMaxFragments)) {}

    CompileResult Run();

private:
    // Failure at text position `at`; the first failure stands.
    bool Fail(CompileStatus status, size_t at) {
        if (status_ == CompileStatus::kOk) {
            status_ = status;
            failure_.accepted = static_cast<int>(std::min(at, text_.size()));
        }
        return false;
    }
    // A syntax error at `at`, the token at fault `extent` characters long.
    bool Fail(SyntaxError error, size_t at, size_t extent = 0, int function = -1,
              int argument = 0) {
        if (status_ != CompileStatus::kOk) return false;
        Fail(CompileStatus::kSyntax, at);
        failure_.error = error;
        failure_.extent = static_cast<int>(std::min(extent, text_.size() - failure_.accepted));
        failure_.function = function;
        failure_.argument = argument;
        return false;
    }
    // The token at `at` that cannot stand there: an operator (a "#" word whole), a
    // separator, or a run of characters up to the next operator, separator or blank.
    bool Unexpected(size_t at) { return Fail(SyntaxError::kUnexpected, at, TokenLength(at)); }
    size_t TokenLength(size_t at) const;
    bool BlankInToken(std::string_view token, size_t at, bool number);
    bool Unresolved(std::string_view token, size_t at, bool number);

    bool IsSeparator(char c) const { return c == ';' || c == settings_.argument; }
    bool EndsToken(char c) const { return IsOperatorChar(c) || IsSeparator(c); }

    bool Operand();
    bool AfterOperand();
    bool NumberToken(std::string_view token, size_t at);
    bool String();
    bool Function();
    bool Reference(std::string_view token, size_t at);
    bool ResolveReference(std::string_view token, CellRange& r) const;

    bool PushFragment(const Code& code, int registers, int last_op, size_t at);
    bool PushReference(const CellRange& r, size_t at);
    bool PushEntry(const StackEntry& e, size_t at);
    bool Commit(int first, const Code& code, int registers, int last_op);

    void EmitValue(Code& c, const Fragment& f) const;
    bool EmitRange(Code& c, const Fragment& f, Use use) const;
    bool EmitArgument(Code& c, const Fragment& f, Use use) const {
        if (use == Use::kValue) {
            EmitValue(c, f);
            return true;
        }
        return EmitRange(c, f, use);
    }
    Code Scratch() { return Code{scratch_, kArenaBytes}; }

    bool ReduceOperator();
    bool ReduceOperators();  // every operator above the nearest marker or function
    bool CompleteCall(const StackEntry& fn, size_t at);
    bool CompileIf(const StackEntry& fn, size_t at);
    bool CompileChoose(const StackEntry& fn, size_t at);
    bool CompileApp(const StackEntry& fn, int arguments, size_t at);

    int RegistersOfArguments(int first) const {
        int most = 1;
        for (int i = first; i < fragments_; ++i) most = std::max(most, fragment_[i].registers);
        return fragments_ - first > 1 ? most + 1 : most;
    }

    std::string_view text_;
    const sheet::International& settings_;
    int max_fragments_;
    size_t pos_ = 0;
    bool expect_operand_ = true;
    CompileStatus status_ = CompileStatus::kOk;
    CompileResult failure_;  // where and what, once status_ is not kOk

    uint8_t arena_[kArenaBytes];
    int arena_used_ = 0;
    uint8_t scratch_[kArenaBytes];
    Fragment fragment_[kMaxFragments];
    int fragments_ = 0;
    StackEntry stack_[kOperatorStackEntries];
    int entries_ = 0;
};

bool Parser::PushFragment(const Code& code, int registers, int last_op, size_t at) {
    if (code.overflow) return Fail(CompileStatus::kTooLong, at);
    if (fragments_ >= max_fragments_) return Fail(CompileStatus::kTooDeep, at);
    if (arena_used_ + code.length > kArenaBytes) return Fail(CompileStatus::kTooLong, at);
    Fragment& f = fragment_[fragments_++];
    f = Fragment{arena_used_, code.length, registers, last_op, false, {}};
    std::memcpy(arena_ + arena_used_, code.bytes, code.length);
    arena_used_ += code.length;
    return true;
}

bool Parser::PushReference(const CellRange& r, size_t at) {
    if (fragments_ >= max_fragments_) return Fail(CompileStatus::kTooDeep, at);
    fragment_[fragments_++] = Fragment{arena_used_, 0, 1, Number(Op::kRange), true, r};
    return true;
}

bool Parser::PushEntry(const StackEntry& e, size_t at) {
    if (entries_ >= kOperatorStackEntries) return Fail(CompileStatus::kTooDeep, at);
    stack_[entries_++] = e;
    return true;
}

// Replaces fragments first..top by the code built in the scratch buffer.
bool Parser::Commit(int first, const Code& code, int registers, int last_op) {
    const int start = fragment_[first].start;
    if (code.overflow || start + code.length > kArenaBytes)
        return Fail(CompileStatus::kTooLong, pos_);
    std::memcpy(arena_ + start, code.bytes, code.length);
    arena_used_ = start + code.length;
    fragments_ = first + 1;
    fragment_[first] = Fragment{start, code.length, registers, last_op, false, {}};
    return true;
}

}  // namespace

bool CellIsDatabaseRelative(int column, int row) {
    if (!DatabaseActive()) return false;
    const CellRange& in = g_database.input;
    const bool inside = column >= in.first_column && column <= in.last_column &&
                        row >= in.first_row && row <= in.last_row;
    return inside || row == in.first_row + 1;
}

bool RangeIsDatabaseRelative(const CellRange& r) {
    if (!DatabaseActive()) return false;
    const CellRange& in = g_database.input;
    auto inside = [&](int c, int row) {
        return c >= in.first_column && c <= in.last_column && row >= in.first_row &&
               row <= in.last_row;
    };
    const int first_data = in.first_row + 1;
    return (inside(r.first_column, r.first_row) && inside(r.last_column, r.last_row)) ||
           (r.first_row == first_data && r.last_row == first_data);
}

namespace {

void Parser::EmitValue(Code& c, const Fragment& f) const {
    if (!f.reference) {
        c.Copy(arena_ + f.start, f.length);
        return;
    }
    const int column = f.range.first_column;
    const int row = f.range.first_row;
    c.Operation(CellIsDatabaseRelative(column, row) ? Op::kDbCell : Op::kCell);
    c.Byte(static_cast<uint8_t>(column - 1));
    c.Word(static_cast<uint16_t>(row));
}

bool Parser::EmitRange(Code& c, const Fragment& f, Use use) const {
    if (f.reference) {
        const bool relative = RangeIsDatabaseRelative(f.range);
        Op op = Op::kRange;
        switch (use) {
            case Use::kRange: op = relative ? Op::kDbRange : Op::kRange; break;
            case Use::kDbInput: op = relative ? Op::kDbDbInput : Op::kDbInput; break;
            case Use::kCriteria: op = relative ? Op::kDbCriteria : Op::kCriteria; break;
            case Use::kAppRange: op = Op::kAppRange; break;
            case Use::kValue: break;
        }
        c.Operation(op);
        c.Byte(static_cast<uint8_t>(f.range.first_column - 1));
        c.Byte(static_cast<uint8_t>(f.range.last_column - 1));
        c.Word(static_cast<uint16_t>(f.range.first_row));
        c.Word(static_cast<uint16_t>(f.range.last_row));
        return true;
    }
    if (f.last_op != Number(Op::kFnAt) || f.length < 2) return false;
    // The text @@ computes names the range: its last operation becomes the range form.
    c.Copy(arena_ + f.start, f.length - 2);
    switch (use) {
        case Use::kRange: c.Operation(Op::kAtRange); break;
        case Use::kDbInput: c.Operation(Op::kAtDbInput); break;
        case Use::kCriteria: c.Operation(Op::kAtCriteria); break;
        case Use::kAppRange: c.Operation(Op::kAtAppRange); break;
        case Use::kValue: break;
    }
    return true;
}

// --- Reductions ---------------------------------------------------------------------------

bool Parser::ReduceOperator() {
    const StackEntry e = stack_[--entries_];
    Code c = Scratch();
    if (e.unary) {
        const Fragment& f = fragment_[fragments_ - 1];
        EmitValue(c, f);
        c.Operation(e.number);
        return Commit(fragments_ - 1, c, f.registers, e.number);
    }
    const Fragment& left = fragment_[fragments_ - 2];
    const Fragment& right = fragment_[fragments_ - 1];
    const Op op = static_cast<Op>(e.number);
    const bool mirror = right.registers > left.registers && op != Op::kConcat;
    if (mirror) {
        EmitValue(c, right);
        EmitValue(c, left);
    } else {
        EmitValue(c, left);
        EmitValue(c, right);
    }
    if (kOperationFlags[e.number] & kSpillBeforeOperation) c.Operation(Op::kSpill);
    const Op emitted = mirror ? Mirrored(op) : op;
    c.Operation(emitted);
    const int registers = std::max(left.registers, right.registers) + 1;
    return Commit(fragments_ - 2, c, registers, Number(emitted));
}

bool Parser::ReduceOperators() {
    while (entries_ > 0 && stack_[entries_ - 1].kind == Entry::kOperator)
        if (!ReduceOperator()) return false;
    return true;
}

// @IF(c, a, b): SPILL c IFJUMP j1 SPILL a JUMP j2 SPILL b. A false condition jumps to the
// third argument; an NA or ERR condition lands on the JUMP, 4 bytes short, and stays.
bool Parser::CompileIf(const StackEntry& fn, size_t at) {
    const int first = fn.first_fragment;
    const Fragment& cond = fragment_[first];
    const Fragment& then = fragment_[first + 1];
    const Fragment& other = fragment_[first + 2];
    Code c = Scratch();
    c.Operation(Op::kSpill);
    EmitValue(c, cond);
    c.Operation(Op::kJumpIfFalse);
    const int jump_if = c.length;
    c.Word(0);
    const int then_start = c.length;
    c.Operation(Op::kSpill);
    EmitValue(c, then);
    c.Operation(Op::kJump);
    const int jump = c.length;
    c.Word(0);
    const int other_start = c.length;
    c.Operation(Op::kSpill);
    EmitValue(c, other);
    c.Patch(jump_if, static_cast<uint16_t>(other_start - then_start));
    c.Patch(jump, static_cast<uint16_t>(c.length - other_start));
    if (c.overflow) return Fail(CompileStatus::kTooLong, at);
    return Commit(first, c, RegistersOfArguments(first), Number(Op::kJump));
}

// @CHOOSE(i, x1, ..., xn): i, then 48 with n, the alternatives' offsets from the first and
// their total length, then the alternatives, each but the last followed by a JUMP to the
// end of the last.
bool Parser::CompileChoose(const StackEntry& fn, size_t at) {
    const int first = fn.first_fragment;
    const int n = fragments_ - first - 1;
    if (n < 1) return Fail(SyntaxError::kArgumentCount, at, 1, Number(Op::kFnChoose));
    Code c = Scratch();
    EmitValue(c, fragment_[first]);
    c.Operation(Op::kFnChoose);
    c.Word(static_cast<uint16_t>(n));
    const int offsets = c.length;
    for (int k = 0; k <= n; ++k) c.Word(0);
    const int base = c.length;
    int jumps[kMaxFragments];
    for (int k = 0; k < n; ++k) {
        c.Patch(offsets + 2 * k, static_cast<uint16_t>(c.length - base));
        EmitValue(c, fragment_[first + 1 + k]);
        if (k + 1 < n) {
            c.Operation(Op::kJump);
            jumps[k] = c.length;
            c.Word(0);
        }
    }
    const int end = c.length;
    c.Patch(offsets + 2 * n, static_cast<uint16_t>(end - base));
    for (int k = 0; k + 1 < n; ++k) c.Patch(jumps[k], static_cast<uint16_t>(end - (jumps[k] + 2)));
    if (c.overflow) return Fail(CompileStatus::kTooLong, at);
    return Commit(first, c, RegistersOfArguments(first), Number(Op::kFnChoose));
}

// Application functions: references go as range values (448), the rest as values; then
// @APP with the argument count and the code.
bool Parser::CompileApp(const StackEntry& fn, int arguments, size_t at) {
    const int first = fn.first_fragment;
    const int counted = fn.app_code == Number(Op::kFnApp) ? arguments - 1 : arguments;
    if (counted > 255) return Fail(SyntaxError::kArgumentCount, at, 1, Number(Op::kFnApp));
    Code c = Scratch();
    for (int i = first; i < fragments_; ++i) {
        const Fragment& f = fragment_[i];
        const bool range = f.reference || f.last_op == Number(Op::kFnAt);
        EmitArgument(c, f, range ? Use::kAppRange : Use::kValue);
    }
    c.Operation(Op::kFnApp);
    c.Byte(static_cast<uint8_t>(counted));
    c.Byte(static_cast<uint8_t>(fn.app_code));
    return Commit(first, c, RegistersOfArguments(first), Number(Op::kFnApp));
}

bool Parser::CompleteCall(const StackEntry& fn, size_t at) {
    const int first = fn.first_fragment;
    const int arguments = fragments_ - first;
    const int number = fn.number;
    if (fn.app_code >= 0) return CompileApp(fn, arguments, at);

    const uint8_t count = kArgumentCount[number];
    if (count != kAnyArguments && (fn.separators != 0 || arguments != count))
        return Fail(SyntaxError::kArgumentCount, at, 1, number);
    if (number == Number(Op::kFnIf)) return CompileIf(fn, at);
    if (number == Number(Op::kFnChoose)) return CompileChoose(fn, at);

    const uint8_t flags = kOperationFlags[number];
    const int registers = RegistersOfArguments(first);
    Code c = Scratch();
    const OperationRow& row = kOperations[number];
    if (row.flags & kAggregate) {
        const auto what = static_cast<Accumulate>(row.detail);
        c.Operation(AggregateStart(what));
        for (int i = first; i < fragments_; ++i) {
            const Fragment& f = fragment_[i];
            if (f.reference || f.last_op == Number(Op::kFnAt)) {
                EmitRange(c, f, Use::kRange);
                c.Operation(AccumulateRangeOp(what));
            } else {
                EmitValue(c, f);
                c.Operation(AccumulateValueOp(what));
            }
        }
    } else if (row.flags & kReferenceArguments) {
        // The value arguments in order, then the references in order.
        for (int i = 0; i < arguments; ++i)
            if (!(row.flags & (kReference0 << i))) EmitValue(c, fragment_[first + i]);
        for (int i = 0, k = 0; i < arguments; ++i) {
            if (!(row.flags & (kReference0 << i))) continue;
            if (!EmitArgument(c, fragment_[first + i], ReferenceUse(row.flags, k++)))
                return Fail(SyntaxError::kNeedsReference, at, 1, number, i + 1);
        }
    } else {
        for (int i = first; i < fragments_; ++i) {
            if (flags & kSpillBeforeArguments) c.Operation(Op::kSpill);
            EmitValue(c, fragment_[i]);
        }
    }
    if (flags & kSpillBeforeOperation) c.Operation(Op::kSpill);
    c.Operation(number);
    return Commit(first, c, registers, number);
}

// --- Tokens -------------------------------------------------------------------------------

size_t Parser::TokenLength(size_t at) const {
    if (at >= text_.size()) return 0;
    const char c = text_[at];
    if (c == '#') {
        const size_t close = text_.find('#', at + 1);
        return close == std::string_view::npos ? 1 : close + 1 - at;
    }
    if (EndsToken(c)) return 1;
    size_t end = at;
    while (end < text_.size() && !EndsToken(text_[end]) && text_[end] != ' ') ++end;
    return std::max<size_t>(end - at, 1);
}

// A token that does not read as a number or a reference. A leading "$" aside, text written
// like an address or a range is a bad reference, other text an undefined name; a number
// run into other characters ("2x") is wrong where the number ends.
bool Parser::Unresolved(std::string_view token, size_t at, bool number) {
    if (number && token.find("..") == std::string_view::npos) {
        if (TextToNumber(token, settings_).out_of_range)
            return Fail(SyntaxError::kNumberOutOfRange, at, token.size());
        // The longest beginning that reads as a number; a character after it that could
        // still belong to a number makes the whole token a bad number ("1,2", "1.2.3").
        size_t n = token.size() - 1;
        while (n > 0 && !TextToNumber(token.substr(0, n), settings_).IsNumber()) --n;
        const char c = token[n];
        const bool number_character =
            std::isdigit(static_cast<unsigned char>(c)) || std::strchr("EeDd%/+-", c) ||
            c == settings_.thousands || c == settings_.decimal ||
            settings_.Currency().find(c) != std::string_view::npos;
        if (n == 0 || number_character) return Fail(SyntaxError::kBadNumber, at, token.size());
        return Unexpected(at + n);
    }
    std::string_view bare = token;
    if (!bare.empty() && bare.front() == '$') bare.remove_prefix(1);
    // One or two letters and digits, "$" marks or "." anywhere: meant as an address.
    size_t letters = 0;
    while (letters < bare.size() && std::isalpha(static_cast<unsigned char>(bare[letters])))
        ++letters;
    const bool digits_follow =
        letters > 0 && letters <= 2 && letters < bare.size() &&
        bare.find_first_not_of("0123456789", letters) == std::string_view::npos;
    const bool address_like = digits_follow || bare.find_first_of(".$") != std::string_view::npos;
    return Fail(address_like ? SyntaxError::kBadReference : SyntaxError::kUndefinedName, at,
                token.size());
}

// A blank touches the token and so makes it invalid; when the blanks only separate it from
// a second operand ("1 2"), the second is what cannot stand there.
bool Parser::BlankInToken(std::string_view token, size_t at, bool number) {
    const size_t blank = token.find(' ');
    size_t next = blank;
    while (next < token.size() && token[next] == ' ') ++next;
    if (blank == 0 || next >= token.size()) return Fail(SyntaxError::kBlank, at, token.size());
    const std::string_view head = token.substr(0, blank);
    if (!(number ? NumberToken(head, at) : Reference(head, at))) return false;
    return Unexpected(at + next);
}

bool Parser::NumberToken(std::string_view token, size_t at) {
    const NumberValue v = TextToNumber(token, settings_);
    if (!v.IsNumber()) {
        CellRange r{};
        if (ResolveReference(token, r)) return PushReference(r, at);
        return Unresolved(token, at, true);
    }
    Code c = Scratch();
    switch (v.type) {
        case sheet::ValueType::kInt16:
            c.Operation(Op::kInt);
            c.Word(static_cast<uint16_t>(v.int16));
            return PushFragment(c, 1, Number(Op::kInt), at);
        case sheet::ValueType::kInt32: {
            c.Operation(Op::kLong);
            const uint32_t u = static_cast<uint32_t>(v.int32);
            c.Word(static_cast<uint16_t>(u));
            c.Word(static_cast<uint16_t>(u >> 16));
            return PushFragment(c, 1, Number(Op::kLong), at);
        }
        default: {
            c.Operation(Op::kReal);
            uint8_t bytes[8];
            std::memcpy(bytes, &v.real, 8);
            c.Copy(bytes, 8);
            return PushFragment(c, 1, Number(Op::kReal), at);
        }
    }
}

// An address, a range or a range name; a leading "$" on the whole text is dropped first.
bool Parser::ResolveReference(std::string_view token, CellRange& r) const {
    if (!token.empty() && token.front() == '$') token.remove_prefix(1);
    if (sheet::ParseRange(token, r)) return true;
    const int row = sheet::FindTypedName(token);
    return row > 0 && sheet::NameRange(row, r);
}

bool Parser::Reference(std::string_view token, size_t at) {
    CellRange r{};
    if (!ResolveReference(token, r)) return Unresolved(token, at, false);
    return PushReference(r, at);
}

// Text between double quotes; two double quotes stand for one.
bool Parser::String() {
    const size_t at = pos_;
    std::string s;
    size_t i = pos_ + 1;
    for (;;) {
        if (i >= text_.size()) return Fail(SyntaxError::kUnclosedString, at, text_.size() - at);
        if (text_[i] == '"') {
            if (i + 1 < text_.size() && text_[i + 1] == '"') {
                s += '"';
                i += 2;
                continue;
            }
            break;
        }
        s += text_[i++];
    }
    pos_ = i + 1;
    if (s.size() > kArenaBytes) return Fail(CompileStatus::kTooLong, at);
    Code c = Scratch();
    c.Operation(Op::kStr);
    c.Word(static_cast<uint16_t>(s.size()));
    c.Copy(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()));
    return PushFragment(c, 1, Number(Op::kStr), at);
}

bool Parser::Function() {
    const size_t at = pos_;
    size_t end = pos_ + 1;
    while (end < text_.size() && !EndsToken(text_[end])) ++end;
    const std::string_view name = text_.substr(pos_, end - pos_);
    if (name.find(' ') != std::string_view::npos) return Fail(SyntaxError::kBlank, at, name.size());
    pos_ = end;
    const bool call = pos_ < text_.size() && text_[pos_] == '(';

    StackEntry e{Entry::kFunction, kConcatenation, false, 0, 0, fragments_, -1};
    const int number = FindFunction(name);
    if (number >= 0) {
        e.number = number;
        const uint8_t count = kArgumentCount[number];
        if (number == Number(Op::kFnApp)) e.app_code = number;
        if (count == 0) {
            // Written without parentheses; "(" after it is an error further on.
            Code c = Scratch();
            c.Operation(number);
            if (!PushFragment(c, 1, number, at)) return false;
            expect_operand_ = false;
            return true;
        }
        if (!call) return Fail(SyntaxError::kArgumentCount, at, name.size(), number);
        e.separators = count == kAnyArguments ? kAnySeparators : count - 1;
    } else {
        const int entry = FindAppFunction(name);
        if (entry < 0) return Fail(SyntaxError::kUnknownFunction, at, name.size());
        e.number = Number(Op::kFnApp);
        e.app_code = entry + kAppFunctionCodeBase;
        if (!call) {
            Code c = Scratch();
            c.Operation(Op::kFnApp);
            c.Byte(0);
            c.Byte(static_cast<uint8_t>(e.app_code));
            if (!PushFragment(c, 1, Number(Op::kFnApp), at)) return false;
            expect_operand_ = false;
            return true;
        }
        e.separators = kAnySeparators;
    }
    ++pos_;  // the "("
    return PushEntry(e, at);
}

bool Parser::Operand() {
    const size_t at = pos_;
    if (pos_ >= text_.size()) return Fail(SyntaxError::kUnexpectedEnd, at);
    const char ch = text_[pos_];
    if (ch == '"') {
        if (!String()) return false;
        expect_operand_ = false;
        return true;
    }
    if (ch == '(') {
        ++pos_;
        return PushEntry({Entry::kMarker, kLogical, false, Number(Op::kParen), 0, 0, -1}, at);
    }
    if (ch == '-') {
        ++pos_;
        return PushEntry({Entry::kOperator, kUnary, true, Number(Op::kNeg), 0, 0, -1}, at);
    }
    if (ch == '+') {
        ++pos_;
        return true;
    }
    if (ch == '#') {
        if (!MatchesIgnoringCase(text_, pos_, "#NOT#")) return Unexpected(at);
        pos_ += 5;
        return PushEntry({Entry::kOperator, kNegation, true, Number(Op::kNot), 0, 0, -1}, at);
    }
    if (ch == '@') return Function();
    if (EndsToken(ch)) return Unexpected(at);

    // A number or reference token runs to the next operator character or separator; a
    // sign right after the exponent letter of a number belongs to it.
    const bool number = (ch >= '0' && ch <= '9') || ch == '.';
    size_t end = pos_;
    while (end < text_.size()) {
        const char c = text_[end];
        if (number && (c == '+' || c == '-') && end > pos_) {
            const char e = Upper(text_[end - 1]);
            if (e == 'E' || e == 'D') {
                ++end;
                continue;
            }
        }
        if (EndsToken(c)) break;
        ++end;
    }
    const std::string_view token = text_.substr(pos_, end - pos_);
    if (token.find(' ') != std::string_view::npos) return BlankInToken(token, at, number);
    pos_ = end;
    if (!(number ? NumberToken(token, at) : Reference(token, at))) return false;
    expect_operand_ = false;
    return true;
}

// Where an operand ends: an operator, ")", a separator or the end must follow. Blanks
// before a second operand leave the second at fault ("(1) 2"); other blanks are.
bool Parser::AfterOperand() {
    const size_t at = pos_;
    const char ch = text_[pos_];
    if (ch == ' ') {
        size_t next = pos_;
        while (next < text_.size() && text_[next] == ' ') ++next;
        const bool operand_follows =
            next < text_.size() && (text_[next] == '(' || !EndsToken(text_[next]));
        if (operand_follows) return Unexpected(next);
        return Fail(SyntaxError::kBlank, at, next - at);
    }
    if (ch == ')') {
        if (!ReduceOperators()) return false;
        if (entries_ == 0) return Unexpected(at);
        const StackEntry e = stack_[--entries_];
        ++pos_;
        if (e.kind == Entry::kFunction && !CompleteCall(e, at)) return false;
        return true;
    }
    if (IsSeparator(ch)) {
        if (!ReduceOperators()) return false;
        if (entries_ == 0 || stack_[entries_ - 1].kind != Entry::kFunction) return Unexpected(at);
        StackEntry& fn = stack_[entries_ - 1];
        if (fn.separators == 0) return Fail(SyntaxError::kArgumentCount, at, 1, fn.number);
        --fn.separators;
        ++pos_;
        expect_operand_ = true;
        return true;
    }
    for (const BinaryOperator& o : kBinaryOperators) {
        if (!MatchesIgnoringCase(text_, pos_, TextOf(o.op))) continue;
        while (entries_ > 0 && stack_[entries_ - 1].kind == Entry::kOperator &&
               stack_[entries_ - 1].level >= o.level)
            if (!ReduceOperator()) return false;
        pos_ += TextOf(o.op).size();
        expect_operand_ = true;
        return PushEntry({Entry::kOperator, o.level, false, Number(o.op), 0, 0, -1}, at);
    }
    return Unexpected(at);
}

CompileResult Parser::Run() {
    if (!text_.empty()) {
        while (status_ == CompileStatus::kOk) {
            if (expect_operand_) {
                if (!Operand()) break;
            } else {
                if (pos_ >= text_.size()) break;
                if (!AfterOperand()) break;
            }
        }
        if (status_ == CompileStatus::kOk) {
            ReduceOperators();
            if (status_ == CompileStatus::kOk && entries_ != 0)
                Fail(SyntaxError::kMissingParenthesis, text_.size());
            else if (status_ == CompileStatus::kOk && fragments_ != 1)
                Fail(SyntaxError::kUnexpectedEnd, text_.size());
        }
        if (status_ != CompileStatus::kOk) {
            failure_.status = status_;
            return failure_;
        }
    }
    // The one operand left, or INT 0 for an empty text, then END.
    Code result = Scratch();
    if (text_.empty()) {
        result.Operation(Op::kInt);
        result.Word(0);
    } else {
        EmitValue(result, fragment_[0]);
    }
    result.Operation(Op::kEnd);
    const int size = static_cast<int>(text_.size());
    if (result.overflow || g_compile.fill < 0 ||
        g_compile.fill + result.length > kCompileBufferBytes)
        return CompileResult{CompileStatus::kTooLong, 0, size};
    g_compile.start = g_compile.fill;
    std::memcpy(g_compile.bytes + g_compile.fill, result.bytes, result.length);
    g_compile.fill += result.length;
    return CompileResult{CompileStatus::kOk, result.length, size};
}

CompileResult Finish(CompileResult r) {
    g_parser.failed = !r.Ok();
    return r;
}

}  // namespace

CompileResult Compile() {
    CheckStackLevel();
    if (!sheet::TopIs(sheet::ValueType::kString))
        return Finish(CompileResult{CompileStatus::kNoText, 0, 0});
    CompileResult r;
    {
        Parser parser(sheet::TopText(), sheet::kTopLevel - sheet::StackDepth());
        r = parser.Run();
    }
    sheet::Pop();
    return Finish(r);
}

CompileResult CompileText(std::string_view text) {
    Parser parser(text, sheet::kTopLevel - sheet::StackDepth() - 1);
    return Finish(parser.Run());
}

const char* CompileStatusText(CompileStatus status) {
    switch (status) {
        case CompileStatus::kOk: return "compiled";
        case CompileStatus::kSyntax: return "not a valid expression";
        case CompileStatus::kTooLong: return "the code does not fit the compile buffer";
        case CompileStatus::kTooDeep: return "nested too deeply";
        case CompileStatus::kNoText: return "no text to compile";
    }
    return "";
}

namespace {

std::string Quoted(std::string_view program_text) {
    return "\"" + pc::Cp437TextToUtf8(program_text) + "\"";
}

std::string ArgumentsTaken(int function) {
    if (function == Number(Op::kFnChoose)) return "at least 2 arguments";
    if (function == Number(Op::kFnApp)) return "at most 255 arguments";
    const uint8_t count = function >= 0 && function < 256 ? kArgumentCount[function] : kNotFunction;
    if (count == kAnyArguments) return "at least 1 argument";
    if (count == 1) return "1 argument";
    return std::to_string(count) + " arguments";
}

std::string FunctionName(int function) {
    return function >= 0 && function < kOperationCount && kOperations[function].name
               ? kOperations[function].name
               : "the function";
}

}  // namespace

std::string CompileErrorText(const CompileResult& r, std::string_view text) {
    if (r.status != CompileStatus::kSyntax) return CompileStatusText(r.status);
    const size_t at = std::min<size_t>(static_cast<size_t>(std::max(r.accepted, 0)), text.size());
    const std::string token = Quoted(text.substr(at, static_cast<size_t>(std::max(r.extent, 0))));
    switch (r.error) {
        case SyntaxError::kNone: break;
        case SyntaxError::kUnexpected: return "unexpected " + token;
        case SyntaxError::kUnexpectedEnd: return "the formula ends where an operand must follow";
        case SyntaxError::kMissingParenthesis: return "\")\" missing: the formula ends inside parentheses";
        case SyntaxError::kBlank: return "a blank outside a string: " + token;
        case SyntaxError::kUnknownFunction: return "unknown @function " + token;
        case SyntaxError::kUndefinedName: return "undefined range name " + token;
        case SyntaxError::kBadReference: return "not a valid cell address or range: " + token;
        case SyntaxError::kNumberOutOfRange: return "number out of range: " + token;
        case SyntaxError::kBadNumber: return "not a valid number: " + token;
        case SyntaxError::kUnclosedString: return "unclosed string: no closing double quote";
        case SyntaxError::kArgumentCount:
            return FunctionName(r.function) + " takes " + ArgumentsTaken(r.function);
        case SyntaxError::kNeedsReference:
            return "argument " + std::to_string(r.argument) + " of " + FunctionName(r.function) +
                   " must be a cell or range reference";
        case SyntaxError::kNotInCodePage: {
            std::string shown;
            pc::AppendUtf8(shown, r.character);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(r.character));
            return "the character \"" + shown + "\" (" + code + ") is not in the PC character set";
        }
        case SyntaxError::kNotUtf8: return "the text is not UTF-8";
    }
    return CompileStatusText(r.status);
}

std::optional<std::string> ProgramText(std::string_view utf8, CompileResult& failure) {
    std::string out;
    out.reserve(utf8.size());
    int characters = 0;
    while (!utf8.empty()) {
        const pc::Utf8Step step = pc::DecodeUtf8(utf8);
        std::optional<uint8_t> byte;
        if (step.status == pc::Utf8Status::Ok)
            byte = step.code_point >= 0x20 && step.code_point < 0x7F
                       ? std::optional<uint8_t>(static_cast<uint8_t>(step.code_point))
                       : pc::UnicodeToCp437(step.code_point);
        if (!byte || *byte == 0) {
            failure = CompileResult{};
            failure.status = CompileStatus::kSyntax;
            failure.accepted = characters;
            failure.extent = 1;
            const bool decoded = step.status == pc::Utf8Status::Ok;
            failure.error = decoded ? SyntaxError::kNotInCodePage : SyntaxError::kNotUtf8;
            failure.character = decoded ? step.code_point : 0;
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
        utf8.remove_prefix(static_cast<size_t>(step.length));
        ++characters;
    }
    return out;
}

void ResetParser() {
    std::memset(g_compile.bytes, 0, sizeof g_compile.bytes);
    g_compile.fill = 0;
    g_compile.start = 0;
    g_parser = ParserFlags{};
    g_database = DatabaseRanges{};
}

}  // namespace calc
