// Checking a stored formula's code before it joins the recalculation chain.
//
// Stored code comes from application files. The evaluator trusts the code it runs: an
// operator takes its operands from the value stack without asking how many values the
// formula has pushed, and a jump goes wherever its operand says. So loading walks every
// path a formula's code can take, counting the values it holds on the stack above the
// level where the formula began, and refuses the formula when
//   - a jump (452, 453), a conditional jump (472, and the place 4 bytes short of its target
//     where its NA/ERR short-cut lands), an @CHOOSE alternative or @CHOOSE's end does not
//     land exactly on an operation of the formula or just past its last one;
//   - an operation would take more values than its path holds;
//   - two paths meet holding different numbers of values (every way out of the formula,
//     END included, meets at its end);
//   - an operation's stack effect is not known for formula code (kStackEffects).
// A formula may end holding no value or several: its cell gets ERR then, nothing breaks.
// A backward jump is accepted when its path meets the target holding what the target
// holds and the loop it closes has a way out: an END, a conditional jump, an @CHOOSE or a
// jump leaving the loop between the target and the jump. Whether a loop with a way out
// ever takes it is not decided (the evaluator's break hook stops one that does not).
#pragma once

#include <cstdint>
#include <span>

namespace calc {

enum class [[nodiscard]] CodeCheck : uint8_t {
    kOk,
    kMalformed,         // an operand runs past the code
    kUnknownOperation,  // not an operation of formula code, or its stack effect is not known
    kBadTarget,         // a jump or @CHOOSE target off the formula's operations
    kUnderflow,         // an operation takes more values than its path holds
    kDepthsDisagree,    // two paths meet holding different numbers of values
    kEndlessLoop,       // a backward jump closes a loop with no way out
};

struct CodeVerdict {
    CodeCheck check = CodeCheck::kOk;
    int offset = 0;   // the operation found wrong (bytes into the code)
    int values = -1;  // kOk: the values the formula ends with; -1 when no path ends
};

// Checks a formula's code in stored form (operation numbers): the operations that follow
// the formula start's operand. A single-reference formula has no operations to check.
CodeVerdict VerifyFormulaCode(std::span<const uint8_t> code);

}  // namespace calc
