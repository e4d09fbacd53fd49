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
#include "vm/virtual_store.h"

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
// The first record of the column that reaches the row (its end when none does), by lookup.
[[gnu::noinline]] sheet::CellPosition FindFirstReaching(int column, int row) {
    sheet::CellPosition p;
    {
        sheet::ReadOnlyLookups read_only;
        if (sheet::Find(column, row))
            p = sheet::CursorPosition();
        else
            p = {sheet::g_cursor.insert_page, sheet::g_cursor.insert_offset};
    }
    if (p.page < 0) return sheet::ColumnStart(column + 1);
    g_aggregates.finger_column = static_cast<int16_t>(column);
    g_aggregates.finger = p;
    return p;
}

// The same, from where the column's last walk started when that record still lies in the
// column at or above the row: neighbouring formulas sum neighbouring windows. Only the
// store's present layout is trusted, never the remembered record itself.
[[gnu::always_inline]] inline sheet::CellPosition FirstReaching(int column, int row,
                                                               sheet::CellPosition end) {
    constexpr int kFingerSteps = 32;
    Aggregates& g = g_aggregates;
    // Positions in the sequence as one number each: page, then offset.
    auto key = [](sheet::CellPosition p) {
        return static_cast<uint32_t>(p.page) << 16 | static_cast<uint16_t>(p.offset);
    };
    if (g.finger_column == column) {
        sheet::CellPosition p = g.finger;
        const uint32_t end_key = key(end);
        if (key(p) >= key(sheet::ColumnStart(column)) && key(p) < end_key &&
            sheet::RecordForReading(p)->row <= row) {
            for (int step = 0; step < kFingerSteps; ++step) {
                if (key(p) == end_key || sheet::RecordForReading(p)->LastRow() >= row) {
                    g.finger = p;
                    return p;
                }
                p = sheet::NextPosition(p);
            }
        }
    }
    return FindFirstReaching(column, row);
}

// The records are walked page by page with the sums in registers; numbers and integers,
// what ranges hold most, are added without leaving the loop, in the order of the records
// (the order decides the double sum's last bits).
template <Accumulate what>
void AddColumnOf(Accumulator& a, int column, int first_row, int last_row) {
    const sheet::CellPosition end = sheet::ColumnStart(column + 1);
    sheet::CellPosition at = FirstReaching(column, first_row, end);
    constexpr bool numbers = what == Accumulate::kSum || what == Accumulate::kCount ||
                             what == Accumulate::kSquares;
    constexpr bool squares = what == Accumulate::kSquares;
    double sum = a.double_sum, sum_of_squares = a.squares;
    int32_t integer_sum = a.integer_sum, count = a.count;
    bool has_double = a.has_double;
    auto keep = [&] {
        a.double_sum = sum;
        a.squares = sum_of_squares;
        a.integer_sum = integer_sum;
        a.count = count;
        a.has_double = has_double;
    };
    constexpr uint16_t kKindState = CellFlags::kKindMask | CellFlags::kStateMask;
    while (at.page != end.page || at.offset != end.offset) {
        const uint8_t* base = vm::PageForReading(at.page);
        const auto* rec = reinterpret_cast<const sheet::CellRecord*>(base + at.offset);
        const auto* stop = reinterpret_cast<const sheet::CellRecord*>(
            base + (at.page == end.page ? end.offset : sheet::kPageFill));
        while (rec < stop) {
            if constexpr (numbers) {
                // Plain numbers side by side, what ranges hold most, in a loop of their own.
                int n = 0;
                for (; rec < stop && rec->row <= last_row && (rec->flags & kKindState) == CellFlags::kNumber;
                     ++rec, ++n) {
                    const double x = rec->Number();
                    sum += x;
                    if constexpr (squares) sum_of_squares += x * x;
                }
                if (n) {
                    count += n;
                    has_double = true;
                }
                if (rec == stop) break;
            }
            const sheet::CellRecord& r = *rec++;
            if (r.row > last_row) {
                keep();
                return;
            }
            const uint16_t kind_state = r.flags & kKindState;
            if (numbers && kind_state == CellFlags::kInteger) {
                const int32_t v = r.Integer();
                ++count;
                const int64_t s = int64_t{integer_sum} + v;
                if (s >= INT32_MIN && s <= INT32_MAX) {
                    integer_sum = static_cast<int32_t>(s);
                } else {  // the integer sum moves into the double sum
                    sum += static_cast<double>(integer_sum);
                    integer_sum = v;
                    has_double = true;
                }
                if constexpr (squares) sum_of_squares += static_cast<double>(v) * v;
                continue;
            }
            StackLevel v{};
            if (!RecordValue(r, v)) continue;
            // A run of labels counts once for each of its rows inside the range.
            const int rows =
                std::min<int>(r.LastRow(), last_row) - std::max<int>(r.row, first_row) + 1;
            keep();
            Add(a, what, v, std::max(rows, 1));
            sum = a.double_sum;
            sum_of_squares = a.squares;
            integer_sum = a.integer_sum;
            count = a.count;
            has_double = a.has_double;
        }
        at = at.page == end.page ? end : sheet::CellPosition{static_cast<int16_t>(at.page + 1), 0};
    }
    keep();
}

