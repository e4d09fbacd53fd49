// Financial functions: @PMT @PV @FV @RATE @TERM @CTERM @SLN @SYD @DDB, and @NPV and @IRR
// over the cash flows of a range.
//
// The argument order is this system's own: @PMT(principal, rate, periods),
// @PV(payment, rate, periods), @FV(payment, rate, periods), @RATE(future, present,
// periods), @TERM(payment, rate, future), @CTERM(rate, future, present). Rates are per
// period. Arguments outside a formula's domain give a result that is not finite, which is
// a floating-point error (the formula gets ERR); the refusals each function names give
// an ERR value.
#include <cmath>
#include <cstring>

#include "calc/function_args.h"
#include "sheet/cell_store.h"

namespace calc {
namespace {

using namespace fn;

// The n numbers of a function's arguments (strings count as 0); false when an ERR or NA
// among them has become the result.
template <int N>
bool Numbers(double (&v)[N], Flow& flow) {
    if (Errors(N, flow)) return false;
    for (int i = 0; i < N; ++i) v[i] = NumberOf(Arg(i, N));
    return true;
}

// --- Cash flows ---------------------------------------------------------------------------

enum class Flowing : uint8_t { kNumber, kNothing, kNa, kErr };

// The cell as a cash flow: a number, nothing (absent, blank, a label), NA or ERR.
Flowing CashFlow(int column, int row, double& v) {
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column, row)) return Flowing::kNothing;
    const sheet::CellRecord& rec = *sheet::g_cursor.record;
    switch (rec.State()) {
        case sheet::CellFlags::kBlank: return Flowing::kNothing;
        case sheet::CellFlags::kErr: return Flowing::kErr;
        case sheet::CellFlags::kNa: return Flowing::kNa;
        default: break;
    }
    switch (rec.Kind()) {
        case sheet::CellFlags::kNumber:
            v = rec.Number();
            return Flowing::kNumber;
        case sheet::CellFlags::kInteger:
            v = rec.Integer();
            return Flowing::kNumber;
        default:
            return Flowing::kNothing;
    }
}

// The range of @NPV and @IRR, normalised; false when a corner lies before A1.
bool FlowRange(sheet::CellRange& r) {
    r = g_eval.range;
    sheet::NormaliseRange(r);
    return r.first_column >= 1 && r.first_row >= 1;
}

// Visits the cells row by row, left to right within a row: f(k, column, row), k from 0.
template <typename F>
void EachCell(const sheet::CellRange& r, F f) {
    int k = 0;
    for (int row = r.first_row; row <= r.last_row; ++row)
        for (int column = r.first_column; column <= r.last_column; ++column) f(k++, column, row);
}

// The upper 16 bits of |x|: its exponent and the first four bits of its fraction.
unsigned HighBits(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, 8);
    return static_cast<unsigned>(bits >> 48) & 0x7FFF;
}

// ln(1 + r) of a rate; ln 0 (a rate of -1) is infinite and a rate below -1 has none, and
// either is a floating-point error: the caller hands it to DoubleResult.
double LogOfGrowth(double r) { return std::log1p(r); }

}  // namespace

// @PMT(p, r, n): p * r * e / (e - 1) with e = (1 + r)^n; p / n without interest; when
// n * ln(1 + r) passes 700 the factor is taken as 1.
Flow FnPmt() {
    Flow flow;
    double v[3];
    if (!Numbers(v, flow)) return flow;
    const double p = v[0], r = v[1], n = v[2];
    if (r == 0) return DoubleResult(3, p / n);
    const double ln = LogOfGrowth(r);
    if (!std::isfinite(ln)) return DoubleResult(3, ln);
    const double t = n * ln;
    if (t > 700) return DoubleResult(3, p * r);
    const double e_1 = std::expm1(t);  // e - 1, without losing small rates
    return DoubleResult(3, p * r * (e_1 + 1) / e_1);
}

// @PV(a, r, n): a * (1 - (1 + r)^-n) / r; no interest is ERR.
Flow FnPv() {
    Flow flow;
    double v[3];
    if (!Numbers(v, flow)) return flow;
    const double a = v[0], r = v[1], n = v[2];
    if (r == 0) return ErrResult(3);
    return DoubleResult(3, a * (1 - std::pow(1 + r, -n)) / r);
}

