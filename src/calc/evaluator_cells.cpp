// Constants, reading cells, range operands and storing into a cell.
#include <cstring>

#include "calc/evaluator_run.h"
#include "sheet/worksheet_state.h"
#include "vm/virtual_store.h"

namespace calc {
namespace {

using sheet::CellFlags;
using sheet::CellPosition;
using sheet::CellRecord;
using sheet::StackLevel;
using sheet::ValueType;

inline bool TextKind(uint16_t flags) {
    const uint16_t k = flags & CellFlags::kKindMask;
    return k == CellFlags::kText || k == CellFlags::kCompactLabel;
}

}  // namespace

bool DesignatePosition(CellPosition p) {
    const int column = sheet::ColumnOfPosition(p);
    if (column < 0) return false;
    const int row = sheet::RecordForReading(p)->row;
    return sheet::Find(column, row) && sheet::CursorPosition() == p;
}

namespace {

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


bool PushCellAt(int column, int row, ReadForm form) {
    form = Effective(form);
    if (form == ReadForm::kValue && row > sheet::kMaxRow) return Ok(sheet::PushErr());
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column, row)) return Ok(sheet::PushInt16(0));
    const CellRecord rec = *sheet::RecordForReading(sheet::CursorPosition());
    return PushRecord(rec, form, [] { return sheet::CursorFound(); });
}

}  // namespace

// A cell operand: column - 1 (byte), row (word).
bool PushCell(const uint8_t* operand, ReadForm form) {
    return PushCellAt(operand[0] + 1, static_cast<int16_t>(ReadWord(operand + 1)), form);
}
// A database-relative cell: the record index is added to the row.
bool PushDbCell(const uint8_t* operand) {
    return PushCellAt(operand[0] + 1,
                      static_cast<int16_t>(ReadWord(operand + 1)) + g_eval.record_index,
                      ReadForm::kValue);
}

bool PushCellValue(int column, int row) { return PushCellAt(column, row, ReadForm::kValue); }

bool PushDirectRecord(const CellRecord& rec, ReadForm form, CellPosition p) {
    return PushRecord(rec, form, [p] { return DesignatePosition(p); });
}

bool PushDirect(const uint8_t* operand, ReadForm form) { return PushDirectFast(operand, form); }

namespace {

// --- Ranges ------------------------------------------------------------------------------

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


// 505: the top value into the cell its operand names; an absent cell is created first
// with the attribute triple (0, 0x4200, 0).
// Creating the cell moves records, and with them perhaps the running code page: the run
// then goes on at the same offset of the page fetched again (kMoved).
Flow StoreIntoCell(const uint8_t* operand, Exec& run) {
    Page& pg = run.page;
    const uint8_t* next = operand + 3;
    Flow flow = Flow::kNext;
    const int column = operand[0] + 1;
    const int row = static_cast<int16_t>(ReadWord(operand + 1));
    if (column > sheet::kLastSheetColumn || row < 1 || row > sheet::kMaxRow) {
        if (sheet::StackDepth() >= g_eval.base_level) sheet::Pop();
        return flow;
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
        const auto offset = next - pg.base;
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
        run.pc = pg.base + offset;
        flow = Flow::kMoved;
        if (!sheet::Find(column, row)) return flow;
        if (!found && sheet::SetAttributes({0, 0x4200, 0}) != sheet::StoreStatus::kOk) return flow;
    }
    const CellPosition target = sheet::CursorPosition();
    if (sheet::StackDepth() < g_eval.base_level) {
        StoreValueInto(target, nullptr);
        return flow;
    }
    const bool text = sheet::TopIs(ValueType::kString);
    StoreValueInto(target, &sheet::Top());
    if (!text) sheet::Pop();
    return flow;
}


// The range register a range operation sets.
sheet::CellRange& Register(uint16_t word) {
    switch (static_cast<RangeRegister>(DetailOf(word))) {
        case RangeRegister::kDbInput: return g_eval.db_input;
        case RangeRegister::kCriteria: return g_eval.criteria;
        case RangeRegister::kRange: break;
    }
    return g_eval.range;
}

}  // namespace

namespace exec {

Flow PushReal(Exec&, const uint8_t* operand, uint16_t) { return Pushed(PushRealOperand(operand)); }
Flow PushInt(Exec&, const uint8_t* operand, uint16_t) { return Pushed(PushIntOperand(operand)); }
Flow PushLong(Exec&, const uint8_t* operand, uint16_t) { return Pushed(PushLongOperand(operand)); }

Flow PushString(Exec& run, const uint8_t* operand, uint16_t) {
    return Pushed(PushStringOperand(operand, run.page.limit));
}

Flow ReadCell(Exec&, const uint8_t* operand, uint16_t word) {
    return Pushed(PushCell(operand, static_cast<ReadForm>(DetailOf(word))));
}

Flow ReadDirect(Exec&, const uint8_t* operand, uint16_t word) {
    return Pushed(PushDirectFast(operand, static_cast<ReadForm>(DetailOf(word))));
}

Flow ReadDbCell(Exec&, const uint8_t* operand, uint16_t) { return Pushed(PushDbCell(operand)); }

Flow BadReference(Exec&, const uint8_t*, uint16_t) { return Pushed(Ok(sheet::PushErr())); }

// RANGE, DBINPUT, CRITERIA and their database-relative forms, whose rows count from the
// record being matched.
Flow SetRange(Exec&, const uint8_t* operand, uint16_t word) {
    const bool relative = RowOf(word).flags & kDbRelative;
    Register(word) = relative ? RangeOf(operand, g_eval.record_index) : RangeOf(operand);
    return Flow::kNext;
}

Flow RangeOfText(Exec&, const uint8_t*, uint16_t word) {
    Register(word) = RangeOfTopText();
    return Flow::kNext;
}

Flow PushRangeValue(Exec&, const uint8_t* operand, uint16_t) {
    return Pushed(Ok(sheet::PushRange(RangeOf(operand))));
}

Flow RangeValueOfText(Exec&, const uint8_t*, uint16_t) {
    const sheet::CellRange r = RangeOfTopText();
    return Pushed(Ok(r.first_column >= 1 ? sheet::PushRange(r) : sheet::PushErr()));
}

Flow Store(Exec& run, const uint8_t* operand, uint16_t) {
    return StoreIntoCell(operand, run);
}

}  // namespace exec
}  // namespace calc
