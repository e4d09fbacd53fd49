// The aggregates: @SUM, @AVG, @COUNT, @MIN, @MAX, @VAR and @STD (the database functions
// finish with the same operations).
//
//   454|455|456  { argument ( 462..466 | 467..471 ) | 457..461 cell }  80..84, 87, 88
//
// The start operation pushes a level that stands for the accumulator (its value is ERR, so
// code that misuses it computes ERR); each argument is added in turn; the function's own
// operation replaces the level with the result.
#include <algorithm>
#include <cmath>

#include "calc/evaluator_run.h"
#include "calc/functions_table.h"
#include "sheet/cell_store.h"

namespace calc {

Aggregates g_aggregates;

namespace {

using sheet::CellFlags;
using sheet::StackLevel;
using sheet::ValueType;

inline uint8_t Worst(uint8_t a, ValueType b) {
    const auto e = static_cast<uint8_t>(ValueType::kErr);
    const auto n = static_cast<uint8_t>(ValueType::kNa);
    if (a == e || b == ValueType::kErr || b == ValueType::kRange) return e;
    return n;
}

// The accumulator of the level, or null when the level holds none.
Accumulator* AccumulatorAt(int level) {
    if (level < 1 || level > sheet::kTopLevel) return nullptr;
    Accumulator& a = g_aggregates.at[level];
    if (!a.open || sheet::g_stack.levels[level].type != ValueType::kErr) return nullptr;
    return &a;
}

// Integers stay exact in the 32-bit sum until it would overflow; then it moves into the
// double sum.
void AddInteger(Accumulator& a, int64_t v) {
    const int64_t s = a.integer_sum + v;
    if (s >= INT32_MIN && s <= INT32_MAX) {
        a.integer_sum = static_cast<int32_t>(s);
        return;
    }
    a.double_sum += static_cast<double>(a.integer_sum);
    a.integer_sum = static_cast<int32_t>(v);
    a.has_double = true;
}

// Adds one value (`times` rows of the same label in a run); strings count as 0.
void Add(Accumulator& a, Accumulate what, const StackLevel& v, int times = 1) {
    switch (v.type) {
        case ValueType::kNa:
        case ValueType::kErr:
        case ValueType::kRange:
            a.error = Worst(a.error, v.type);
            return;
        default:
            break;
    }
    if (what == Accumulate::kMax || what == Accumulate::kMin) {
        StackLevel value = v;
        if (value.type == ValueType::kString) {
            value.type = ValueType::kInt16;
            value.length = 0;
        }
        if (value.type == ValueType::kCoprocessor) value.type = ValueType::kDouble;
        const double x = NumberOf(value), best = NumberOf(a.extreme);
        const bool better = what == Accumulate::kMax ? x > best : x < best;
        if (!a.has_extreme || better) a.extreme = value;
        a.has_extreme = true;
        return;
    }
    a.count += times;
    const double x = NumberOf(v);
    if (IsDouble(v.type)) {
        a.double_sum += x * times;
        a.has_double = true;
    } else {
        AddInteger(a, static_cast<int64_t>(x) * times);
    }
    a.squares += x * x * times;
}

// A cell record as an aggregate reads it; false for blank cells, which do not count.
bool RecordValue(const sheet::CellRecord& rec, StackLevel& v) {
    switch (rec.State()) {
        case CellFlags::kBlank:
            return false;
        case CellFlags::kErr:
            v.type = ValueType::kErr;
            return true;
        case CellFlags::kNa:
            v.type = ValueType::kNa;
            return true;
        default:
            break;
    }
    switch (rec.Kind()) {
        case CellFlags::kNumber:
            v.type = ValueType::kDouble;
            v.slot.number = rec.Number();
            return true;
        case CellFlags::kInteger:
            v.type = ValueType::kInt32;
            v.slot.integer = rec.Integer();
            return true;
        default:  // labels count as 0
            v.type = ValueType::kString;
            v.length = 0;
            return true;
    }
}

// Adds the records of one column whose rows lie in first_row..last_row, walking the
// records directly from the first one that reaches first_row.
// The first record of the column that reaches the row (its end when none does). Neighbouring
// formulas sum neighbouring windows, so the search starts from where the column's last walk
// started when that record still lies in the column at or above the row; only the store's
// present layout is trusted, never the remembered record itself.
sheet::CellPosition FirstReaching(int column, int row) {
    constexpr int kFingerSteps = 32;
    const sheet::CellPosition start = sheet::ColumnStart(column);
    const sheet::CellPosition end = sheet::ColumnStart(column + 1);
    Aggregates& g = g_aggregates;
    if (g.finger_column == column) {
        sheet::CellPosition p = g.finger;
        const int32_t at = sheet::Ordinal(p);
        if (at >= sheet::Ordinal(start) && at < sheet::Ordinal(end) &&
            sheet::RecordForReading(p)->row <= row) {
            for (int step = 0; step < kFingerSteps; ++step) {
                if (p == end || sheet::RecordForReading(p)->LastRow() >= row) {
                    g.finger = p;
                    return p;
                }
                p = sheet::NextPosition(p);
            }
        }
    }
    sheet::CellPosition p;
    {
        sheet::ReadOnlyLookups read_only;
        if (sheet::Find(column, row))
            p = sheet::CursorPosition();
        else
            p = {sheet::g_cursor.insert_page, sheet::g_cursor.insert_offset};
    }
    if (p.page < 0) return end;
    g.finger_column = static_cast<int16_t>(column);
    g.finger = p;
    return p;
}

void AddColumn(Accumulator& a, Accumulate what, int column, int first_row, int last_row) {
    sheet::CellPosition at = FirstReaching(column, first_row);
    const sheet::CellPosition end = sheet::ColumnStart(column + 1);
    for (; !(at == end); at = sheet::NextPosition(at)) {
        const sheet::CellRecord& rec = *sheet::RecordForReading(at);
        if (rec.row > last_row) break;
        // The two kinds ranges hold most, summed without leaving the loop.
        const uint16_t kind_state = rec.flags & (CellFlags::kKindMask | CellFlags::kStateMask);
        if (what == Accumulate::kSum || what == Accumulate::kCount ||
            what == Accumulate::kSquares) {
            if (kind_state == CellFlags::kNumber) {
                const double x = rec.Number();
                ++a.count;
                a.double_sum += x;
                a.has_double = true;
                a.squares += x * x;
                continue;
            }
            if (kind_state == CellFlags::kInteger) {
                const double x = rec.Integer();
                ++a.count;
                AddInteger(a, rec.Integer());
                a.squares += x * x;
                continue;
            }
        }
        StackLevel v{};
        if (!RecordValue(rec, v)) continue;
        // A run of labels counts once for each of its rows inside the range.
        const int rows =
            std::min<int>(rec.LastRow(), last_row) - std::max<int>(rec.row, first_row) + 1;
        Add(a, what, v, std::max(rows, 1));
    }
}

Flow AddRange(Accumulate what, sheet::CellRange r) {
    Accumulator* a = AccumulatorAt(sheet::StackDepth());
    if (!a) return Flow::kNext;
    sheet::NormaliseRange(r);
    if (r.first_column < 1 || r.first_row < 1) {
        a->error = Worst(a->error, ValueType::kErr);
        return Flow::kNext;
    }
    const int last_column = std::min<int>(r.last_column, sheet::kLastSheetColumn);
    for (int c = r.first_column; c <= last_column; ++c)
        AddColumn(*a, what, c, r.first_row, r.last_row);
    return Flow::kNext;
}

// The finishing operation's accumulator (the top level), closed; null when there is none,
// in which case the top becomes ERR.
Accumulator* Finish() {
    Accumulator* a = AccumulatorAt(sheet::StackDepth());
    if (!a) {
        sheet::Top().type = ValueType::kErr;
        return nullptr;
    }
    a->open = false;
    if (a->error) {
        sheet::Top().type = static_cast<ValueType>(a->error);
        return nullptr;
    }
    return a;
}

Flow Result(double v) {
    const Flow f = ReplaceTopWithResult(v);
    if (f == Flow::kNext) StrictTop();
    return f;
}

}  // namespace

Flow AccumulateInto(Accumulate what, const sheet::CellRange& r) { return AddRange(what, r); }

void OpenAccumulator(AggregateKind kind) {
    sheet::Top().type = ValueType::kErr;
    Accumulator& a = g_aggregates.at[sheet::StackDepth()];
    a = Accumulator{};
    a.open = true;
    a.kind = kind;
}

void ResetAggregates() {
    g_aggregates = Aggregates{};
    g_aggregates.finger_column = -1;
}

// @SUM: the integer sum plus the double sum; an int32 when nothing went into the double sum.
Flow FnSum() {
    Accumulator* a = Finish();
    if (!a) return Flow::kNext;
    if (!a->has_double) {
        StackLevel& t = sheet::Top();
        t.type = ValueType::kInt32;
        t.slot.integer = a->integer_sum;
        return Flow::kNext;
    }
    return Result(a->integer_sum + a->double_sum);
}

Flow FnCount() {
    Accumulator* a = Finish();
    if (!a) return Flow::kNext;
    StackLevel& t = sheet::Top();
    t.type = ValueType::kInt32;
    t.slot.integer = a->count;
    return Flow::kNext;
}

Flow FnAvg() {
    Accumulator* a = Finish();
    if (!a) return Flow::kNext;
    if (a->count == 0) {
        sheet::Top().type = ValueType::kErr;
        return Flow::kNext;
    }
    return Result((a->integer_sum + a->double_sum) / a->count);
}

namespace {
Flow Extreme() {
    Accumulator* a = Finish();
    if (!a) return Flow::kNext;
    StackLevel& t = sheet::Top();
    if (!a->has_extreme) {
        t.type = ValueType::kErr;
        return Flow::kNext;
    }
    t.type = a->extreme.type;
    t.length = a->extreme.length;
    t.slot = a->extreme.slot;
    StrictTop();
    return Flow::kNext;
}
}  // namespace

Flow FnMin() {
    return Extreme();
}

namespace {
// The population variance: (count * squares - sum^2) / count^2; what rounding makes
// negative is 0. Nothing counted is ERR.
bool Variance(double& v) {
    Accumulator* a = Finish();
    if (!a) return false;
    if (a->count == 0) {
        sheet::Top().type = ValueType::kErr;
        return false;
    }
    const double n = a->count;
    const double sum = a->integer_sum + a->double_sum;
    v = (n * a->squares - sum * sum) / (n * n);
    if (v < 0) v = 0;
    return true;
}
}  // namespace

Flow FnVar() {
    double v;
    return Variance(v) ? Result(v) : Flow::kNext;
}

Flow FnStd() {
    double v;
    return Variance(v) ? Result(std::sqrt(v)) : Flow::kNext;
}
Flow FnMax() {
    return Extreme();
}

namespace exec {

// 454, 455, 456: pushes an empty accumulator.
Flow StartAggregate(Exec&, const uint8_t*, uint16_t word) {
    if (sheet::PushErr() != sheet::StackStatus::kOk) return Flow::kAbandon;
    OpenAccumulator(static_cast<AggregateKind>(DetailOf(word)));
    return Flow::kNext;
}

// 467-471: the top value into the accumulator below it (the value is popped).
Flow AccumulateValue(Exec&, const uint8_t*, uint16_t word) {
    Accumulator* a = AccumulatorAt(sheet::StackDepth() - 1);
    if (a) calc::Add(*a, static_cast<Accumulate>(DetailOf(word)), sheet::Top());
    sheet::Pop();
    return Flow::kNext;
}

// 462-466: every existing, non-blank cell of the current range operand.
Flow AccumulateRange(Exec&, const uint8_t*, uint16_t word) {
    return AddRange(static_cast<Accumulate>(DetailOf(word)), g_eval.range);
}

// 457-461: one cell (its 3-byte operand), as a range of one cell.
Flow AccumulateCell(Exec&, const uint8_t* operand, uint16_t word) {
    const auto column = static_cast<int16_t>(operand[0] + 1);
    const auto row = static_cast<int16_t>(ReadWord(operand + 1));
    return AddRange(static_cast<Accumulate>(DetailOf(word)), {column, row, column, row});
}

}  // namespace exec
}  // namespace calc