// @FV(a, r, n): a * ((1 + r)^n - 1) / r.
Flow FnFv() {
    Flow flow;
    double v[3];
    if (!Numbers(v, flow)) return flow;
    const double a = v[0], r = v[1], n = v[2];
    return DoubleResult(3, a * (std::pow(1 + r, n) - 1) / r);
}

// @RATE(fv, pv, n): (fv / pv)^(1 / n) - 1.
Flow FnRate() {
    Flow flow;
    double v[3];
    if (!Numbers(v, flow)) return flow;
    const double exponent = 1 / v[2];  // no periods: a division by zero
    if (!std::isfinite(exponent)) return DoubleResult(3, exponent);
    return DoubleResult(3, std::pow(v[0] / v[1], exponent) - 1);
}

// @TERM(a, r, fv): ln(1 + fv * r / a) / ln(1 + r).
Flow FnTerm() {
    Flow flow;
    double v[3];
    if (!Numbers(v, flow)) return flow;
    const double a = v[0], r = v[1], fv = v[2];
    const double ln = LogOfGrowth(r);
    if (!std::isfinite(ln)) return DoubleResult(3, ln);
    return DoubleResult(3, std::log1p(fv * r / a) / ln);
}

// @CTERM(r, fv, pv): ln(fv / pv) / ln(1 + r).
Flow FnCterm() {
    Flow flow;
    double v[3];
    if (!Numbers(v, flow)) return flow;
    const double r = v[0], fv = v[1], pv = v[2];
    const double ln = LogOfGrowth(r);
    if (!std::isfinite(ln)) return DoubleResult(3, ln);
    return DoubleResult(3, std::log(fv / pv) / ln);
}

// @SLN(c, s, l): (c - s) / l.
Flow FnSln() {
    Flow flow;
    double v[3];
    if (!Numbers(v, flow)) return flow;
    return DoubleResult(3, (v[0] - v[1]) / v[2]);
}

// @SYD(c, s, l, p): (c - s) * (l - p + 1) * 2 / (l * (l + 1)); l below 1, p below 1 or
// p beyond l is ERR.
Flow FnSyd() {
    Flow flow;
    double v[4];
    if (!Numbers(v, flow)) return flow;
    const double c = v[0], s = v[1], l = v[2], p = v[3];
    if (l < 1 || p < 1 || p > l) return ErrResult(4);
    return DoubleResult(4, (c - s) * (l - p + 1) * 2 / (l * (l + 1)));
}

// @DDB(c, s, l, p): double-declining balance. With the book value b = c * (1 - 2/l)^(p-1)
// the depreciation is b * 2 / l, but never more than b - s and never below 0. l below p,
// c below 0, l below 1 or p below 1 is ERR.
Flow FnDdb() {
    Flow flow;
    double v[4];
    if (!Numbers(v, flow)) return flow;
    const double c = v[0], s = v[1], l = v[2], p = v[3];
    if (l < p || c < 0 || l < 1 || p < 1) return ErrResult(4);
    const double b = c * std::pow(1 - 2 / l, p - 1);
    const double d = b * 2 / l;
    double r = b - s > d ? d : b - s;
    if (r < 0) r = 0;
    return DoubleResult(4, r);
}

// @NPV(r, range): the k-th cell (from 1, row by row) stands for period k whatever it
// holds; numbers count v / (1 + r)^k, everything else nothing; an ERR or NA cell is the
// result. 1 + r = 0 is ERR, and so is a discount factor that would overflow: a range whose
// cells times the binary exponent of 1 + r (when 1 + r lies between -1 and 1) exceeds 2048.
Flow FnNpv() {
    Flow flow;
    if (Errors(1, flow)) return flow;
    const double base = 1 + NumberOf(sheet::Top());
    sheet::CellRange r;
    if (base == 0 || !FlowRange(r)) return ErrResult(1);
    const double cells =
        double(r.last_column - r.first_column + 1) * double(r.last_row - r.first_row + 1);
    if (std::fabs(base) < 1 && cells * std::abs(std::ilogb(base)) > 2048) return ErrResult(1);
    double sum = 0, discount = 1;
    ValueType worst = ValueType::kInt16;
    EachCell(r, [&](int, int column, int row) {
        discount *= base;
        double v = 0;
        switch (CashFlow(column, row, v)) {
            case Flowing::kNumber: sum += v / discount; break;
            case Flowing::kNothing: break;
            case Flowing::kNa:
                if (worst != ValueType::kErr) worst = ValueType::kNa;
                break;
            case Flowing::kErr: worst = ValueType::kErr; break;
        }
    });
    if (worst != ValueType::kInt16) return TypeResult(1, worst);
    if (!(std::fabs(sum) < 0x1p1023)) return ErrResult(1);
    return DoubleResult(1, sum);
}

