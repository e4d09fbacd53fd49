// The database functions: @DSUM @DAVG @DCOUNT @DMIN @DMAX @DVAR @DSTD(input, field,
// criteria) give what @SUM, @AVG, @COUNT, @MIN, @MAX, @VAR and @STD give over the field's
// cells of the records the criteria select (calc/criteria.h), blank and absent cells left
// out.
//
// The code leaves the field offset on the stack and sets the input range (450) and the
// criteria range (451) just before the function. The criteria are compiled behind the
// compile buffer's fill position and the positions put back afterwards; the input range
// register is cleared however the function ends, so that no later compile sees it.
#include "calc/criteria.h"
#include "calc/function_args.h"

namespace calc {
namespace {

using namespace fn;

// The two range registers, cleared.
void ClearDatabase() {
    g_database.input = {};
    g_database.criteria = {};
    g_eval.db_input.first_column = 0;
}

Flow Database(AggregateKind kind, Accumulate what, Flow (*finish)()) {
    sheet::CellRange in = g_eval.db_input, criteria = g_eval.criteria;
    sheet::NormaliseRange(in);
    sheet::NormaliseRange(criteria);
    StackLevel& t = sheet::Top();
    if (IsError(t.type)) {
        ClearDatabase();
        if (t.type == ValueType::kRange) SetType(t, ValueType::kErr);
        return Flow::kNext;
    }
    int offset = 0;
    if (!Int16Of(t, offset) || offset < 0 || offset > in.last_column - in.first_column ||
        in.first_column < 1 || in.first_row < 1 || criteria.first_column < 1 ||
        criteria.first_row < 1) {
        ClearDatabase();
        SetType(t, ValueType::kErr);
        return Flow::kNext;
    }
    OpenAccumulator(kind);

    // A database function inside a criterion runs its own search: this one's comes back.
    const CriteriaSearch outer = g_criteria;
    g_database.input = in;
    g_database.criteria = criteria;
    if (CompileCriteria() != CriteriaStatus::kOk) {
        g_criteria = outer;
        ClearDatabase();
        g_aggregates.at[sheet::StackDepth()].open = false;
        SetType(sheet::Top(), ValueType::kErr);
        return Flow::kNext;
    }
    const int field = in.first_column + offset;
    while (NextMatchingRecord(+1)) {
        const auto row = static_cast<int16_t>(in.first_row + 1 + g_criteria.record_index);
        (void)AccumulateInto(what, {static_cast<int16_t>(field), row,
                                    static_cast<int16_t>(field), row});
    }
    ReleaseCriteria();
    g_criteria = outer;
    ClearDatabase();
    return finish();
}

}  // namespace

Flow FnDsum() {
    return Database(AggregateKind::kSum, Accumulate::kSum, FnSum);
}
Flow FnDavg() {
    return Database(AggregateKind::kSum, Accumulate::kSum, FnAvg);
}
Flow FnDcount() {
    return Database(AggregateKind::kSum, Accumulate::kCount, FnCount);
}
Flow FnDmin() {
    return Database(AggregateKind::kMin, Accumulate::kMin, FnMin);
}
Flow FnDmax() {
    return Database(AggregateKind::kMax, Accumulate::kMax, FnMax);
}
Flow FnDvar() {
    return Database(AggregateKind::kSum, Accumulate::kSquares, FnVar);
}
Flow FnDstd() {
    return Database(AggregateKind::kSum, Accumulate::kSquares, FnStd);
}

}  // namespace calc
