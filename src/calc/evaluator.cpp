// The evaluator's registers, trap frames and runs, the loop that runs code, and the
// operations that give the chain its shape: formula starts, the chain's end and END.
#include "calc/evaluator.h"

#include <string>

#include "calc/evaluator_run.h"
#include "calc/functions_table.h"
#include "calc/number_text.h"
#include "calc/recalc.h"
#include "core/messages.h"
#include "core/notices.h"
#include "vm/virtual_store.h"

namespace calc {

EvaluationRegisters g_eval;
TrapStack g_traps;

using sheet::CellFlags;
using sheet::CellPosition;
using sheet::ValueType;

namespace {

// Stores the evaluated formula's result into its cell: the one value above the base level,
// or ERR when there is none or more than one. In execute-this-formula mode the cell then
// joins the changed lists.
[[gnu::always_inline]] inline void StorePendingResult() {
    if (!g_eval.result_pending) return;
    const int base = g_eval.base_level;
    const sheet::StackLevel* result = sheet::StackDepth() == base ? &sheet::Top() : nullptr;
    // A number into a number cell, the common case, is written in place; everything else
    // takes the store's paths.
    sheet::CellRecord* rec = nullptr;
    if (result && IsDouble(result->type)) {
        rec = sheet::RecordForWriting(g_eval.formula_cell);
        const uint16_t kind = rec->flags & CellFlags::kKindMask;
        if (kind != CellFlags::kNumber && kind != CellFlags::kInteger) rec = nullptr;
    }
    if (rec) {
        rec->SetNumber(result->slot.number);
        rec->flags &= ~(CellFlags::kKindMask | CellFlags::kStateMask);
        if (sheet::CursorFound() && sheet::CursorPosition() == g_eval.formula_cell)
            sheet::g_cursor.flags = rec->flags;
    } else {
        StoreValueInto(g_eval.formula_cell, result);
    }
    sheet::PopTo(base - 1);
    g_eval.result_pending = false;
    g_eval.in_formula = false;
    g_eval.strict_integers = false;
    if (g_eval.mode == EvalMode::kExecuteThisFormula) {
        NoteEvaluated(g_eval.formula_cell);
        g_eval.mode =
            g_recalc.changed.count > kChangedCapacity ? EvalMode::kExecuteAll : EvalMode::kScan;
    }
}

}  // namespace

bool EnterPage(Page& pg, int number) {
    if (number == kCompileBufferPage) {
        pg = {number, g_compile.bytes, g_compile.bytes + kCompileBufferBytes, false};
        return true;
    }
    if (number < 0 || number >= vm::kPageCount) return false;
    const uint8_t* base = vm::PageForReading(number);
    if (base == nullptr) return false;
    const bool was_locked = vm::g_pages.state[number] & vm::kLocked;
    vm::Lock(number);
    pg = {number, base, base + sheet::kPageFill, !was_locked};
    return true;
}

void LeavePage(Page& pg) {
    if (pg.locked_here) vm::Unlock(pg.number);
    pg.locked_here = false;
}

namespace exec {

namespace {

// A formula start (257, 258 and their direct forms 261, 262): stores the previous result,
// then evaluates this formula or steps over it. Every formula of a pass runs it, so the
// loop runs it in place.
[[gnu::always_inline]] inline Flow StartFormula(Exec& run, const uint8_t* operand, uint16_t word) {
    const Page& pg = run.page;
    const uint8_t detail = DetailOf(word);
    const uint16_t length_word = ReadWord(operand + 3);
    const int length = length_word & kStartLengthMask;
    const bool single = length_word & kStartSingleReference;
    const uint8_t* code = operand + kStartOperandBytes;
    const uint8_t* end = code + length;

    StorePendingResult();
    if (g_eval.single_formula && g_eval.formula_seen) return Flow::kEndRun;
    g_eval.formula_seen = true;
    // A length that leaves the page means the chain is damaged: nothing after it can be found.
    if (end > pg.limit || (single && length != 3)) return Flow::kEndRun;

    // The loop has stepped over the own cell and the length word, to the formula's code;
    // a formula that is not evaluated, or is a single reference, goes on at its end.
    run.pc = end;
    CellPosition cell;
    uint16_t flags;
    if (detail & kStartOwnDirect) {
        cell = DirectOf(operand);
        flags = sheet::RecordForReading(cell)->flags;
    } else {
        sheet::ReadOnlyLookups read_only;
        const bool found = sheet::Find(operand[0] + 1, static_cast<int16_t>(ReadWord(operand + 1)));
        // A run of labels holds no formula.
        if (!found || (sheet::g_cursor.record->IsRun())) return Flow::kMoved;
        cell = sheet::CursorPosition();
        flags = sheet::g_cursor.flags;
    }
    if (flags & CellFlags::kSkip) return Flow::kMoved;
    const CodePosition here{static_cast<int16_t>(pg.number),
                            static_cast<int16_t>(operand - 2 - pg.base)};
    if (g_eval.mode == EvalMode::kScan) {
        if (here == g_recalc.stop) {
            g_eval.mode = EvalMode::kExecuteAll;
        } else if (single ? ReferenceChanged(code, length_word & kStartDirectReference)
                          : ScanMeetsChange(code, length)) {
            g_eval.mode = EvalMode::kExecuteThisFormula;
        } else {
            return Flow::kMoved;
        }
    }
    g_eval.in_formula = true;
    g_eval.result_pending = true;
    g_eval.formula_cell = cell;
    g_eval.formula_start = here;
    g_eval.formula_end = static_cast<int16_t>(end - pg.base);
    g_eval.strict_integers = detail & kStartStrict;
    ++g_recalc.evaluated;
    if (single) {
        const bool ok = (length_word & kStartDirectReference) ? PushDirect(code, ReadForm::kValue)
                                                              : PushCell(code, ReadForm::kValue);
        return ok ? Flow::kMoved : Flow::kAbandon;
    }
    return Flow::kNext;
}

}  // namespace

Flow FormulaStart(Exec& run, const uint8_t* operand, uint16_t word) {
    return StartFormula(run, operand, word);
}

Flow ChainEnd(Exec&, const uint8_t*, uint16_t) {
    StorePendingResult();
    return Flow::kEndRun;
}

// Inside a chain formula END ends that formula's code only.
Flow End(Exec& run, const uint8_t*, uint16_t) {
    if (!g_eval.in_formula) return Flow::kEndRun;
    run.pc = run.page.base + g_eval.formula_end;
    return Flow::kMoved;
}

}  // namespace exec

namespace {

// Every type-8 level becomes ERR: a floating-point error loses the coprocessor's registers.
void LoseCoprocessorLevels() {
    for (int l = 1; l <= sheet::StackDepth(); ++l)
        if (sheet::g_stack.levels[l].type == ValueType::kCoprocessor)
            sheet::g_stack.levels[l].type = ValueType::kErr;
}

// After a handler that did not simply go on: false when the run ends; `pc` is where the
// run goes on.
bool Recover(Exec& run, Flow flow, const uint8_t*& pc) {
    switch (flow) {
        case Flow::kNext:
            return true;
        case Flow::kMoved:
            pc = run.pc;
            return true;
        case Flow::kEndRun:
            return false;
        case Flow::kResume:
            // The failing operation recorded a resume point: ERR is its value.
            g_eval.resume = ResumeState::kResumePoint;
            SetType(sheet::Top(), ValueType::kErr);
            LoseCoprocessorLevels();
            return true;
        case Flow::kAbandon:
            break;
    }
    // The formula is abandoned: ERR is its result; the chain goes on after its code.
    g_eval.resume = ResumeState::kAfterFormula;
    sheet::PopTo(g_eval.base_level - 1);
    (void)sheet::PushErr();
    if (!g_eval.in_formula) return false;
    if (g_eval.formula_start.page != run.page.number) {
        LeavePage(run.page);
        if (!EnterPage(run.page, g_eval.formula_start.page)) return false;
    }
    pc = run.page.base + g_eval.formula_end;
    return true;
}

// The operations every formula runs most are done in the loop, by the same code their
// handlers run; every other word calls its handler (Step below).
enum class Fast : uint8_t {
    kCall,
    kDirect,
    kReal,
    kInt,
    kLong,
    kAdd,
    kSub,
    kMul,
    kRange,
    kStart,
    kFunction,  // an @function: its handler straight from the row
    kSumStart,  // the aggregates' start and range accumulation, called directly
    kSumRange,
};

constexpr std::array<Fast, kOperationCount> MakeFastTable() {
    std::array<Fast, kOperationCount> t{};
    for (int w = 0; w < kOperationCount; ++w)
        // The rows Fn and Aggregate make (@CHOOSE and @APP have operands and handlers of
        // their own).
        if (kRowOfWord[w].arguments != kNotFunction && kRowOfWord[w].operand == Operand::kNone)
            t[w] = Fast::kFunction;
    const struct {
        Op op;
        Fast fast;
    } rows[] = {
        {Op::kCellDirect, Fast::kDirect},   {Op::kReal, Fast::kReal},
        {Op::kInt, Fast::kInt},             {Op::kLong, Fast::kLong},
        {Op::kAdd, Fast::kAdd},             {Op::kSub, Fast::kSub},
        {Op::kMul, Fast::kMul},             {Op::kRange, Fast::kRange},
        {Op::kFormula, Fast::kStart},       {Op::kFormulaInteger, Fast::kStart},
        {Op::kFormulaDirect, Fast::kStart}, {Op::kFormulaIntegerDirect, Fast::kStart},
        {Op::kSumStart, Fast::kSumStart},   {Op::kSumRange, Fast::kSumRange},
    };
    for (const auto& r : rows) t[ExecutableWord(r.op)] = r.fast;
    return t;
}
constexpr std::array<Fast, kOperationCount> kFastOfWord = MakeFastTable();


// The bytes the loop steps over before an operation's handler runs (calc/opcodes.h).
constexpr uint8_t StepOf(Op op) { return kStepOfWord[ExecutableWord(op)]; }

inline const uint8_t* Advance(const uint8_t* operand, uint16_t word) {
    const uint8_t step = kStepOfWord[word];
    return operand + (step != kStepString ? step : 2 + ReadWord(operand));
}

constexpr uint16_t kAddWord = ExecutableWord(Op::kAdd);
constexpr uint16_t kRangeWord = ExecutableWord(Op::kRange);
constexpr uint16_t kSumRangeWord = ExecutableWord(Op::kSumRange);
constexpr uint16_t kSumWord = ExecutableWord(Op::kFnSum);
constexpr uint16_t kAvgWord = ExecutableWord(Op::kFnAvg);
constexpr uint16_t kSubWord = ExecutableWord(Op::kSub);
constexpr uint16_t kMulWord = ExecutableWord(Op::kMul);

// A number pushed just before "+", "-" or "*" that takes it as its right operand, with a
// double beneath it: the operation is done at once on the double, saving the push and the
// operator's round through the loop (CELL A1, REAL 1.0001, * runs as two steps). Any other
// case (an integer beneath, strict integers, another operation next) takes the ordinary
// path. False when it does not apply; otherwise `pc` is past the operator.
[[gnu::always_inline]] inline bool Combined(const Exec& run, const uint8_t* next, double right,
                                            const uint8_t*& pc, Flow& flow) {
    if (next + 2 > run.page.limit) return false;
    const uint16_t w = ReadWord(next) & kWordMask;
    Arith op;
    if (w == kMulWord)
        op = Arith::kMul;
    else if (w == kAddWord)
        op = Arith::kAdd;
    else if (w == kSubWord)
        op = Arith::kSub;
    else
        return false;
    if (sheet::StackDepth() < g_eval.base_level) return false;
    sheet::StackLevel& t = sheet::Top();
    if (!IsDouble(t.type)) return false;
    const double r = Apply(op, t.slot.number, right);
    SetDouble(t, r, ValueType::kCoprocessor);
    pc = next + 2;
    flow = std::isfinite(r) ? Flow::kNext : Flow::kAbandon;
    return true;
}

// The number a direct cell operand stands for in arithmetic, when it is a plain number or
// integer cell read in the value form; false for everything else.
[[gnu::always_inline]] inline bool DirectNumber(const uint8_t* operand, double& v) {
    if (StrictIntegers()) return false;
    const sheet::CellRecord& rec = *sheet::RecordForReading(DirectOf(operand));
    const uint16_t kind_state = rec.flags & (CellFlags::kKindMask | CellFlags::kStateMask);
    if (kind_state == CellFlags::kNumber) {
        v = rec.Number();
        return true;
    }
    if (kind_state == CellFlags::kInteger) {
        v = rec.Integer();
        return true;
    }
    return false;
}

constexpr uint16_t kRealWord = ExecutableWord(Op::kReal);
constexpr uint16_t kIntWord = ExecutableWord(Op::kInt);
constexpr uint16_t kLongWord = ExecutableWord(Op::kLong);

// After one combined step, further constants that "+", "-" or "*" take the same way
// (x * 1.0001 + 5: REAL, *, INT, + all in the one step).
[[gnu::always_inline]] inline Flow CombineMore(const Exec& run, const uint8_t*& pc, Flow flow) {
    while (flow == Flow::kNext && pc + 2 <= run.page.limit) {
        const uint16_t w = ReadWord(pc) & kWordMask;
        const uint8_t* operand = pc + 2;
        double right;
        const uint8_t* next;
        if (w == kRealWord) {
            std::memcpy(&right, operand, 8);
            next = operand + 8;
        } else if (w == kIntWord) {
            right = static_cast<int16_t>(ReadWord(operand));
            next = operand + 2;
        } else if (w == kLongWord) {
            right = static_cast<int32_t>(ReadWord(operand) | uint32_t{ReadWord(operand + 2)} << 16);
            next = operand + 4;
        } else {
            break;
        }
        if (!Combined(run, next, right, pc, flow)) break;
    }
    return flow;
}

// Runs the operation at `pc` and steps `pc` past it. For the hot operations the step is a
// constant of their case, so that fetching the next operation need not wait for a table.
[[gnu::always_inline]] inline Flow Step(Exec& run, const uint8_t*& pc) {
    const uint16_t word = ReadWord(pc) & kWordMask;
    const uint8_t* operand = pc + 2;
    Flow flow;
    double right;
    switch (kFastOfWord[word]) {
        case Fast::kDirect:
            pc = operand + StepOf(Op::kCellDirect);
            if (DirectNumber(operand, right) && Combined(run, pc, right, pc, flow))
                return CombineMore(run, pc, flow);
            return Pushed(PushDirectFast(operand, ReadForm::kValue));
        case Fast::kReal:
            pc = operand + StepOf(Op::kReal);
            std::memcpy(&right, operand, 8);
            if (Combined(run, pc, right, pc, flow)) return CombineMore(run, pc, flow);
            return Pushed(PushRealOperand(operand));
        case Fast::kInt:
            pc = operand + StepOf(Op::kInt);
            if (Combined(run, pc, static_cast<int16_t>(ReadWord(operand)), pc, flow))
                return CombineMore(run, pc, flow);
            return Pushed(PushIntOperand(operand));
        case Fast::kLong:
            pc = operand + StepOf(Op::kLong);
            if (Combined(run, pc,
                         static_cast<int32_t>(ReadWord(operand) | uint32_t{ReadWord(operand + 2)} << 16),
                         pc, flow))
                return CombineMore(run, pc, flow);
            return Pushed(PushLongOperand(operand));
        case Fast::kAdd:
            pc = operand + StepOf(Op::kAdd);
            return Arithmetic(Arith::kAdd, false);
        case Fast::kSub:
            pc = operand + StepOf(Op::kSub);
            return Arithmetic(Arith::kSub, false);
        case Fast::kMul:
            pc = operand + StepOf(Op::kMul);
            return Arithmetic(Arith::kMul, false);
        case Fast::kRange:
            pc = operand + StepOf(Op::kRange);
            g_eval.range = RangeOf(operand);
            return Flow::kNext;
        case Fast::kStart:
            pc = operand + StepOf(Op::kFormula);
            return exec::StartFormula(run, operand, word);
        case Fast::kFunction: {
            pc = operand;
            return RowOf(word).function();
        }
        case Fast::kSumStart: {
            pc = operand + StepOf(Op::kSumStart);
            // The commonest formula of all, @SUM (or @AVG) of one range: SUMSTART RANGE r
            // SUMRANGE @SUM runs as one step.
            constexpr int kAfterRange = 2 + StepOf(Op::kRange);
            if (pc + kAfterRange + 4 <= run.page.limit &&
                (ReadWord(pc) & kWordMask) == kRangeWord &&
                (ReadWord(pc + kAfterRange) & kWordMask) == kSumRangeWord) {
                const uint16_t finish = ReadWord(pc + kAfterRange + 2) & kWordMask;
                if (finish == kSumWord || finish == kAvgWord) {
                    const sheet::CellRange r = RangeOf(pc + 2);
                    g_eval.range = r;
                    pc += kAfterRange + 4;
                    return SumOfRange(r, finish == kAvgWord);
                }
            }
            return exec::StartAggregate(run, operand, word);
        }
        case Fast::kSumRange:
            pc = operand + StepOf(Op::kSumRange);
            return exec::AccumulateRange(run, operand, word);
        case Fast::kCall:
            break;
    }
    pc = Advance(operand, word);
    return kHandlerOfWord[word](run, operand, word);
}

// Runs code from `at` until END, CHAINEND, the end of a single formula or a damaged chain.
void Execute(CodePosition at) {
    Exec run{};
    if (!EnterPage(run.page, at.page)) return;
    const uint8_t* pc = run.page.base + at.offset;
    for (;;) {
        const Flow flow = Step(run, pc);
        if (flow == Flow::kNext) continue;
        if (flow == Flow::kMoved) {
            pc = run.pc;
            continue;
        }
        if (!Recover(run, flow, pc)) break;
    }
    LeavePage(run.page);
}

EvaluationRegisters FreshRegisters() {
    EvaluationRegisters r{};
    r.code = kNoPosition;
    r.formula_start = kNoPosition;
    r.formula_cell = {-1, -1};
    r.mode = EvalMode::kExecuteAll;
    r.resume = ResumeState::kFresh;
    return r;
}

void ShowInternalError(const char* where) {
    core::ShowMessage(core::kMessageInternalError, {where});
}

RunStatus RunWith(CodePosition at, EvalMode mode, bool single_formula) {
    if (sheet::StackDepth() >= sheet::kTopLevel) return RunStatus::kStackFull;
    if (!OpenTrapFrame()) {
        (void)sheet::PushErr();
        return RunStatus::kTrapOverflow;
    }
    // The record a database function is matching stays in force for runs inside it.
    const int16_t record_index = g_eval.record_index;
    g_eval = FreshRegisters();
    g_eval.record_index = record_index;
    g_eval.code = at;
    g_eval.base_level = static_cast<int16_t>(sheet::StackDepth() + 1);
    g_eval.mode = mode;
    g_eval.single_formula = single_formula;
    Execute(at);
    StorePendingResult();
    const int base = g_eval.base_level;
    if (g_eval.formula_seen) {
        sheet::PopTo(base - 1);
    } else if (sheet::StackDepth() != base) {
        // A single expression leaves exactly one value.
        sheet::PopTo(base - 1);
        (void)sheet::PushErr();
    }
    CloseTrapFrame();
    return RunStatus::kOk;
}

}  // namespace

// --- Public operations -------------------------------------------------------------------

bool OpenTrapFrame() {
    if (g_traps.depth >= kMaxTrapFrames) {
        ShowInternalError("errortrapon()");
        return false;
    }
    g_traps.saved[g_traps.depth++] = g_eval;
    return true;
}

void CloseTrapFrame() {
    if (g_traps.depth <= 0) {
        ShowInternalError("errortrapoff()");
        return;
    }
    g_eval = g_traps.saved[--g_traps.depth];
}

void ResetEvaluator() {
    g_eval = FreshRegisters();
    g_traps.depth = 0;
}

RunStatus Run(CodePosition at, EvalMode mode) {
    return RunWith(at, mode, false);
}

RunStatus RunSingleFormula(CodePosition at) {
    return RunWith(at, EvalMode::kExecuteAll, true);
}

ExternalReferenceHook g_external_reference_hook = nullptr;

TextEvaluation EvaluateTopText() {
    TextEvaluation r;
    if (!sheet::TopIs(ValueType::kString)) {
        r.compile.status = CompileStatus::kNoText;
        return r;
    }
    if (TextToNumber(sheet::TopText()).IsNumber()) {
        (void)TopTextToNumber();
        r.number = true;
        return r;
    }
    // The result takes the text's level; the code goes behind the compile buffer's fill
    // position, which is put back afterwards.
    const int expected = sheet::StackDepth();
    const int fill = g_compile.fill, start = g_compile.start;
    const std::string_view top = sheet::TopText();
    const bool maybe_external = g_external_reference_hook != nullptr &&
                                (top.starts_with("<<") || top.starts_with("+<<"));
    const std::string external = maybe_external ? std::string(top) : std::string();
    r.compile = Compile();
    if (r.compile.Ok()) r.run = RunCompiled(g_compile.start);
    g_compile.fill = fill;
    g_compile.start = start;
    if (!r.compile.Ok() && maybe_external) {
        sheet::PopTo(expected - 1);
        r.external = g_external_reference_hook(external);
        if (r.external) return r;
    }
    if (sheet::StackDepth() != expected) {
        sheet::PopTo(expected - 1);
        (void)sheet::PushErr();
    }
    return r;
}

}  // namespace calc
