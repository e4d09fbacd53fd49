// Where the run goes next: code page links, the jumps of @IF and @CHOOSE, and the
// backward jump, which may loop and so asks the break hook now and then.
#include "calc/evaluator_run.h"
#include "calc/recalc.h"

namespace calc {

BreakHook g_break_hook;

using sheet::CellFlags;
using sheet::CellPosition;
using sheet::ValueType;

namespace exec {

// EOF: the chain goes on at offset 0 of the page its operand names.
Flow NextPage(Exec& run, const uint8_t* operand, uint16_t) {
    const int next = ReadWord(operand);
    LeavePage(run.page);
    if (!EnterPage(run.page, next)) return Flow::kEndRun;
    run.pc = run.page.base;
    return Flow::kMoved;
}

Flow Jump(Exec& run, const uint8_t* operand, uint16_t) {
    const uint8_t* target = operand + 2 + ReadWord(operand);
    if (!ValidTarget(run.page, target)) return Flow::kAbandon;
    run.pc = target;
    return Flow::kMoved;
}

// A backward jump may loop for ever; a pending Ctrl+Break the user may give abandons the
// formula (the break stays pending, so every other loop of the pass stops too).
Flow JumpBack(Exec& run, const uint8_t* operand, uint16_t) {
    const uint8_t* target = operand + 2 - ReadWord(operand);
    if (!ValidTarget(run.page, target)) return Flow::kAbandon;
    if (++run.backward_jumps % kBreakPollInterval == 0 && g_break_hook.pending &&
        g_break_hook.pending())
        return Flow::kAbandon;
    run.pc = target;
    return Flow::kMoved;
}

// 472: the top value as a condition. 0 jumps; NA or ERR stays and lands 4 bytes short of
// the target, on the jump that ends the branch taken when true.
Flow JumpIfFalse(Exec& run, const uint8_t* operand, uint16_t) {
    const uint8_t* next = operand + 2;
    const int distance = ReadWord(operand);
    int truth = 0;
    const ValueType r = ReduceLogical(sheet::Top(), truth);
    const uint8_t* target;
    if (r != ValueType::kInt16) {
        SetType(sheet::Top(), r);
        target = next + distance - 4;
    } else {
        sheet::Pop();
        target = truth ? next : next + distance;
    }
    if (!ValidTarget(run.page, target)) return Flow::kAbandon;
    run.pc = target;
    return Flow::kMoved;
}

// 48 @CHOOSE: n, the alternatives' offsets from the first, their total length. An index
// out of range leaves ERR and goes to the end of them all.
Flow Choose(Exec& run, const uint8_t* operand, uint16_t) {
    const Page& pg = run.page;
    const int n = ReadWord(operand);
    const uint8_t* alternatives = operand + 2 * (n + 2);
    const uint8_t* end = alternatives + ReadWord(operand + 2 + 2 * n);
    if (alternatives > pg.limit || end > pg.limit) return Flow::kAbandon;
    ConvertTop(Conversion::kInt16);
    sheet::StackLevel& t = sheet::Top();
    if (t.type == ValueType::kInt16 && t.length >= 0 && t.length < n) {
        const uint8_t* target = alternatives + ReadWord(operand + 2 + 2 * t.length);
        sheet::Pop();
        if (!ValidTarget(pg, target)) return Flow::kAbandon;
        run.pc = target;
        return Flow::kMoved;
    }
    if (t.type == ValueType::kInt16) SetType(t, ValueType::kErr);
    run.pc = end;
    return Flow::kMoved;
}

Flow Nothing(Exec&, const uint8_t*, uint16_t) { return Flow::kNext; }

}  // namespace exec
}  // namespace calc
