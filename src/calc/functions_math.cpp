// Mathematics: @ABS @INT @SQRT @LOG @LN @EXP @SIN @COS @TAN @ATAN @ASIN @ACOS @ATAN2 @MOD
// @ROUND.
//
// A result that is not finite is a floating-point error of the coprocessor: the formula is
// abandoned and gets ERR (so @SQRT(-1) and @EXP(1000) are ERR, and so is @ISERR around
// them). @LOG and @LN refuse arguments of 0 or less, and strings, with an ERR value.
#include <cmath>
#include <numbers>

#include "calc/function_args.h"

namespace calc {
namespace {

using namespace fn;

// One argument, reduced by `f`; strings count as 0.
template <typename F>
Flow Unary(F f) {
    Flow flow;
    if (Errors(1, flow)) return flow;
    return DoubleResult(1, f(NumberOf(sheet::Top())));
}

}  // namespace

// Powers of ten from 10^-20 to 10^20, written out so that every build has the same bits.
const double kPowersOfTen[41] = {
    1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10,
    1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
    1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,
    1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,
};

// Integers stay integers: -(-32768) is the int32 32768, -(smallest int32) the double.
Flow FnAbs() {
    StackLevel& t = sheet::Top();
    switch (t.type) {
        case ValueType::kInt16:
            if (t.length < 0) SetInteger(t, -int64_t{t.length}, true);
            return Flow::kNext;
        case ValueType::kInt32:
            if (t.slot.integer == INT32_MIN)
                SetDouble(t, 2147483648.0, ValueType::kCoprocessor);
            else if (t.slot.integer < 0)
                t.slot.integer = -t.slot.integer;
            return Flow::kNext;
        case ValueType::kDouble:
        case ValueType::kCoprocessor:
            SetDouble(t, std::fabs(t.slot.number), ValueType::kCoprocessor);
            return Flow::kNext;
        case ValueType::kString:
            SetInt16(t, 0);
            return Flow::kNext;
        case ValueType::kRange:
            SetType(t, ValueType::kErr);
            return Flow::kNext;
        default:
            return Flow::kNext;
    }
}

// Truncation toward zero. A double is first moved one unit in its last place away from
// zero, so that 2.9999999999999996 (what 0.1 * 30 gives) is 3. Whole results are integers
// while they fit.
Flow FnInt() {
    StackLevel& t = sheet::Top();
    if (IsError(t.type)) {
        if (t.type == ValueType::kRange) SetType(t, ValueType::kErr);
        return Flow::kNext;
    }
    if (t.type == ValueType::kString) {
        SetInt16(t, 0);
        return Flow::kNext;
    }
    if (!IsDouble(t.type)) return Flow::kNext;
    const double x = t.slot.number;
    if (!std::isfinite(x)) return ReplaceTopWithResult(x);
    const double nudged = std::nextafter(x, x < 0 ? -HUGE_VAL : HUGE_VAL);
    SetIntegerLike(t, std::trunc(nudged), true);
    return Flow::kNext;
}

Flow FnSqrt() {
    Flow flow;
    if (Errors(1, flow)) return flow;
    flow = ReplaceTopWithResult(std::sqrt(NumberOf(sheet::Top())));
    if (flow == Flow::kNext) StrictTop();
    return flow;
}

namespace {
template <typename F>
Flow Logarithm(F f) {
    Flow flow;
    if (Errors(1, flow)) return flow;
    const StackLevel& t = sheet::Top();
    if (IsString(t) || !(NumberOf(t) > 0)) return ErrResult(1);
    return DoubleResult(1, f(NumberOf(t)));
}
}  // namespace

Flow FnLog() {
    return Logarithm([](double x) { return std::log10(x); });
}
Flow FnLn() {
    return Logarithm([](double x) { return std::log(x); });
}
Flow FnExp() {
    return Unary([](double x) { return std::exp(x); });
}
Flow FnSin() {
    return Unary([](double x) { return std::sin(x); });
}
Flow FnCos() {
    return Unary([](double x) { return std::cos(x); });
}
Flow FnTan() {
    return Unary([](double x) { return std::tan(x); });
}
Flow FnAtan() {
    return Unary([](double x) { return std::atan(x); });
}
Flow FnAsin() {
    return Unary([](double x) { return std::asin(x); });
}
Flow FnAcos() {
    return Unary([](double x) { return std::acos(x); });
}

// @ATAN2(x, y): the angle of the point (x, y), from -pi to pi.
Flow FnAtan2() {
    Flow flow;
    if (Errors(2, flow)) return flow;
    const double x = NumberOf(Arg(0, 2)), y = NumberOf(Arg(1, 2));
    return DoubleResult(2, std::atan2(y, x));
}

// @MOD(x, y): the remainder of x / y with the sign of x; integers stay integers; y = 0 is
// ERR.
Flow FnMod() {
    Flow flow;
    if (Errors(2, flow)) return flow;
    const StackLevel& x = Arg(0, 2);
    const StackLevel& y = Arg(1, 2);
    if (NumberOf(y) == 0) return ErrResult(2);
    if (IsIntegerClass(x.type) && IsIntegerClass(y.type)) {
        const int64_t r = IntegerOf(x) % IntegerOf(y);
        const bool narrow = x.type != ValueType::kInt32 && y.type != ValueType::kInt32;
        SetInteger(Result(2), r, narrow);
        return Flow::kNext;
    }
    return DoubleResult(2, std::fmod(NumberOf(x), NumberOf(y)));
}

// @ROUND(x, n): x to n decimals (-15 to 15), halves away from zero:
// truncate((x + sign(x) * 5 * 10^-(n+1)) * 10^n) * 10^-n. The scalings go through the
// exact powers 10^0 to 10^15 (multiplying by one or dividing by it) rather than through
// the inexact reciprocals, so that @ROUND(0.25,1) is the double nearest to 0.3. An integer
// x gives an integer.
Flow FnRound() {
    Flow flow;
    if (Errors(2, flow)) return flow;
    const StackLevel& x = Arg(0, 2);
    int n = 0;
    if (!Int16Of(Arg(1, 2), n) || n < -15 || n > 15) return ErrResult(2);
    const double v = NumberOf(x);
    const bool integer = !IsDouble(x.type);
    const double half = 5 * kPowersOfTen[20 - (n + 1)];
    const double shifted = v + (v < 0 ? -half : half);
    const double power = kPowersOfTen[20 + (n < 0 ? -n : n)];  // exact
    const double scaled = n >= 0 ? shifted * power : shifted / power;
    double r;
    if (!std::isfinite(v) || std::fabs(scaled) >= 9007199254740992.0)
        r = v;  // no decimals left to round away
    else
        r = n >= 0 ? std::trunc(scaled) / power : std::trunc(scaled) * power;
    if (integer) {
        SetIntegerLike(Result(2), r, x.type != ValueType::kInt32);
        return Flow::kNext;
    }
    return DoubleResult(2, r);
}

}  // namespace calc
