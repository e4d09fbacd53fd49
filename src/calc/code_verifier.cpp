#include "calc/code_verifier.h"

#include <array>
#include <vector>

#include "calc/functions_table.h"
#include "calc/opcodes.h"

namespace calc {
namespace {

// Where control goes after an operation.
enum class Transfer : uint8_t {
    kUnknown,      // no known stack effect in formula code: refused
    kNext,         // the next operation
    kEnd,          // END: the formula's end
    kJump,         // 452: forward by the operand, from the operand's end
    kJumpBack,     // 453: backward by the operand, from the operand's end
    kJumpIfFalse,  // 472: the next operation, the target, or 4 bytes short of the target
    kChoose,       // @CHOOSE: one of the alternatives, or the end of them all
};

// Counts of values taken that the row cannot give as a number.
constexpr uint8_t kFunctionArguments = 0xFF;  // the function's stack arguments (StackArguments)
constexpr uint8_t kAppArguments = 0xFE;       // @APP: the count in its operand, +1 for "@APP"

struct StackEffect {
    uint8_t takes = 0;   // values the operation removes (it needs that many)
    uint8_t leaves = 0;  // values it puts back
    Transfer transfer = Transfer::kUnknown;
};

struct EffectRow {
    uint16_t first, last;  // operation numbers; the unused numbers between them stay unknown
    uint8_t takes, leaves;
    Transfer transfer;
};

constexpr Transfer kNext = Transfer::kNext;

// What each operation of formula code does to the value stack. Not listed, so refused:
// 3 EOF, 257-259, 261-264, 267, 311, 313, 314, 487-503 (only the loader and the linker
// place them), 4 (lives on the parser's operator stack only) and 473-476 (criteria code,
// which the database functions compile when they run; it is never stored).
constexpr EffectRow kStackEffects[] = {
    {0, 0, 0, 1, kNext},                          // REAL#: its constant
    {1, 1, 0, 1, kNext},                          // CELL: the cell's value
    {2, 2, 0, 0, kNext},                          // RANGE: sets the range operand
    {5, 7, 0, 1, kNext},                          // INT, STR, LONG: the constant
    {8, 8, 1, 1, kNext},                          // unary minus
    {9, 21, 2, 1, kNext},                         // + - * / ^, comparisons, #AND# #OR#
    {22, 23, 1, 1, kNext},                        // #NOT#, unary plus
    {24, 24, 2, 1, kNext},                        // &
    {31, 47, kFunctionArguments, 1, kNext},       // @functions: their arguments, one result
    {48, 48, 1, 0, Transfer::kChoose},            // @CHOOSE: the index; an alternative follows
    {49, 113, kFunctionArguments, 1, kNext},      // @functions (aggregates: the accumulator)
    {114, 114, kAppArguments, 1, kNext},          // @APP: the values its operand counts
    {115, 121, kFunctionArguments, 1, kNext},     // @@ ... @DDB
    {256, 256, 0, 1, kNext},                      // LCELL: the cell as a logical value
    {260, 260, 0, 1, kNext},                      // CELL.DB: a database-relative cell
    {265, 265, 0, 1, kNext},                      // NCELL: the cell as a number
    {266, 266, 2, 1, kNext},                      // reversed -
    {268, 269, 2, 1, kNext},                      // reversed / ^
    {270, 282, 1, 1, kNext},                      // + - * & #AND# #OR# with a constant
    {283, 283, 0, 1, kNext},                      // unary minus of a cell
    {284, 296, 1, 1, kNext},                      // binary operators with a cell
    {297, 297, 0, 1, kNext},                      // #NOT# of a cell
    {298, 298, 2, 1, kNext},                      // @ATAN2 with its arguments exchanged
    {299, 299, 1, 1, kNext},                      // & a cell
    {302, 302, 0, 1, kNext},                      // BADREF: ERR
    {303, 303, 2, 1, kNext},                      // @MOD exchanged
    {304, 306, 1, 0, kNext},                      // @@'s text as range, input or criteria
    {307, 307, 1, 1, kNext},                      // reversed - with a cell
    {308, 308, 1, 1, kNext},                      // @@'s text as a range value
    {309, 310, 1, 1, kNext},                      // reversed / ^ with a cell
    {315, 318, 1, 1, kNext},                      // reversed operators with an int
    {319, 319, 2, 1, kNext},                      // @ROUND exchanged
    {320, 327, 1, 1, kNext},                      // reversed operators with a long, a double
    {329, 367, 1, 1, kNext},                      // / ^ and comparisons with a constant
    {429, 432, 1, 1, kNext},                      // reversed operators, database-relative cell
    {433, 433, 0, 1, kNext},                      // unary minus of a database-relative cell
    {434, 446, 1, 1, kNext},                      // binary operators, database-relative cell
    {447, 447, 0, 1, kNext},                      // #NOT# of a database-relative cell
    {448, 448, 0, 1, kNext},                      // APPRANGE: a range value
    {449, 449, 1, 1, kNext},                      // & a database-relative cell
    {450, 451, 0, 0, kNext},                      // DBINPUT, CRITERIA: set the ranges
    {452, 452, 0, 0, Transfer::kJump},            // JUMP
    {453, 453, 0, 0, Transfer::kJumpBack},        // JUMPBACK
    {454, 456, 0, 1, kNext},                      // aggregate start: the accumulator
    {457, 466, 1, 1, kNext},                      // a cell or the range into the accumulator
    {467, 471, 2, 1, kNext},                      // the top value into the accumulator below
    {472, 472, 1, 0, Transfer::kJumpIfFalse},     // IFJUMP: the condition
    {477, 479, 0, 0, kNext},                      // database-relative range operands
    {504, 504, 1, 1, kNext},                      // NORMALIZE
    {505, 505, 1, 0, kNext},                      // STORE: the top value into a cell
    {506, 506, 0, 0, kNext},                      // SPILL
    {507, 507, 1, 1, kNext},                      // TOLOGICAL
    {508, 508, 0, 0, Transfer::kEnd},             // END: the formula ends here
    {509, 511, 1, 1, kNext},                      // TOLONG, TOREAL, TOINT
};

constexpr std::array<StackEffect, kOperationCount> MakeEffects() {
    std::array<StackEffect, kOperationCount> t{};
    for (const EffectRow& r : kStackEffects)
        for (int n = r.first; n <= r.last; ++n)
            if (Exists(n)) t[n] = {r.takes, r.leaves, r.transfer};
    return t;
}
constexpr std::array<StackEffect, kOperationCount> kEffects = MakeEffects();

static_assert(kEffects[Number(Op::kAdd)].takes == 2 && kEffects[Number(Op::kAdd)].leaves == 1);
static_assert(kEffects[Number(Op::kParen)].transfer == Transfer::kUnknown);
static_assert(kEffects[Number(Op::kCellDirect)].transfer == Transfer::kUnknown);
static_assert(kEffects[Number(Op::kAndThen)].transfer == Transfer::kUnknown);
static_assert(kEffects[280].transfer == Transfer::kUnknown);  // unused inside a row

// Depth marks of code offsets that hold no count yet.
constexpr int kNotAnOperation = -2;  // inside an operation: no path may land here
constexpr int kNotReached = -1;      // an operation (or the end) no path has reached yet

}  // namespace

CodeVerdict VerifyFormulaCode(std::span<const uint8_t> code) {
    const int size = static_cast<int>(code.size());
    const uint8_t* p = code.data();

    // The operations, as the loader, the scan and the linker step through them; every one
    // must have a known effect, reached or not (the scan still reads it).
    std::vector<int> depth(static_cast<size_t>(size) + 1, kNotAnOperation);
    for (int at = 0; at < size;) {
        if (size - at < 2) return {CodeCheck::kMalformed, at};
        const int n = ReadWord(p + at);
        if (n >= kOperationCount || kEffects[n].transfer == Transfer::kUnknown)
            return {CodeCheck::kUnknownOperation, at};
        const int bytes = OperandBytes(n, p + at + 2, size - at - 2);
        if (bytes < 0) return {CodeCheck::kMalformed, at};
        depth[at] = kNotReached;
        at += 2 + bytes;
    }
    depth[size] = kNotReached;  // the end: where the next formula (or the link) begins

    // Every path from the start, each operation visited once with the values its paths
    // hold when they reach it.
    std::vector<int> work;
    auto reach = [&](int to, int values) {
        if (to < 0 || to > size || depth[to] == kNotAnOperation) return CodeCheck::kBadTarget;
        if (depth[to] == kNotReached) {
            depth[to] = values;
            if (to < size) work.push_back(to);
            return CodeCheck::kOk;
        }
        return depth[to] == values ? CodeCheck::kOk : CodeCheck::kDepthsDisagree;
    };
    (void)reach(0, 0);
    while (!work.empty()) {
        const int at = work.back();
        work.pop_back();
        const int values = depth[at];
        const int n = ReadWord(p + at);
        const uint8_t* operand = p + at + 2;
        const int next = at + 2 + OperandBytes(n, operand, size - at - 2);
        const StackEffect e = kEffects[n];
        int takes = e.takes;
        if (takes == kFunctionArguments)
            takes = StackArguments(n);
        else if (takes == kAppArguments)
            takes = operand[0] + (operand[1] == Number(Op::kFnApp) ? 1 : 0);
        if (values < takes) return {CodeCheck::kUnderflow, at};
        const int after = values - takes + e.leaves;

        CodeCheck c = CodeCheck::kOk;
        switch (e.transfer) {
            case Transfer::kUnknown:
                return {CodeCheck::kUnknownOperation, at};
            case Transfer::kNext:
                c = reach(next, after);
                break;
            case Transfer::kEnd:
                c = reach(size, after);
                break;
            case Transfer::kJump:
                c = reach(next + ReadWord(operand), after);
                break;
            case Transfer::kJumpBack:
                c = reach(next - ReadWord(operand), after);
                break;
            case Transfer::kJumpIfFalse: {
                // NA or ERR keeps the condition and lands 4 bytes short of the target, on
                // the jump that ends the branch taken when true: ahead of this operation.
                const int target = next + ReadWord(operand);
                if (target - 4 < next) return {CodeCheck::kBadTarget, at};
                c = reach(target, after);
                if (c == CodeCheck::kOk) c = reach(target - 4, values);
                if (c == CodeCheck::kOk) c = reach(next, after);
                break;
            }
            case Transfer::kChoose: {
                // The alternatives follow the operand; an index out of range leaves ERR in
                // its place and goes to the end of them all.
                const int alternatives = ReadWord(operand);
                for (int k = 0; k < alternatives && c == CodeCheck::kOk; ++k)
                    c = reach(next + ReadWord(operand + 2 + 2 * k), after);
                if (c == CodeCheck::kOk)
                    c = reach(next + ReadWord(operand + 2 + 2 * alternatives), values);
                break;
            }
        }
        if (c != CodeCheck::kOk) return {c, at};
    }
    return {CodeCheck::kOk, 0, depth[size] >= 0 ? depth[size] : -1};
}

}  // namespace calc
