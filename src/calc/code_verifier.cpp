#include "calc/code_verifier.h"

#include <array>
#include <vector>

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

struct StackEffect {
    uint8_t takes = 0;   // values the operation removes (it needs that many)
    uint8_t leaves = 0;  // values it puts back
    Transfer transfer = Transfer::kUnknown;
};

// Where control goes after an operation that may stand in a formula's code.
constexpr Transfer TransferOf(Op op) {
    switch (op) {
        case Op::kEnd: return Transfer::kEnd;
        case Op::kJump: return Transfer::kJump;
        case Op::kJumpBack: return Transfer::kJumpBack;
        case Op::kJumpIfFalse: return Transfer::kJumpIfFalse;
        case Op::kFnChoose: return Transfer::kChoose;
        default: return Transfer::kNext;
    }
}

// What each operation does to the value stack, from the operation table. Unknown, so
// refused: the operations the loader and the linker place (formula starts, EOF, CHAINEND,
// the direct forms), ")" (the parser's operator stack only) and criteria code (which the
// database functions compile when they run; it is never stored).
constexpr std::array<StackEffect, kOperationCount> MakeEffects() {
    std::array<StackEffect, kOperationCount> t{};
    for (int n = 0; n < kOperationCount; ++n) {
        const OperationRow& r = kOperations[n];
        if (!Exists(n) || (r.flags & (kChainOnly | kNotFormula))) continue;
        t[n] = {r.takes, r.leaves, TransferOf(r.op)};
    }
    return t;
}
constexpr std::array<StackEffect, kOperationCount> kEffects = MakeEffects();

static_assert(kEffects[Number(Op::kAdd)].takes == 2 && kEffects[Number(Op::kAdd)].leaves == 1);
static_assert(kEffects[Number(Op::kParen)].transfer == Transfer::kUnknown);
static_assert(kEffects[Number(Op::kCellDirect)].transfer == Transfer::kUnknown);
static_assert(kEffects[Number(Op::kAndThen)].transfer == Transfer::kUnknown);
static_assert(kEffects[280].transfer == Transfer::kUnknown);  // an unused number

// Depth marks of code offsets that hold no count yet.
constexpr int kNotAnOperation = -2;  // inside an operation: no path may land here
constexpr int kNotReached = -1;      // an operation (or the end) no path has reached yet

// Marks the operations, as the loader, the scan and the linker step through them, as not
// reached yet; every one must have a known effect, reached or not (the scan still reads
// it). The end is where the next formula (or the link) begins.
CodeVerdict MarkOperations(std::span<const uint8_t> code, std::vector<int>& depth) {
    const int size = static_cast<int>(code.size());
    const uint8_t* p = code.data();
    depth.assign(static_cast<size_t>(size) + 1, kNotAnOperation);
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
    depth[size] = kNotReached;
    return {};
}

// True when the loop from `target` to the backward jump ending at `jump_end` can be left:
// some operation in it ends the formula, branches, or jumps outside the loop. Both ends are
// operations (checked by the caller), so the walk steps from one operation to the next.
bool LoopHasWayOut(const uint8_t* p, int target, int jump_end) {
    for (int at = target; at < jump_end;) {
        const int n = ReadWord(p + at);
        const uint8_t* operand = p + at + 2;
        const int next = at + 2 + OperandBytes(n, operand, jump_end - at - 2);
        switch (kEffects[n].transfer) {
            case Transfer::kEnd:
            case Transfer::kJumpIfFalse:
            case Transfer::kChoose:
                return true;
            case Transfer::kJump:
                if (next + ReadWord(operand) >= jump_end) return true;
                break;
            case Transfer::kJumpBack:
                if (next - ReadWord(operand) < target) return true;
                break;
            case Transfer::kUnknown:
            case Transfer::kNext:
                break;
        }
        at = next;
    }
    return false;
}

}  // namespace

CodeVerdict VerifyFormulaCode(std::span<const uint8_t> code) {
    const int size = static_cast<int>(code.size());
    const uint8_t* p = code.data();
    std::vector<int> depth;
    if (const CodeVerdict marked = MarkOperations(code, depth); marked.check != CodeCheck::kOk)
        return marked;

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
        if (takes == kOperandArguments)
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
            case Transfer::kJumpBack: {
                const int target = next - ReadWord(operand);
                c = reach(target, after);
                if (c == CodeCheck::kOk && !LoopHasWayOut(p, target, next))
                    c = CodeCheck::kEndlessLoop;
                break;
            }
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