// @IRR(guess, range): the rate at which the flows' present value is 0, by Newton's method
// from the guess (below -1: from 0). The first cell is the flow at time 0 and must be a
// number other than 0; later cells are the flows of the following periods (anything but a
// number is a zero flow). The flows are gathered once into the free part of the value
// stack's text buffer: more than it holds is ERR.
//
// Each step computes f = c0 + sum ck v^k and f' = -sum k ck v^(k+1), v = 1 / (1 + rate).
// |f| below |c0| * 1e-7 is the answer. A step that f' cannot carry (|f| more than about 8
// times |f'|: their upper 16 bits differ by more than 0x30) halves the way to -1 instead,
// and five of those in a row give the int16 -1. A Newton step that lands at or below -1
// halves the way there as well. After 40 steps without an answer: ERR.
Flow FnIrr() {
    Flow flow;
    if (Errors(1, flow)) return flow;
    double rate = NumberOf(sheet::Top());
    if (rate < -1) rate = 0;
    sheet::CellRange r;
    if (!FlowRange(r)) return ErrResult(1);
    const double cells =
        double(r.last_column - r.first_column + 1) * double(r.last_row - r.first_row + 1);
    // The flows live past the top level's text, where nothing else is written meanwhile.
    char* scratch = sheet::g_stack.text + sheet::TextEnd();
    if (cells * sizeof(double) > sheet::TextRoom()) return ErrResult(1);
    const int n = static_cast<int>(cells);
    ValueType worst = ValueType::kInt16;
    bool first_ok = true;
    EachCell(r, [&](int k, int column, int row) {
        double v = 0;
        const Flowing kind = CashFlow(column, row, v);
        if (kind == Flowing::kErr) worst = ValueType::kErr;
        if (kind == Flowing::kNa && worst != ValueType::kErr) worst = ValueType::kNa;
        if (kind != Flowing::kNumber) v = 0;
        if (k == 0 && (kind == Flowing::kNothing || v == 0)) first_ok = false;
        std::memcpy(scratch + k * sizeof(double), &v, sizeof v);
    });
    if (worst != ValueType::kInt16) return TypeResult(1, worst);
    if (!first_ok) return ErrResult(1);
    auto flow_at = [scratch](int k) {
        double v;
        std::memcpy(&v, scratch + k * sizeof(double), sizeof v);
        return v;
    };
    const double c0 = flow_at(0);
    constexpr int kSteps = 40;
    constexpr int kHalvingsToGiveUp = 5;
    constexpr unsigned kFactorOfEight = 0x30;
    int halvings = 0;
    for (int step = 0; step < kSteps; ++step) {
        const double v = 1 / (1 + rate);
        double f = c0, derivative = 0, vk = 1;
        for (int k = 1; k < n; ++k) {
            const double c = flow_at(k);
            vk *= v;
            f += c * vk;
            derivative -= k * c * vk * v;
        }
        if (!std::isfinite(f) || !std::isfinite(derivative)) break;
        if (std::fabs(f) < std::fabs(c0) * 1e-7) {
            SetDouble(Result(1), rate, ValueType::kCoprocessor);
            StrictTop();
            return Flow::kNext;
        }
        const int high_f = static_cast<int>(HighBits(f));
        const int high_d = static_cast<int>(HighBits(derivative));
        if (high_f - high_d > static_cast<int>(kFactorOfEight)) {
            rate = (rate - 1) / 2;
            if (++halvings == kHalvingsToGiveUp) return Int16Result(1, -1);
            continue;
        }
        halvings = 0;
        const double next = rate - f / derivative;
        rate = next > -1 ? next : (rate - 1) / 2;
    }
    return ErrResult(1);
}

}  // namespace calc
