// The operators: arithmetic, comparisons, logic and "&" on the value stack, and the
// handlers of the plain operators and of their forms with an extra operand.
//
// An operator form pushes its extra operand (a cell by coordinates, by direct position or
// relative to the database record, or a constant), then runs the plain operator its row
// names. In the reversed forms the pushed operand is the left one.
#include <cmath>
#include <cstring>
#include <string_view>

#include "calc/evaluator_run.h"
#include "core/ascii.h"

namespace calc {
namespace {

using sheet::StackLevel;
using sheet::ValueType;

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

}  // namespace

// The plain operator `op` (8 to 24) on the stack.
Flow RunOperator(int op, bool reversed) {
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

namespace exec {

Flow Add(Exec&, const uint8_t*, uint16_t) { return Arithmetic(Arith::kAdd, false); }
Flow Subtract(Exec&, const uint8_t*, uint16_t) { return Arithmetic(Arith::kSub, false); }
Flow Multiply(Exec&, const uint8_t*, uint16_t) { return Arithmetic(Arith::kMul, false); }

Flow Operator(Exec&, const uint8_t*, uint16_t word) {
    return RunOperator(DetailOf(word), Reversed(word));
}

// A constant operand of the row's kind; a string's text must lie inside the page.
Flow WithConstant(Exec& run, const uint8_t* operand, uint16_t word) {
    bool pushed;
    switch (RowOf(word).operand) {
        case Operand::kReal:
            pushed = PushRealOperand(operand);
            break;
        case Operand::kLong:
            pushed = PushLongOperand(operand);
            break;
        case Operand::kString:
            pushed = PushStringOperand(operand, run.page.limit);
            break;
        default:
            pushed = PushIntOperand(operand);
            break;
    }
    return pushed ? RunOperator(DetailOf(word), Reversed(word)) : Flow::kAbandon;
}

Flow WithCell(Exec&, const uint8_t* operand, uint16_t word) {
    if (!PushCell(operand, ReadForm::kValue)) return Flow::kAbandon;
    return RunOperator(DetailOf(word), Reversed(word));
}

Flow WithDirect(Exec&, const uint8_t* operand, uint16_t word) {
    if (!PushDirect(operand, ReadForm::kValue)) return Flow::kAbandon;
    return RunOperator(DetailOf(word), Reversed(word));
}

Flow WithDbCell(Exec&, const uint8_t* operand, uint16_t word) {
    if (!PushDbCell(operand)) return Flow::kAbandon;
    return RunOperator(DetailOf(word), Reversed(word));
}

}  // namespace exec
}  // namespace calc
