// What the @function handlers share: their arguments on the value stack and the ways they
// leave their one result there. Only the function files include this.
//
// A function of n values finds them in the n top levels, the first deepest (Arg(0, n)).
// Its result takes the first argument's level: the others are popped. The general rules:
//   - ERR wins over NA: any ERR (a range value counts as ERR) makes the result ERR, else
//     any NA makes it NA (Errors).
//   - A string where a number is wanted counts as 0 (NumberOf).
//   - A 16-bit argument is truncated toward zero; outside -32768..32767 it is ERR (Int16Of).
//   - Integer results are int16 while they fit, then int32 (SetIntegerLike).
#pragma once

#include <cstdint>
#include <string_view>

#include "calc/evaluator_run.h"
#include "calc/functions_table.h"

namespace calc::fn {

using sheet::StackLevel;
using sheet::ValueType;

// Argument i (from 0) of a function of n stack values.
inline StackLevel& Arg(int i, int n) { return sheet::Below(n - 1 - i); }

// The worst error among the n top levels: ERR, NA, or kInt16 when there is none.
inline ValueType WorstOf(int n) {
    ValueType worst = ValueType::kInt16;
    for (int i = 0; i < n; ++i) {
        const ValueType t = sheet::Below(i).type;
        if (t == ValueType::kErr || t == ValueType::kRange) return ValueType::kErr;
        if (t == ValueType::kNa) worst = ValueType::kNa;
    }
    return worst;
}

// The result replaces the n arguments: the first one's level stays and becomes the result.
inline StackLevel& Result(int n) {
    sheet::PopTo(sheet::StackDepth() - (n - 1));
    return sheet::Top();
}

inline Flow Int16Result(int n, int v) {
    SetInt16(Result(n), v);
    return Flow::kNext;
}
inline Flow Int32Result(int n, int32_t v) {
    SetInt32(Result(n), v);
    return Flow::kNext;
}
inline Flow TypeResult(int n, ValueType t) {
    SetType(Result(n), t);
    return Flow::kNext;
}
inline Flow ErrResult(int n) { return TypeResult(n, ValueType::kErr); }

// Rule 1 for n arguments: true when an ERR or NA among them has become the result.
inline bool Errors(int n, Flow& flow) {
    const ValueType worst = WorstOf(n);
    if (worst == ValueType::kInt16) return false;
    flow = TypeResult(n, worst);
    return true;
}

// A computed double (it lives on the coprocessor); a result that is not finite is a
// floating-point error: the formula is abandoned.
inline Flow DoubleResult(int n, double v) {
    Result(n);
    return ReplaceTopWithResult(v);
}

// The smallest integer type that holds v: int16, int32, else a double.

// A whole v as an integer: int16 when `narrow` allows and it fits, else int32, else a
// double.
inline void SetIntegerLike(StackLevel& l, double v, bool narrow) {
    if (narrow && v >= INT16_MIN && v <= INT16_MAX)
        SetInt16(l, static_cast<int>(v));
    else if (v >= INT32_MIN && v <= INT32_MAX)
        SetInt32(l, static_cast<int32_t>(v));
    else
        SetDouble(l, v, ValueType::kCoprocessor);
}

// A level as a 16-bit integer: strings 0, doubles truncated toward zero; false outside
// -32768..32767 (and for NA, ERR and ranges).
inline bool Int16Of(const StackLevel& l, int& out) {
    switch (l.type) {
        case ValueType::kInt16:
            out = l.length;
            return true;
        case ValueType::kString:
            out = 0;
            return true;
        case ValueType::kInt32:
        case ValueType::kDouble:
        case ValueType::kCoprocessor: {
            int16_t v;
            if (!TruncateToInt16(NumberOf(l), v)) return false;
            out = v;
            return true;
        }
        default:
            return false;
    }
}

inline bool IsString(const StackLevel& l) { return l.type == ValueType::kString; }
inline bool IsInteger(const StackLevel& l) {
    return l.type == ValueType::kInt16 || l.type == ValueType::kInt32;
}

// A string result: the arguments are popped and `text` pushed in their place (it may lie
// in the text buffer, also inside the arguments' texts). A full text buffer gives ERR.
Flow StringResult(int n, std::string_view text);

// Scratch for composing a text result before it replaces the arguments.
extern char g_scratch[sheet::kTextBufferBytes];

}  // namespace calc::fn
