// What the evaluator's handlers share: the state of one run of the loop, the code page it
// runs in, and the small value-stack helpers every handler file uses. Only the evaluator's
// own files include this.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "calc/evaluator.h"
#include "calc/handlers.h"
#include "calc/opcodes.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"

namespace calc {

// The code being run: a code page (locked while it runs) or the compile buffer.
struct Page {
    int number;
    const uint8_t* base;
    const uint8_t* limit;  // code never reaches past here
    bool locked_here;      // the run locked it and unlocks it when it leaves
};

// One run of the loop (Execute).
struct Exec {
    const uint8_t* pc;        // where a handler returning kMoved sends the run
    Page page;
    uint32_t backward_jumps;  // since the run began (the break hook is asked now and then)
};

// Enters code page `number` (or the compile buffer, page -1), locking it; false when there
// is no such page.
bool EnterPage(Page& pg, int number);
void LeavePage(Page& pg);

// A jump target must lie inside the code being run: the running formula's code (its end
// included, where the next formula begins), or the page (compile buffer) otherwise.
inline bool ValidTarget(const Page& pg, const uint8_t* target) {
    if (target < pg.base) return false;
    if (g_eval.in_formula) return target <= pg.base + g_eval.formula_end;
    return target + 2 <= pg.limit;
}

// What a shared handler reads from its row (calc/handlers.h).
namespace detail {
constexpr std::array<uint8_t, kOperationCount> MakeDetailTable() {
    std::array<uint8_t, kOperationCount> t{};
    for (int w = 0; w < kOperationCount; ++w) t[w] = kRowOfWord[w].detail;
    return t;
}
}  // namespace detail
inline constexpr std::array<uint8_t, kOperationCount> kDetailOfWord = detail::MakeDetailTable();

inline uint8_t DetailOf(uint16_t word) { return kDetailOfWord[word & kWordMask]; }
inline const OperationRow& RowOf(uint16_t word) { return kRowOfWord[word & kWordMask]; }
inline bool Reversed(uint16_t word) { return RowOf(word).flags & kReversed; }

// --- Values on the stack ------------------------------------------------------------------

inline bool Ok(sheet::StackStatus s) { return s == sheet::StackStatus::kOk; }
inline Flow Pushed(bool ok) { return ok ? Flow::kNext : Flow::kAbandon; }

inline void SetInt16(sheet::StackLevel& l, int v) {
    l.type = sheet::ValueType::kInt16;
    l.length = static_cast<int16_t>(v);
}
inline void SetInt32(sheet::StackLevel& l, int32_t v) {
    l.type = sheet::ValueType::kInt32;
    l.slot.integer = v;
}
inline void SetDouble(sheet::StackLevel& l, double v, sheet::ValueType t) {
    l.type = t;
    l.slot.number = v;
}
inline void SetType(sheet::StackLevel& l, sheet::ValueType t) { l.type = t; }

// An integer result: int16 when both operands were int16 and it fits, else int32.
inline void SetInteger(sheet::StackLevel& l, int64_t v, bool narrow) {
    if (narrow && v >= INT16_MIN && v <= INT16_MAX)
        SetInt16(l, static_cast<int>(v));
    else
        SetInt32(l, static_cast<int32_t>(v));
}

inline bool IsError(sheet::ValueType t) {
    using sheet::ValueType;
    return t == ValueType::kErr || t == ValueType::kNa || t == ValueType::kRange;
}
// Rule 1: ERR (a range value counts as ERR) before NA.
inline sheet::ValueType WorstError(sheet::ValueType a, sheet::ValueType b) {
    using sheet::ValueType;
    if (a == ValueType::kErr || a == ValueType::kRange || b == ValueType::kErr ||
        b == ValueType::kRange)
        return ValueType::kErr;
    return ValueType::kNa;
}
// Integers and strings (which count as 0) compute as integers.
inline bool IsIntegerClass(sheet::ValueType t) {
    using sheet::ValueType;
    return t == ValueType::kInt16 || t == ValueType::kInt32 || t == ValueType::kString;
}
inline int64_t IntegerOf(const sheet::StackLevel& l) {
    using sheet::ValueType;
    return l.type == ValueType::kInt16   ? l.length
           : l.type == ValueType::kInt32 ? l.slot.integer
                                         : 0;
}

// A logical value: a non-zero number 1, zero and strings 0; NA and ERR stay.
inline sheet::ValueType ReduceLogical(const sheet::StackLevel& l, int& truth) {
    using sheet::ValueType;
    switch (l.type) {
        case ValueType::kInt16:
            truth = l.length != 0;
            return ValueType::kInt16;
        case ValueType::kInt32:
            truth = l.slot.integer != 0;
            return ValueType::kInt16;
        case ValueType::kDouble:
        case ValueType::kCoprocessor:
            truth = l.slot.number != 0;
            return ValueType::kInt16;
        case ValueType::kString:
            truth = 0;
            return ValueType::kInt16;
        case ValueType::kNa:
            return ValueType::kNa;
        default:
            return ValueType::kErr;
    }
}

// --- Arithmetic (the handlers of "+", "-", "*" and the loop's fast path) -----------------

// The two operands of a binary operator: the two top levels, the upper being the left one
// in the reversed forms. The result goes into the lower level, the upper is popped.
struct Operands {
    sheet::StackLevel& lower;
    const sheet::StackLevel& left;
    const sheet::StackLevel& right;
};
inline Operands TakeOperands(bool reversed) {
    sheet::StackLevel& lower = sheet::Below(1);
    sheet::StackLevel& upper = sheet::Top();
    return reversed ? Operands{lower, upper, lower} : Operands{lower, lower, upper};
}

// --- Arithmetic --------------------------------------------------------------------------

enum class Arith : uint8_t { kAdd, kSub, kMul };

inline double Apply(Arith op, double a, double b) {
    switch (op) {
        case Arith::kAdd:
            return a + b;
        case Arith::kSub:
            return a - b;
        case Arith::kMul:
            return a * b;
    }
    return 0;
}
inline int64_t Apply(Arith op, int64_t a, int64_t b) {
    switch (op) {
        case Arith::kAdd:
            return a + b;
        case Arith::kSub:
            return a - b;
        case Arith::kMul:
            return a * b;
    }
    return 0;
}

// "+", "-", "*" by rules 1 to 4; inlined where it runs, so that the operator is a constant.
[[gnu::always_inline]] inline Flow Arithmetic(Arith op, bool reversed) {
    Operands o = TakeOperands(reversed);
    const sheet::ValueType lt = o.left.type, rt = o.right.type;
    if (IsDouble(lt) && IsDouble(rt)) {
        const double r = Apply(op, o.left.slot.number, o.right.slot.number);
        SetDouble(o.lower, r, sheet::ValueType::kCoprocessor);
        sheet::Pop();
        return std::isfinite(r) ? Flow::kNext : Flow::kAbandon;
    }
    if (IsError(lt) || IsError(rt)) {
        SetType(o.lower, WorstError(lt, rt));
        sheet::Pop();
        return Flow::kNext;
    }
    if (IsIntegerClass(lt) && IsIntegerClass(rt)) {
        const int64_t r = Apply(op, IntegerOf(o.left), IntegerOf(o.right));
        const bool narrow = lt != sheet::ValueType::kInt32 && rt != sheet::ValueType::kInt32;
        if (narrow || (r >= INT32_MIN && r <= INT32_MAX)) {
            SetInteger(o.lower, r, narrow);
        } else if (StrictIntegers()) {
            SetType(o.lower, sheet::ValueType::kErr);
        } else {
            SetDouble(o.lower, static_cast<double>(r), sheet::ValueType::kCoprocessor);
        }
        sheet::Pop();
        return Flow::kNext;
    }
    const double r = Apply(op, NumberOf(o.left), NumberOf(o.right));
    SetDouble(o.lower, r, sheet::ValueType::kCoprocessor);
    sheet::Pop();
    return std::isfinite(r) ? Flow::kNext : Flow::kAbandon;
}

// --- Constants ----------------------------------------------------------------------------

inline bool PushRealOperand(const uint8_t* p) {
    double d;
    std::memcpy(&d, p, 8);
    return Ok(sheet::PushDouble(d));
}
inline bool PushLongOperand(const uint8_t* p) {
    return Ok(
        sheet::PushInt32(static_cast<int32_t>(ReadWord(p) | uint32_t{ReadWord(p + 2)} << 16)));
}
inline bool PushIntOperand(const uint8_t* p) {
    return Ok(sheet::PushInt16(static_cast<int16_t>(ReadWord(p))));
}
// A string operand whose text must lie before `limit`.
inline bool PushStringOperand(const uint8_t* p, const uint8_t* limit) {
    const int n = ReadWord(p);
    if (p + 2 + n > limit) return false;
    return Ok(sheet::PushString(std::string_view(reinterpret_cast<const char*>(p + 2), n)));
}

// --- Cells (evaluator_cells.cpp) ----------------------------------------------------------

// The position a 3-byte direct operand names: the page's low byte, then offset * 4 with the
// page's bits 8 to 11 in the low 4 bits.
inline sheet::CellPosition DirectOf(const uint8_t* p) {
    const unsigned w = p[1] | p[2] << 8;
    return {static_cast<int16_t>(p[0] | (w & 0x0F) << 8), static_cast<int16_t>((w & 0xFFF0) >> 2)};
}

// Pushes the cell a 3-byte operand names (coordinates or a direct position) as `form`
// reads it; false when the value stack has no room.
bool PushCell(const uint8_t* operand, ReadForm form);
bool PushDirect(const uint8_t* operand, ReadForm form);
// The record at a direct position, for the kinds PushDirectFast leaves to it.
bool PushDirectRecord(const sheet::CellRecord& rec, ReadForm form, sheet::CellPosition p);

// Strict integers read through the value form.
inline ReadForm Effective(ReadForm form) {
    return form == ReadForm::kNumber && StrictIntegers() ? ReadForm::kValue : form;
}

// PushDirect with the two kinds every formula reads most pushed in place.
[[gnu::always_inline]] inline bool PushDirectFast(const uint8_t* operand, ReadForm form) {
    using sheet::CellFlags;
    const sheet::CellPosition p = DirectOf(operand);
    const sheet::CellRecord& rec = *sheet::RecordForReading(p);
    form = Effective(form);
    const uint16_t kind_state = rec.flags & (CellFlags::kKindMask | CellFlags::kStateMask);
    if (kind_state == CellFlags::kNumber && form == ReadForm::kValue && !StrictIntegers())
        return Ok(sheet::PushDouble(rec.Number()));
    if (kind_state == CellFlags::kInteger && form != ReadForm::kLogical)
        return Ok(sheet::PushInt32(rec.Integer()));
    return PushDirectRecord(rec, form, p);
}
// A database-relative cell: the record index is added to the row.
bool PushDbCell(const uint8_t* operand);
// The cell (column, row) as the value form reads it (the lookup and information
// functions); false when the stack has no room.
bool PushCellValue(int column, int row);

// A range operand: first and last column - 1 (bytes), first and last row (words); a last
// row of 0 or less stands for the worksheet's last row.
inline sheet::CellRange RangeOf(const uint8_t* operand, int row_offset = 0) {
    sheet::CellRange r;
    r.first_column = static_cast<int16_t>(operand[0] + 1);
    r.last_column = static_cast<int16_t>(operand[1] + 1);
    r.first_row = static_cast<int16_t>(static_cast<int16_t>(ReadWord(operand + 2)) + row_offset);
    int last = static_cast<int16_t>(ReadWord(operand + 4));
    // Database-relative ranges (row_offset: the record index) keep a last row of 0.
    const bool to_end = row_offset == 0 ? last <= 0 : last < 0;
    last = to_end ? sheet::g_state.last_row : last + row_offset;
    r.last_row = static_cast<int16_t>(last);
    return r;
}

// Makes the cell cursor designate the record at a direct position (for the store's text
// reading and writing paths).
bool DesignatePosition(sheet::CellPosition p);

// --- Operators (evaluator_operators.cpp) --------------------------------------------------

// The plain operator `op` (8 to 24) on the two top levels (one for the unary ones); in the
// reversed forms the upper level is the left operand.
Flow RunOperator(int op, bool reversed);

}  // namespace calc
