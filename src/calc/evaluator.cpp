#include "calc/evaluator.h"

#include <cmath>
#include <cstring>
#include <string>

#include "calc/functions_table.h"
#include "calc/number_text.h"
#include "calc/opcodes.h"
#include "calc/recalc.h"
#include "core/ascii.h"
#include "core/messages.h"
#include "core/notices.h"
#include "sheet/worksheet_state.h"
#include "vm/virtual_store.h"

namespace calc {

EvaluationRegisters g_eval;
TrapStack g_traps;

namespace {

using sheet::CellFlags;
using sheet::CellPosition;
using sheet::CellRecord;
using sheet::StackLevel;
using sheet::ValueType;

constexpr uint16_t W(Op op) {
    return ExecutableWord(op);
}

// --- Operator forms ------------------------------------------------------------------------
//
// The operators exist in several forms: plain (both operands on the stack), with a cell
// operand (coordinates, direct position or database-relative), and with a constant operand.
// The extra operand is pushed, then the plain operator runs; in the reversed forms the
// pushed operand is the left one.

enum class Form : uint8_t { kNone, kPlain, kCell, kDirect, kDbCell, kConstant };

struct OperatorForm {
    uint8_t op;  // the plain operator, 8 to 24
    Form form;
    bool reversed;
};

struct FormRow {
    int first, last;  // operation numbers
    int op;           // plain operator of the first; -1: the number less `offset`
    int offset;
    Form form;
    bool reversed;
};

constexpr FormRow kFormRows[] = {
    {8, 24, -1, 0, Form::kPlain, false},        // the plain operators
    {266, 266, 10, 0, Form::kPlain, true},      // b - a
    {268, 268, 12, 0, Form::kPlain, true},      // b / a
    {269, 269, 13, 0, Form::kPlain, true},      // b ^ a
    {270, 272, 9, 0, Form::kConstant, false},   // a + double, long, int
    {273, 275, 10, 0, Form::kConstant, false},  // a - double, long, int
    {276, 278, 11, 0, Form::kConstant, false},  // a * double, long, int
    {279, 279, 24, 0, Form::kConstant, false},  // a & string
    {281, 281, 20, 0, Form::kConstant, false},  // a #AND# int
    {282, 282, 21, 0, Form::kConstant, false},  // a #OR# int
    {283, 297, -1, 275, Form::kCell, false},    // operator 8-22 with a cell: + 275
    {299, 299, 24, 0, Form::kCell, false},      // a & cell
    {307, 307, 10, 0, Form::kCell, true},       // cell - a
    {309, 309, 12, 0, Form::kCell, true},       // cell / a
    {310, 310, 13, 0, Form::kCell, true},       // cell ^ a
    {311, 311, 10, 0, Form::kDirect, true},     // cell - a, direct
    {313, 313, 12, 0, Form::kDirect, true},     // cell / a, direct
    {314, 314, 13, 0, Form::kDirect, true},     // cell ^ a, direct
    {315, 315, 10, 0, Form::kConstant, true},   // int - a
    {317, 317, 12, 0, Form::kConstant, true},   // int / a
    {318, 318, 13, 0, Form::kConstant, true},   // int ^ a
    {320, 320, 10, 0, Form::kConstant, true},   // long - a
    {322, 322, 12, 0, Form::kConstant, true},   // long / a
    {323, 323, 13, 0, Form::kConstant, true},   // long ^ a
    {324, 324, 10, 0, Form::kConstant, true},   // double - a
    {326, 326, 12, 0, Form::kConstant, true},   // double / a
    {327, 327, 13, 0, Form::kConstant, true},   // double ^ a
    {329, 331, 12, 0, Form::kConstant, false},  // a / double, long, int
    {332, 334, 13, 0, Form::kConstant, false},  // a ^ double, long, int
    {335, 337, 14, 0, Form::kConstant, false},  // a = double, long, int
    {338, 340, 15, 0, Form::kConstant, false},  // a <> ...
    {346, 348, 16, 0, Form::kConstant, false},  // a <= ...
    {349, 351, 17, 0, Form::kConstant, false},  // a >= ...
    {352, 354, 18, 0, Form::kConstant, false},  // a < ...
    {365, 367, 19, 0, Form::kConstant, false},  // a > ...
    {429, 429, 10, 0, Form::kDbCell, true},     // cell - a, database-relative
    {431, 431, 12, 0, Form::kDbCell, true},     // cell / a, database-relative
    {432, 432, 13, 0, Form::kDbCell, true},     // cell ^ a, database-relative
    {433, 447, -1, 425, Form::kDbCell, false},  // operator 8-22, database cell: + 425
    {449, 449, 24, 0, Form::kDbCell, false},    // a & database cell
    {487, 501, -1, 479, Form::kDirect, false},  // operator 8-22, direct cell: + 479
    {503, 503, 24, 0, Form::kDirect, false},    // a & direct cell
};

constexpr std::array<OperatorForm, kHandlerCount> MakeForms() {
    std::array<OperatorForm, kHandlerCount> t{};
    for (auto& e : t) e = {0, Form::kNone, false};
    for (const FormRow& r : kFormRows)
        for (int n = r.first; n <= r.last; ++n) {
            const int op = r.op >= 0 ? r.op : n - r.offset;
            t[ExecutableWord(n)] = {static_cast<uint8_t>(op), r.form, r.reversed};
        }
    return t;
}
constexpr std::array<OperatorForm, kHandlerCount> kFormByWord = MakeForms();

static_assert(kFormByWord[W(Op::kNotCell)].op == Number(Op::kNot));
static_assert(kFormByWord[W(Op::kConcatCellDirect)].op == Number(Op::kConcat));
static_assert(kFormByWord[W(Op::kGtCellDirect)].op == Number(Op::kGt));
static_assert(kFormByWord[W(Op::kRevPowReal)].reversed);

// The functions 31 to 121 all exist, so their words are consecutive.
static_assert(W(Op::kFnDdb) - W(Op::kFnNa) == Number(Op::kFnDdb) - Number(Op::kFnNa));

// --- Stack helpers -----------------------------------------------------------------------

inline bool Ok(sheet::StackStatus s) {
    return s == sheet::StackStatus::kOk;
}

inline void SetInt16(StackLevel& l, int v) {
    l.type = ValueType::kInt16;
    l.length = static_cast<int16_t>(v);
}
inline void SetInt32(StackLevel& l, int32_t v) {
    l.type = ValueType::kInt32;
    l.slot.integer = v;
}
inline void SetDouble(StackLevel& l, double v, ValueType t) {
    l.type = t;
    l.slot.number = v;
}
inline void SetType(StackLevel& l, ValueType t) {
    l.type = t;
}

// An integer result: int16 when both operands were int16 and it fits, else int32.
inline void SetInteger(StackLevel& l, int64_t v, bool narrow) {
    if (narrow && v >= INT16_MIN && v <= INT16_MAX)
        SetInt16(l, static_cast<int>(v));
    else
        SetInt32(l, static_cast<int32_t>(v));
}

inline bool IsError(ValueType t) {
    return t == ValueType::kErr || t == ValueType::kNa || t == ValueType::kRange;
}
// Rule 1: ERR (a range value counts as ERR) before NA.
inline ValueType WorstError(ValueType a, ValueType b) {
    if (a == ValueType::kErr || a == ValueType::kRange || b == ValueType::kErr ||
        b == ValueType::kRange)
        return ValueType::kErr;
    return ValueType::kNa;
}
// Integers and strings (which count as 0) compute as integers.
inline bool IsIntegerClass(ValueType t) {
    return t == ValueType::kInt16 || t == ValueType::kInt32 || t == ValueType::kString;
}
inline int64_t IntegerOf(const StackLevel& l) {
    return l.type == ValueType::kInt16   ? l.length
           : l.type == ValueType::kInt32 ? l.slot.integer
                                         : 0;
}

// The two operands of a binary operator: the two top levels, the upper being the left one
// in the reversed forms. The result goes into the lower level, the upper is popped.
struct Operands {
    StackLevel& lower;
    const StackLevel& left;
    const StackLevel& right;
};
inline Operands TakeOperands(bool reversed) {
    StackLevel& lower = sheet::Below(1);
    StackLevel& upper = sheet::Top();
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

// "+", "-", "*" by rules 1 to 4.
Flow Arithmetic(Arith op, bool reversed) {
    Operands o = TakeOperands(reversed);
    const ValueType lt = o.left.type, rt = o.right.type;
    if (IsDouble(lt) && IsDouble(rt)) {
        const double r = Apply(op, o.left.slot.number, o.right.slot.number);
        SetDouble(o.lower, r, ValueType::kCoprocessor);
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
        const bool narrow = lt != ValueType::kInt32 && rt != ValueType::kInt32;
        if (narrow || (r >= INT32_MIN && r <= INT32_MAX)) {
            SetInteger(o.lower, r, narrow);
        } else if (StrictIntegers()) {
            SetType(o.lower, ValueType::kErr);
        } else {
            SetDouble(o.lower, static_cast<double>(r), ValueType::kCoprocessor);
        }
        sheet::Pop();
        return Flow::kNext;
    }
    const double r = Apply(op, NumberOf(o.left), NumberOf(o.right));
    SetDouble(o.lower, r, ValueType::kCoprocessor);
    sheet::Pop();
    return std::isfinite(r) ? Flow::kNext : Flow::kAbandon;
}

// "/": always a double, except under the strict-integer switch, where two integers give
// their quotient truncated. An integer divisor of 0 gives ERR at once; a double one is a
// floating-point error at the division's resume point.
Flow Divide(bool reversed) {
    Operands o = TakeOperands(reversed);
    const ValueType lt = o.left.type, rt = o.right.type;
    if (IsError(lt) || IsError(rt)) {
        SetType(o.lower, WorstError(lt, rt));
        sheet::Pop();
        return Flow::kNext;
    }
    if (IsIntegerClass(rt) && IntegerOf(o.right) == 0) {
        SetType(o.lower, ValueType::kErr);
        sheet::Pop();
        return Flow::kNext;
    }
    if (StrictIntegers() && IsIntegerClass(lt) && IsIntegerClass(rt)) {
        const int64_t q = IntegerOf(o.left) / IntegerOf(o.right);
        const bool narrow = lt != ValueType::kInt32 && rt != ValueType::kInt32;
        if (q >= INT32_MIN && q <= INT32_MAX)
            SetInteger(o.lower, q, narrow);
        else
            SetType(o.lower, ValueType::kErr);
        sheet::Pop();
        return Flow::kNext;
    }
    const double r = NumberOf(o.left) / NumberOf(o.right);
    SetDouble(o.lower, r, ValueType::kCoprocessor);
    sheet::Pop();
    return std::isfinite(r) ? Flow::kNext : Flow::kResume;
}

// "^": an int16 exponent from 0 to 4 multiplies (0 gives the int16 1); any other exponent
// goes through the general power function, which records a resume point.
Flow Power(bool reversed) {
    Operands o = TakeOperands(reversed);
    const ValueType lt = o.left.type, rt = o.right.type;
    if (IsError(lt) || IsError(rt)) {
        SetType(o.lower, WorstError(lt, rt));
        sheet::Pop();
        return Flow::kNext;
    }
    const double base = NumberOf(o.left);
    const bool small = rt == ValueType::kString ||
                       (rt == ValueType::kInt16 && o.right.length >= 0 && o.right.length <= 4);
    Flow flow = Flow::kNext;
    if (small) {
        const int e = rt == ValueType::kString ? 0 : o.right.length;
        if (e == 0) {
            SetInt16(o.lower, 1);
        } else {
            double r = base;
            for (int k = 1; k < e; ++k) r *= base;
            SetDouble(o.lower, r, ValueType::kCoprocessor);
            if (!std::isfinite(r)) flow = Flow::kAbandon;
        }
    } else {
        const double r = std::pow(base, NumberOf(o.right));
        SetDouble(o.lower, r, ValueType::kCoprocessor);
        if (!std::isfinite(r)) flow = Flow::kResume;
    }
    sheet::Pop();
    if (flow == Flow::kNext) StrictTop();
    return flow;
}

// Unary minus: -(-32768) is the int32 32768; the negation of the smallest int32 is the
// double 2147483648 (ERR under the strict-integer switch); a string gives 0.
void Negate() {
    StackLevel& t = sheet::Top();
    switch (t.type) {
        case ValueType::kInt16:
            if (t.length == INT16_MIN)
                SetInt32(t, 32768);
            else
                t.length = static_cast<int16_t>(-t.length);
            break;
        case ValueType::kInt32:
            if (t.slot.integer != INT32_MIN)
                t.slot.integer = -t.slot.integer;
            else if (StrictIntegers())
                SetType(t, ValueType::kErr);
            else
                SetDouble(t, 2147483648.0, ValueType::kCoprocessor);
            break;
        case ValueType::kDouble:
        case ValueType::kCoprocessor:
            SetDouble(t, -t.slot.number, ValueType::kCoprocessor);
            break;
        case ValueType::kString:
            SetInt16(t, 0);
            break;
        case ValueType::kRange:
            SetType(t, ValueType::kErr);
            break;
        default:
            break;
    }
}

// --- Comparisons -------------------------------------------------------------------------

constexpr auto Folded = core::AsciiUpper;

// Byte by byte, a to z taken as A to Z, other bytes unsigned; a prefix is the smaller.
int CompareStrings(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(Folded(a[i]));
        const auto y = static_cast<unsigned char>(Folded(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

inline int CompareExactly(double a, double b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

int CompareInMemory(double a, double b) {
    if (a == 0 && b == 0) return 0;
    uint64_t x, y;
    std::memcpy(&x, &a, 8);
    std::memcpy(&y, &b, 8);
    constexpr uint64_t kSign = uint64_t{1} << 63;
    if (!(x & kSign) && !(y & kSign) && (x >> 16) == (y >> 16)) {
        const auto d = static_cast<uint16_t>(x - y);
        if (d <= 1 || d == 0xFFFF) return 0;
    }
    return CompareExactly(a, b);
}

namespace {

enum class Compare : uint8_t { kEq, kNe, kLe, kGe, kLt, kGt };

inline bool Holds(Compare c, int r) {
    switch (c) {
        case Compare::kEq:
            return r == 0;
        case Compare::kNe:
            return r != 0;
        case Compare::kLe:
            return r <= 0;
        case Compare::kGe:
            return r >= 0;
        case Compare::kLt:
            return r < 0;
        case Compare::kGt:
            return r > 0;
    }
    return false;
}

Flow Comparison(Compare c, bool reversed) {
    Operands o = TakeOperands(reversed);
    const ValueType lt = o.left.type, rt = o.right.type;
    if (IsError(lt) || IsError(rt)) {
        SetType(o.lower, WorstError(lt, rt));
        sheet::Pop();
        return Flow::kNext;
    }
    int r;
    if (lt == ValueType::kString && rt == ValueType::kString) {
        r = CompareStrings(sheet::Text(o.left), sheet::Text(o.right));
    } else if (IsIntegerClass(lt) && IsIntegerClass(rt)) {
        const int64_t a = IntegerOf(o.left), b = IntegerOf(o.right);
        r = a < b ? -1 : a > b ? 1 : 0;
    } else if (lt == ValueType::kCoprocessor || rt == ValueType::kCoprocessor) {
        r = CompareExactly(NumberOf(o.left), NumberOf(o.right));
    } else {
        r = CompareInMemory(NumberOf(o.left), NumberOf(o.right));
    }
    SetInt16(o.lower, Holds(c, r) ? 1 : 0);
    sheet::Pop();
    return Flow::kNext;
}

// --- Logical operators and "&" -----------------------------------------------------------

// A logical value: a non-zero number 1, zero and strings 0; NA and ERR stay.
inline ValueType ReduceLogical(const StackLevel& l, int& truth) {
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

// #AND#, #OR#: both operands are always evaluated and reduced.
Flow Logical(bool is_and) {
    Operands o = TakeOperands(false);
    int a = 0, b = 0;
    const ValueType lt = ReduceLogical(o.left, a), rt = ReduceLogical(o.right, b);
    if (lt != ValueType::kInt16 || rt != ValueType::kInt16)
        SetType(o.lower, WorstError(lt == ValueType::kInt16 ? ValueType::kNa : lt,
                                    rt == ValueType::kInt16 ? ValueType::kNa : rt));
    else
        SetInt16(o.lower, is_and ? (a && b) : (a || b));
    sheet::Pop();
    return Flow::kNext;
}

void Not() {
    StackLevel& t = sheet::Top();
    int truth = 0;
    const ValueType r = ReduceLogical(t, truth);
    if (r == ValueType::kInt16)
        SetInt16(t, !truth);
    else
        SetType(t, r);
}

// "&": the right operand first. A number or ERR on the right gives ERR; NA on the right NA
// (ERR when the left is ERR); with a string on the right a left ERR or NA stays and a left
// number gives ERR; two strings are joined, cut at 240 characters.
Flow Join() {
    StackLevel& left = sheet::Below(1);
    const StackLevel& right = sheet::Top();
    const ValueType lt = left.type, rt = right.type;
    if (rt == ValueType::kString && lt == ValueType::kString) {
        if (!Ok(sheet::Concatenate())) {
            sheet::Pop();
            SetType(sheet::Top(), ValueType::kErr);
        }
        return Flow::kNext;
    }
    ValueType r;
    if (rt == ValueType::kNa)
        r = lt == ValueType::kErr ? ValueType::kErr : ValueType::kNa;
    else if (rt != ValueType::kString)
        r = ValueType::kErr;
    else
        r = lt == ValueType::kNa ? ValueType::kNa : ValueType::kErr;
    sheet::Pop();
    SetType(sheet::Top(), r);
    return Flow::kNext;
}

// The plain operator `op` (8 to 24) on the stack.
Flow Operator(int op, bool reversed) {
    switch (static_cast<Op>(op)) {
        case Op::kNeg:
            Negate();
            return Flow::kNext;
        case Op::kPlus:
            return Flow::kNext;
        case Op::kNot:
            Not();
            return Flow::kNext;
        case Op::kAdd:
            return Arithmetic(Arith::kAdd, reversed);
        case Op::kSub:
            return Arithmetic(Arith::kSub, reversed);
        case Op::kMul:
            return Arithmetic(Arith::kMul, reversed);
        case Op::kDiv:
            return Divide(reversed);
        case Op::kPow:
            return Power(reversed);
        case Op::kEq:
            return Comparison(Compare::kEq, reversed);
        case Op::kNe:
            return Comparison(Compare::kNe, reversed);
        case Op::kLe:
            return Comparison(Compare::kLe, reversed);
        case Op::kGe:
            return Comparison(Compare::kGe, reversed);
        case Op::kLt:
            return Comparison(Compare::kLt, reversed);
        case Op::kGt:
            return Comparison(Compare::kGt, reversed);
        case Op::kAnd:
            return Logical(true);
        case Op::kOr:
            return Logical(false);
        case Op::kConcat:
            return Join();
        default:
            return Flow::kNext;
    }
}

// --- Reading cells -----------------------------------------------------------------------

enum class ReadForm : uint8_t { kValue, kNumber, kLogical };

// The position a 3-byte direct operand names: the page's low byte, then offset * 4 with the
// page's bits 8 to 11 in the low 4 bits.
inline CellPosition DirectOf(const uint8_t* p) {
    const unsigned w = p[1] | p[2] << 8;
    return {static_cast<int16_t>(p[0] | (w & 0x0F) << 8), static_cast<int16_t>((w & 0xFFF0) >> 2)};
}

inline bool TextKind(uint16_t flags) {
    const uint16_t k = flags & CellFlags::kKindMask;
    return k == CellFlags::kText || k == CellFlags::kCompactLabel;
}

// Makes the cursor designate the record at a direct position (for the store's text reading
// and writing paths).
bool DesignatePosition(CellPosition p) {
    const int column = sheet::ColumnOfPosition(p);
    if (column < 0) return false;
    const int row = sheet::RecordForReading(p)->row;
    return sheet::Find(column, row) && sheet::CursorPosition() == p;
}

// A number cell's value under the strict-integer switch: rounded to an int32.
inline bool PushStrictNumber(double v) {
    int32_t i;
    return Ok(RoundToInt32(v, i) ? sheet::PushInt32(i) : sheet::PushErr());
}

// Pushes the value of a record as `form` reads it. The text of a text cell comes through
// the cell store, for which `designate` makes the cursor point at the record. False when
// the stack has no room.
template <typename Designate>
bool PushRecord(const CellRecord& rec, ReadForm form, Designate designate) {
    const uint16_t flags = rec.flags;
    switch (flags & CellFlags::kStateMask) {
        case CellFlags::kBlank:
            if (form == ReadForm::kValue && TextKind(flags)) return Ok(sheet::PushEmptyString());
            return Ok(sheet::PushInt16(0));
        case CellFlags::kErr:
            return Ok(sheet::PushErr());
        case CellFlags::kNa:
            return Ok(sheet::PushNa());
        default:
            break;
    }
    switch (flags & CellFlags::kKindMask) {
        case CellFlags::kNumber: {
            const double v = rec.Number();
            if (form == ReadForm::kLogical) return Ok(sheet::PushInt16(v != 0));
            if (StrictIntegers()) return PushStrictNumber(v);
            if (form == ReadForm::kNumber) {
                if (!Ok(sheet::PushDouble(v))) return false;
                sheet::Top().type = ValueType::kCoprocessor;
                return true;
            }
            return Ok(sheet::PushDouble(v));
        }
        case CellFlags::kInteger: {
            const int32_t v = rec.Integer();
            if (form == ReadForm::kLogical) return Ok(sheet::PushInt16(v != 0));
            return Ok(sheet::PushInt32(v));
        }
        default:
            break;
    }
    // Text kinds.
    if (form != ReadForm::kValue) return Ok(sheet::PushInt16(0));
    sheet::ReadOnlyLookups read_only;
    if (!designate()) return Ok(sheet::PushInt16(0));
    return Ok(sheet::PushValue());
}

// Strict integers read through the value form.
inline ReadForm Effective(ReadForm form) {
    return form == ReadForm::kNumber && StrictIntegers() ? ReadForm::kValue : form;
}

bool PushCellAt(int column, int row, ReadForm form) {
    form = Effective(form);
    if (form == ReadForm::kValue && row > sheet::kMaxRow) return Ok(sheet::PushErr());
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column, row)) return Ok(sheet::PushInt16(0));
    const CellRecord rec = *sheet::RecordForReading(sheet::CursorPosition());
    return PushRecord(rec, form, [] { return sheet::CursorFound(); });
}

// A cell operand: column - 1 (byte), row (word).
inline bool PushCell(const uint8_t* operand, ReadForm form) {
    return PushCellAt(operand[0] + 1, static_cast<int16_t>(ReadWord(operand + 1)), form);
}
// A database-relative cell: the record index is added to the row.
inline bool PushDbCell(const uint8_t* operand) {
    return PushCellAt(operand[0] + 1,
                      static_cast<int16_t>(ReadWord(operand + 1)) + g_eval.record_index,
                      ReadForm::kValue);
}

inline bool PushDirect(const uint8_t* operand, ReadForm form) {
    const CellPosition p = DirectOf(operand);
    const CellRecord& rec = *sheet::RecordForReading(p);
    form = Effective(form);
    // The two kinds every formula reads most, without leaving the handler.
    const uint16_t kind_state = rec.flags & (CellFlags::kKindMask | CellFlags::kStateMask);
    if (kind_state == CellFlags::kNumber && form == ReadForm::kValue && !StrictIntegers())
        return Ok(sheet::PushDouble(rec.Number()));
    if (kind_state == CellFlags::kInteger && form != ReadForm::kLogical)
        return Ok(sheet::PushInt32(rec.Integer()));
    return PushRecord(rec, form, [p] { return DesignatePosition(p); });
}

// --- Ranges ------------------------------------------------------------------------------

// A range operand: first and last column - 1 (bytes), first and last row (words); a last
// row of 0 or less stands for the worksheet's last row.
sheet::CellRange RangeOf(const uint8_t* operand, int row_offset = 0) {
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

// The top string read as an address or a range; a text that is not one gives a range whose
// first column is 0. The string is popped.
sheet::CellRange RangeOfTopText() {
    sheet::CellRange r{0, 0, 0, 0};
    if (sheet::TopIs(ValueType::kString)) {
        if (!sheet::ParseRange(sheet::TopText(), r)) r = {0, 0, 0, 0};
    }
    sheet::Pop();
    return r;
}

// --- Pushing constants -------------------------------------------------------------------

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

// --- The run -----------------------------------------------------------------------------

// The code being run: a code page (locked while it runs) or the compile buffer.
struct Page {
    int number;
    const uint8_t* base;
    const uint8_t* limit;  // code never reaches past here
    bool locked_here;      // the run locked it and unlocks it when it leaves
};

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

// A jump target must lie inside the code being run: the running formula's code (its end
// included, where the next formula begins), or the page (compile buffer) otherwise.
inline bool ValidTarget(const Page& pg, const uint8_t* target) {
    if (target < pg.base) return false;
    if (g_eval.in_formula) return target <= pg.base + g_eval.formula_end;
    return target + 2 <= pg.limit;
}

// Every type-8 level becomes ERR: a floating-point error loses the coprocessor's registers.
void LoseCoprocessorLevels() {
    for (int l = 1; l <= sheet::StackDepth(); ++l)
        if (sheet::g_stack.levels[l].type == ValueType::kCoprocessor)
            sheet::g_stack.levels[l].type = ValueType::kErr;
}

// Stores the evaluated formula's result into its cell: the one value above the base level,
// or ERR when there is none or more than one. In execute-this-formula mode the cell then
// joins the changed lists.
void StorePendingResult() {
    if (!g_eval.result_pending) return;
    const int base = g_eval.base_level;
    StoreValueInto(g_eval.formula_cell, sheet::StackDepth() == base ? &sheet::Top() : nullptr);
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

enum class Next : uint8_t { kContinue, kEndRun, kAbandon };

// A formula start (257, 258 and their direct forms 261, 262) at `pc`: stores the previous
// result, then evaluates this formula or steps over it; `pc` moves to what runs next.
Next FormulaStart(const uint8_t*& pc, const Page& pg, uint16_t word) {
    const uint8_t* operand = pc + 2;
    const uint16_t length_word = ReadWord(operand + 3);
    const int length = length_word & kStartLengthMask;
    const bool single = length_word & kStartSingleReference;
    const uint8_t* code = operand + kStartOperandBytes;
    const uint8_t* end = code + length;

    StorePendingResult();
    if (g_eval.single_formula && g_eval.formula_seen) return Next::kEndRun;
    g_eval.formula_seen = true;
    // A length that leaves the page means the chain is damaged: nothing after it can be found.
    if (end > pg.limit || (single && length != 3)) return Next::kEndRun;

    CellPosition cell;
    uint16_t flags;
    if (word == W(Op::kFormulaDirect) || word == W(Op::kFormulaIntegerDirect)) {
        cell = DirectOf(operand);
        flags = sheet::RecordForReading(cell)->flags;
    } else {
        sheet::ReadOnlyLookups read_only;
        const bool found = sheet::Find(operand[0] + 1, static_cast<int16_t>(ReadWord(operand + 1)));
        // A run of labels holds no formula.
        if (!found || (sheet::g_cursor.record->IsRun())) {
            pc = end;
            return Next::kContinue;
        }
        cell = sheet::CursorPosition();
        flags = sheet::g_cursor.flags;
    }
    if (flags & CellFlags::kSkip) {
        pc = end;
        return Next::kContinue;
    }
    const CodePosition here{static_cast<int16_t>(pg.number), static_cast<int16_t>(pc - pg.base)};
    if (g_eval.mode == EvalMode::kScan) {
        if (here == g_recalc.stop) {
            g_eval.mode = EvalMode::kExecuteAll;
        } else if (single ? ReferenceChanged(code, length_word & kStartDirectReference)
                          : ScanMeetsChange(code, length)) {
            g_eval.mode = EvalMode::kExecuteThisFormula;
        } else {
            pc = end;
            return Next::kContinue;
        }
    }
    g_eval.in_formula = true;
    g_eval.result_pending = true;
    g_eval.formula_cell = cell;
    g_eval.formula_start = here;
    g_eval.formula_end = static_cast<int16_t>(end - pg.base);
    g_eval.strict_integers = word == W(Op::kFormulaInteger) || word == W(Op::kFormulaIntegerDirect);
    ++g_recalc.evaluated;
    if (single) {
        const bool ok = (length_word & kStartDirectReference) ? PushDirect(code, ReadForm::kValue)
                                                              : PushCell(code, ReadForm::kValue);
        pc = end;
        return ok ? Next::kContinue : Next::kAbandon;
    }
    pc = code;
    return Next::kContinue;
}

// 505: the top value into the cell its operand names; an absent cell is created first
// with the attribute triple (0, 0x4200, 0).
void StoreIntoCell(const uint8_t* operand, Page& pg, const uint8_t*& pc) {
    const int column = operand[0] + 1;
    const int row = static_cast<int16_t>(ReadWord(operand + 1));
    if (column > sheet::kLastSheetColumn || row < 1 || row > sheet::kMaxRow) {
        if (sheet::StackDepth() >= g_eval.base_level) sheet::Pop();
        return;
    }
    const bool found = sheet::Find(column, row);
    // An absent cell gets a record; a row of a run of labels one of its own (the run is
    // split around it), or the value would land on the run's first row.
    if (!found || sheet::g_cursor.record->IsRun()) {
        // Both move records: keep the running formula's cell by coordinates, and the code
        // position by offset.
        int own_column = -1, own_row = 0;
        if (g_eval.result_pending) {
            own_column = sheet::ColumnOfPosition(g_eval.formula_cell);
            own_row = sheet::RecordForReading(g_eval.formula_cell)->row;
        }
        const auto offset = pc - pg.base;
        const auto c = static_cast<int16_t>(column), r = static_cast<int16_t>(row);
        if (found)
            sheet::SplitRuns(column, row, row);
        else
            sheet::EnsureCells({c, r, c, r}, CellFlags::kNumber);
        if (own_column >= 0 && sheet::Find(own_column, own_row))
            g_eval.formula_cell = sheet::CursorPosition();
        if (pg.number != kCompileBufferPage) {
            pg.base = vm::PageForReading(pg.number);
            vm::Lock(pg.number);
            pg.limit = pg.base + sheet::kPageFill;
        }
        pc = pg.base + offset;
        if (!sheet::Find(column, row)) return;
        if (!found && sheet::SetAttributes({0, 0x4200, 0}) != sheet::StoreStatus::kOk) return;
    }
    const CellPosition target = sheet::CursorPosition();
    if (sheet::StackDepth() < g_eval.base_level) {
        StoreValueInto(target, nullptr);
        return;
    }
    const bool text = sheet::TopIs(ValueType::kString);
    StoreValueInto(target, &sheet::Top());
    if (!text) sheet::Pop();
}

// 48 @CHOOSE: n, the alternatives' offsets from the first, their total length.
Next Choose(const uint8_t* operand, const Page& pg, const uint8_t*& pc) {
    const int n = ReadWord(operand);
    const uint8_t* alternatives = operand + 2 * (n + 2);
    const uint8_t* end = alternatives + ReadWord(operand + 2 + 2 * n);
    if (alternatives > pg.limit || end > pg.limit) return Next::kAbandon;
    ConvertTop(Conversion::kInt16);
    StackLevel& t = sheet::Top();
    if (t.type == ValueType::kInt16 && t.length >= 0 && t.length < n) {
        const uint8_t* target = alternatives + ReadWord(operand + 2 + 2 * t.length);
        sheet::Pop();
        if (!ValidTarget(pg, target)) return Next::kAbandon;
        pc = target;
        return Next::kContinue;
    }
    if (t.type == ValueType::kInt16) SetType(t, ValueType::kErr);
    pc = end;
    return Next::kContinue;
}

// 472: the top value as a condition. 0 jumps; NA or ERR stays and lands 4 bytes short of
// the target, on the jump that ends the branch taken when true.
bool JumpIfFalse(const uint8_t* operand, const Page& pg, const uint8_t*& pc) {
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
    if (!ValidTarget(pg, target)) return false;
    pc = target;
    return true;
}

// Runs code from `at` until END, CHAINEND, the end of a single formula or a damaged chain.
void Execute(CodePosition at) {
    Page pg;
    if (!EnterPage(pg, at.page)) return;
    const uint8_t* pc = pg.base + at.offset;
    for (;;) {
        const uint16_t word = ReadWord(pc);
        const uint8_t* operand = pc + 2;
        Flow flow = Flow::kNext;
        bool pushed = true;
        switch (word) {
            case W(Op::kReal):
                pushed = PushRealOperand(operand);
                pc = operand + 8;
                break;
            case W(Op::kInt):
                pushed = PushIntOperand(operand);
                pc = operand + 2;
                break;
            case W(Op::kLong):
                pushed = PushLongOperand(operand);
                pc = operand + 4;
                break;
            case W(Op::kStr):
                pushed = PushStringOperand(operand, pg.limit);
                pc = operand + 2 + ReadWord(operand);
                break;
            case W(Op::kCell):
                pushed = PushCell(operand, ReadForm::kValue);
                pc = operand + 3;
                break;
            case W(Op::kCellDirect):
                pushed = PushDirect(operand, ReadForm::kValue);
                pc = operand + 3;
                break;
            case W(Op::kNumberCell):
                pushed = PushCell(operand, ReadForm::kNumber);
                pc = operand + 3;
                break;
            case W(Op::kNumberCellDirect):
                pushed = PushDirect(operand, ReadForm::kNumber);
                pc = operand + 3;
                break;
            case W(Op::kLogicalCell):
                pushed = PushCell(operand, ReadForm::kLogical);
                pc = operand + 3;
                break;
            case W(Op::kLogicalCellDirect):
                pushed = PushDirect(operand, ReadForm::kLogical);
                pc = operand + 3;
                break;
            case W(Op::kDbCell):
                pushed = PushDbCell(operand);
                pc = operand + 3;
                break;
            case W(Op::kBadRef):
                pushed = Ok(sheet::PushErr());
                pc = operand + 3;
                break;
            case W(Op::kRange):
                g_eval.range = RangeOf(operand);
                pc = operand + 6;
                break;
            case W(Op::kDbRange):
                g_eval.range = RangeOf(operand, g_eval.record_index);
                pc = operand + 6;
                break;
            case W(Op::kDbInput):
                g_eval.db_input = RangeOf(operand);
                pc = operand + 6;
                break;
            case W(Op::kDbDbInput):
                g_eval.db_input = RangeOf(operand, g_eval.record_index);
                pc = operand + 6;
                break;
            case W(Op::kCriteria):
                g_eval.criteria = RangeOf(operand);
                pc = operand + 6;
                break;
            case W(Op::kDbCriteria):
                g_eval.criteria = RangeOf(operand, g_eval.record_index);
                pc = operand + 6;
                break;
            case W(Op::kAppRange): {
                const sheet::CellRange r = RangeOf(operand);
                pushed = Ok(sheet::PushRange(r));
                pc = operand + 6;
                break;
            }
            case W(Op::kAtRange):
                g_eval.range = RangeOfTopText();
                pc = operand;
                break;
            case W(Op::kAtDbInput):
                g_eval.db_input = RangeOfTopText();
                pc = operand;
                break;
            case W(Op::kAtCriteria):
                g_eval.criteria = RangeOfTopText();
                pc = operand;
                break;
            case W(Op::kAtAppRange): {
                const sheet::CellRange r = RangeOfTopText();
                pushed = Ok(r.first_column >= 1 ? sheet::PushRange(r) : sheet::PushErr());
                pc = operand;
                break;
            }
            case W(Op::kEof): {
                const int next = ReadWord(operand);
                LeavePage(pg);
                if (!EnterPage(pg, next)) goto done;
                pc = pg.base;
                break;
            }
            case W(Op::kFormula):
            case W(Op::kFormulaInteger):
            case W(Op::kFormulaDirect):
            case W(Op::kFormulaIntegerDirect):
                switch (FormulaStart(pc, pg, word)) {
                    case Next::kContinue:
                        break;
                    case Next::kEndRun:
                        goto done;
                    case Next::kAbandon:
                        goto abandon;
                }
                break;
            case W(Op::kChainEnd):
                StorePendingResult();
                goto done;
            case W(Op::kEnd):
                // Inside a chain formula it ends that formula's code only.
                if (!g_eval.in_formula) goto done;
                pc = pg.base + g_eval.formula_end;
                break;
            case W(Op::kAdd):
                flow = Arithmetic(Arith::kAdd, false);
                pc = operand;
                break;
            case W(Op::kSub):
                flow = Arithmetic(Arith::kSub, false);
                pc = operand;
                break;
            case W(Op::kMul):
                flow = Arithmetic(Arith::kMul, false);
                pc = operand;
                break;
            case W(Op::kDiv):
                flow = Divide(false);
                pc = operand;
                break;
            case W(Op::kNeg):
                Negate();
                pc = operand;
                break;
            case W(Op::kSpill):
                Spill();
                pc = operand;
                break;
            case W(Op::kJump): {
                const uint8_t* target = operand + 2 + ReadWord(operand);
                if (!ValidTarget(pg, target)) goto abandon;
                pc = target;
                break;
            }
            case W(Op::kJumpBack): {
                const uint8_t* target = operand + 2 - ReadWord(operand);
                if (!ValidTarget(pg, target)) goto abandon;
                pc = target;
                break;
            }
            case W(Op::kJumpIfFalse):
                if (!JumpIfFalse(operand, pg, pc)) goto abandon;
                break;
            case W(Op::kFnChoose):
                if (Choose(operand, pg, pc) == Next::kAbandon) goto abandon;
                break;
            case W(Op::kFnApp):
                flow = FunctionNotYetAvailable(Number(Op::kFnApp),
                                               operand[0] + (operand[1] == Number(Op::kFnApp)));
                pc = operand + 2;
                break;
            case W(Op::kRevAtan2):
            case W(Op::kRevMod):
            case W(Op::kRevRound):
                if (sheet::StackDepth() >= 2) (void)sheet::Exchange();
                flow = CallFunction(kNumberOfWord[word] - 256);
                pc = operand;
                break;
            case W(Op::kSumStart):
                flow = StartAggregate(AggregateKind::kSum);
                pc = operand;
                break;
            case W(Op::kMaxStart):
                flow = StartAggregate(AggregateKind::kMax);
                pc = operand;
                break;
            case W(Op::kMinStart):
                flow = StartAggregate(AggregateKind::kMin);
                pc = operand;
                break;
            case W(Op::kSumCell):
            case W(Op::kCountCell):
            case W(Op::kMaxCell):
            case W(Op::kMinCell):
            case W(Op::kVarCell):
                flow = AccumulateCell(
                    static_cast<Accumulate>(kNumberOfWord[word] - Number(Op::kSumCell)), operand);
                pc = operand + 3;
                break;
            case W(Op::kSumRange):
            case W(Op::kCountRange):
            case W(Op::kMaxRange):
            case W(Op::kMinRange):
            case W(Op::kVarRange):
                flow = AccumulateRange(
                    static_cast<Accumulate>(kNumberOfWord[word] - Number(Op::kSumRange)));
                pc = operand;
                break;
            case W(Op::kSumValue):
            case W(Op::kCountValue):
            case W(Op::kMaxValue):
            case W(Op::kMinValue):
            case W(Op::kVarValue):
                flow = AccumulateValue(
                    static_cast<Accumulate>(kNumberOfWord[word] - Number(Op::kSumValue)));
                pc = operand;
                break;
            case W(Op::kAndThen):
            case W(Op::kOrElse):
            case W(Op::kCondition):
            case W(Op::kTextMatch):
                // Criteria code: its operations come with the database functions.
                flow = FunctionNotYetAvailable(kNumberOfWord[word]);
                pc = operand + kOperandSize[kNumberOfWord[word]];
                break;
            case W(Op::kStore):
                StoreIntoCell(operand, pg, pc);
                pc += 5;
                break;
            case W(Op::kNormalize):
                ConvertTop(Conversion::kNormalise);
                pc = operand;
                break;
            case W(Op::kToLogical):
                ConvertTop(Conversion::kLogical);
                pc = operand;
                break;
            case W(Op::kToLong):
                ConvertTop(Conversion::kInt32);
                pc = operand;
                break;
            case W(Op::kToReal):
                ConvertTop(Conversion::kDouble);
                pc = operand;
                break;
            case W(Op::kToInt):
                ConvertTop(Conversion::kInt16);
                pc = operand;
                break;
            default: {
                if (word >= W(Op::kFnNa) && word <= W(Op::kFnDdb)) {
                    flow = CallFunction(word - W(Op::kFnNa) + Number(Op::kFnNa));
                    pc = operand;
                    break;
                }
                const OperatorForm f = word < kHandlerCount ? kFormByWord[word] : OperatorForm{};
                switch (f.form) {
                    case Form::kNone:  // does nothing
                        pc = operand;
                        continue;
                    case Form::kPlain:
                        pc = operand;
                        break;
                    case Form::kCell:
                        pushed = PushCell(operand, ReadForm::kValue);
                        pc = operand + 3;
                        break;
                    case Form::kDirect:
                        pushed = PushDirect(operand, ReadForm::kValue);
                        pc = operand + 3;
                        break;
                    case Form::kDbCell:
                        pushed = PushDbCell(operand);
                        pc = operand + 3;
                        break;
                    case Form::kConstant:
                        switch (kOperations[kNumberOfWord[word]].operand) {
                            case Operand::kReal:
                                pushed = PushRealOperand(operand);
                                pc = operand + 8;
                                break;
                            case Operand::kLong:
                                pushed = PushLongOperand(operand);
                                pc = operand + 4;
                                break;
                            case Operand::kString:
                                pushed = PushStringOperand(operand, pg.limit);
                                pc = operand + 2 + ReadWord(operand);
                                break;
                            default:
                                pushed = PushIntOperand(operand);
                                pc = operand + 2;
                                break;
                        }
                        break;
                }
                if (pushed) flow = Operator(f.op, f.reversed);
                break;
            }
        }
        if (!pushed) goto abandon;
        if (flow == Flow::kNext) continue;
        if (flow == Flow::kResume) {
            // The failing operation recorded a resume point: ERR is its value.
            g_eval.resume = ResumeState::kResumePoint;
            SetType(sheet::Top(), ValueType::kErr);
            LoseCoprocessorLevels();
            continue;
        }
    abandon:
        // The formula is abandoned: ERR is its result; the chain goes on after its code.
        g_eval.resume = ResumeState::kAfterFormula;
        sheet::PopTo(g_eval.base_level - 1);
        (void)sheet::PushErr();
        if (!g_eval.in_formula) goto done;
        if (g_eval.formula_start.page != pg.number) {
            LeavePage(pg);
            if (!EnterPage(pg, g_eval.formula_start.page)) goto done;
        }
        pc = pg.base + g_eval.formula_end;
    }
done:
    LeavePage(pg);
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
    r.compile = Compile();
    if (r.compile.Ok()) r.run = RunCompiled(g_compile.start);
    g_compile.fill = fill;
    g_compile.start = start;
    if (sheet::StackDepth() != expected) {
        sheet::PopTo(expected - 1);
        (void)sheet::PushErr();
    }
    return r;
}

void Spill() {
    for (int l = 1; l <= sheet::StackDepth(); ++l)
        if (sheet::g_stack.levels[l].type == ValueType::kCoprocessor)
            sheet::g_stack.levels[l].type = ValueType::kDouble;
}

bool RoundToInt32(double v, int32_t& out) {
    const double r = std::round(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = static_cast<int32_t>(r);
    return true;
}

void ConvertTop(Conversion how) {
    if (sheet::StackDepth() < 1) return;
    StackLevel& t = sheet::Top();
    if (t.type == ValueType::kNa || t.type == ValueType::kErr) return;
    if (t.type == ValueType::kRange) {
        SetType(t, ValueType::kErr);
        return;
    }
    switch (how) {
        case Conversion::kLogical: {
            int truth = 0;
            ReduceLogical(t, truth);
            SetInt16(t, truth);
            return;
        }
        case Conversion::kInt32: {
            int32_t v = 0;
            if (t.type == ValueType::kInt16)
                v = t.length;
            else if (t.type == ValueType::kInt32)
                v = t.slot.integer;
            else if (IsDouble(t.type) && !RoundToInt32(t.slot.number, v)) {
                SetType(t, ValueType::kErr);
                return;
            }
            SetInt32(t, v);
            return;
        }
        case Conversion::kDouble:
            SetDouble(t, NumberOf(t), ValueType::kDouble);
            return;
        case Conversion::kInt16: {
            const double v = std::trunc(NumberOf(t));
            if (v < INT16_MIN || v > INT16_MAX)
                SetType(t, ValueType::kErr);
            else
                SetInt16(t, static_cast<int>(v));
            return;
        }
        case Conversion::kNormalise:
            if (t.type != ValueType::kString) return;
            (void)sheet::TrimLeadingBlanks();
            (void)sheet::TrimTrailingBlanks();
            (void)sheet::ConvertCase(sheet::CaseConversion::kUpper);
            return;
    }
}

Flow ReplaceTopWithResult(double v, bool resume_point) {
    SetDouble(sheet::Top(), v, ValueType::kCoprocessor);
    if (std::isfinite(v)) return Flow::kNext;
    return resume_point ? Flow::kResume : Flow::kAbandon;
}

void StrictTop() {
    if (!StrictIntegers() || sheet::StackDepth() < 1) return;
    StackLevel& t = sheet::Top();
    if (!IsNumber(t.type)) return;
    int32_t v;
    if (RoundToInt32(NumberOf(t), v))
        SetInt32(t, v);
    else
        SetType(t, ValueType::kErr);
}

void StoreValueInto(CellPosition cell, const StackLevel* value) {
    const ValueType type = value ? value->type : ValueType::kErr;
    const CellRecord before = *sheet::RecordForReading(cell);
    const uint16_t kind = before.flags & CellFlags::kKindMask;

    if (type == ValueType::kString || kind == CellFlags::kCompactLabel ||
        (kind == CellFlags::kText && before.length > sheet::kInlineText)) {
        // The cell store's own paths: text, the label byte of a compact label, chained slots.
        if (!DesignatePosition(cell)) return;
        if (type == ValueType::kString) {
            if (sheet::StoreText(sheet::Prefix::kLiteral) == sheet::StoreStatus::kOk) return;
            sheet::Pop();
            StoreValueInto(cell, nullptr);
            return;
        }
        if (kind == CellFlags::kCompactLabel) {
            // Converting keeps the label's triple; the conversion drops the formula bits.
            const uint16_t keep = before.flags & (CellFlags::kFormula | CellFlags::kSkip);
            if (!sheet::SetNumber(0)) return;
            (void)sheet::SetFlags(sheet::g_cursor.flags | keep);
        } else {
            sheet::ReleaseCursorText();
        }
    }

    CellRecord* rec = sheet::RecordForWriting(cell);
    uint16_t flags = rec->flags & ~(CellFlags::kKindMask | CellFlags::kStateMask);
    switch (type) {
        case ValueType::kInt16:
        case ValueType::kInt32:
            flags |= CellFlags::kInteger;
            rec->SetNumber(0);
            rec->SetInteger(type == ValueType::kInt16 ? value->length : value->slot.integer);
            break;
        case ValueType::kDouble:
        case ValueType::kCoprocessor:
            rec->SetNumber(value->slot.number);
            break;
        case ValueType::kNa:
            flags |= CellFlags::kNa;
            rec->SetNumber(0);
            break;
        default:
            flags |= CellFlags::kErr;
            rec->SetNumber(0);
            break;
    }
    rec->flags = flags;
    if (sheet::CursorFound() && sheet::CursorPosition() == cell) sheet::g_cursor.flags = flags;
}

}  // namespace calc