void AddColumn(Accumulator& a, Accumulate what, int column, int first_row, int last_row) {
    switch (what) {
        case Accumulate::kSum: return AddColumnOf<Accumulate::kSum>(a, column, first_row, last_row);
        case Accumulate::kCount: return AddColumnOf<Accumulate::kCount>(a, column, first_row, last_row);
        case Accumulate::kSquares:
            return AddColumnOf<Accumulate::kSquares>(a, column, first_row, last_row);
        case Accumulate::kMax: return AddColumnOf<Accumulate::kMax>(a, column, first_row, last_row);
        case Accumulate::kMin: return AddColumnOf<Accumulate::kMin>(a, column, first_row, last_row);
    }
}

// Adds the range's existing, non-blank cells to `a`; `column` adds one column.
template <typename Column>
[[gnu::always_inline]] inline void AddRangeTo(Accumulator& a, sheet::CellRange r, Column column) {
    if (r.first_column > r.last_column || r.first_row > r.last_row) sheet::NormaliseRange(r);
    if (r.first_column < 1 || r.first_row < 1) {
        a.error = Worst(a.error, ValueType::kErr);
        return;
    }
    const int last_column = std::min<int>(r.last_column, sheet::kLastSheetColumn);
    for (int c = r.first_column; c <= last_column; ++c) column(c, r.first_row, r.last_row);
}
void AddRangeTo(Accumulator& a, Accumulate what, sheet::CellRange r) {
    AddRangeTo(a, r, [&](int c, int first, int last) { AddColumn(a, what, c, first, last); });
}

Flow AddRange(Accumulate what, sheet::CellRange r) {
    Accumulator* a = AccumulatorAt(sheet::StackDepth());
    if (a) AddRangeTo(*a, what, r);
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
namespace {
// @SUM and @AVG of an accumulator that met no ERR or NA, into the top level.
Flow SumOf(const Accumulator& a) {
    if (!a.has_double) {
        SetInt32(sheet::Top(), a.integer_sum);
        return Flow::kNext;
    }
    // Without integers the double sum is the sum (adding 0 would only turn -0 into 0).
    if (a.integer_sum == 0 && a.double_sum != 0) return Result(a.double_sum);
    return Result(a.integer_sum + a.double_sum);
}
Flow AverageOf(const Accumulator& a) {
    if (a.count == 0) {
        sheet::Top().type = ValueType::kErr;
        return Flow::kNext;
    }
    return Result((a.integer_sum + a.double_sum) / a.count);
}
}  // namespace

Flow FnSum() {
    Accumulator* a = Finish();
    return a ? SumOf(*a) : Flow::kNext;
}

Flow FnAvg() {
    Accumulator* a = Finish();
    return a ? AverageOf(*a) : Flow::kNext;
}

Flow SumOfRange(const sheet::CellRange& r, bool average) {
    if (!Ok(sheet::PushErr())) return Flow::kAbandon;
    Accumulator a{};
    a.kind = AggregateKind::kSum;
    AddRangeTo(a, r, [&a](int c, int first, int last) {
        AddColumnOf<Accumulate::kSum>(a, c, first, last);
    });
    if (a.error) {
        sheet::Top().type = static_cast<ValueType>(a.error);
        return Flow::kNext;
    }
    return average ? AverageOf(a) : SumOf(a);
}

Flow FnCount() {
    Accumulator* a = Finish();
    if (!a) return Flow::kNext;
    StackLevel& t = sheet::Top();
    t.type = ValueType::kInt32;
    t.slot.integer = a->count;
    return Flow::kNext;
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
