/*
 * Compiles a database criteria range into one condition in the compile buffer and runs it against
 * the records of the input range. CompileCriteria goes first: it turns criterion cells into code
 * for a value, joins the cells of a row with ANDTHEN and the rows with ORELSE, and keeps the
 * code's start in g_criteria. NextMatchingRecord then steps the record index, runs that code for
 * the record and looks at the value left on the sheet stack. The handlers in exec do the joining
 * and the text matching during those runs. ReleaseCriteria comes last, because the code occupies
 * the shared compile buffer until then.
 */
#include "calc/criteria.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "calc/code_loader.h"
#include "calc/evaluator_run.h"
#include "calc/parser.h"
#include "core/ascii.h"
#include "sheet/cell_store.h"

namespace calc {

CriteriaSearch g_criteria;

namespace {

using sheet::CellFlags;
using sheet::CellRange;
using sheet::StackLevel;
using sheet::ValueType;

// --- Emitting into the compile buffer ----------------------------------------------------

struct Emitter {
    // Set when a write does not fit, and not cleared again: that write is dropped whole, the fill
    // position stays, and CompileCriteria turns the flag into kTooLong at its end.
    bool overflow = false;

    int Here() const { return g_compile.fill; }
    void Bytes(const void* p, int n) {
        if (g_compile.fill + n > kCompileBufferBytes) {
            overflow = true;
            return;
        }
        std::memcpy(g_compile.bytes + g_compile.fill, p, static_cast<size_t>(n));
        g_compile.fill += n;
    }
    void Word(uint16_t w) {
        const uint8_t b[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
        Bytes(b, 2);
    }
    void Operation(Op op) { Word(ExecutableWord(Number(op))); }
    // A jump's operation and a placeholder operand; the operand's offset.
    int Jump(Op op) {
        Operation(op);
        const int at = Here();
        Word(0);
        return at;
    }
    // The 3-byte cell operand (column - 1, row).
    void Cell(Op op, int column, int row) {
        Operation(op);
        // Column 3, row 300 gives the bytes 2, 44, 1: the column counts from 0 and the row goes
        // low byte first.
        const uint8_t b[3] = {static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row),
                              static_cast<uint8_t>(row >> 8)};
        Bytes(b, 3);
    }
};

// Makes the jump whose operand lies at `operand` land on `target` (counted from the end
// of the operand). -1: no jump pending.
void Patch(int operand, int target) {
    if (operand < 0) return;
    // With the operand at 10 and the target at 30 the word is 18, and Join comes back to 10 + 2 +
    // 18 = 30.
    const int distance = target - (operand + 2);
    g_compile.bytes[operand] = static_cast<uint8_t>(distance);
    g_compile.bytes[operand + 1] = static_cast<uint8_t>(distance >> 8);
}

// --- Reading the criterion cells ---------------------------------------------------------

// Whether two cells are equal by the "=" rules (letters without regard to case).
bool CellsEqual(int c1, int r1, int c2, int r2) {
    // The evaluator's own operator compares the two values on the stack. When the second value
    // cannot be pushed, the first has to be popped, or it would stay behind.
    if (!PushCellValue(c1, r1)) return false;
    if (!PushCellValue(c2, r2)) {
        sheet::Pop();
        return false;
    }
    (void)RunOperator(Number(Op::kEq), false);
    const StackLevel& t = sheet::Top();
    // A result that is not a number, such as ERR, counts as not equal.
    const bool equal = t.type == ValueType::kInt16 && t.length != 0;
    sheet::Pop();
    return equal;
}

// The field column the criterion in column `column` tests: its field name (the cell above
// in the criteria range's first row) found in the input range's first row.
CriteriaStatus FieldColumn(int column, int& field) {
    const CellRange& in = g_database.input;
    const int name_row = g_database.criteria.first_row;
    {
        sheet::ReadOnlyLookups read_only;
        if (!sheet::Find(column, name_row)) return CriteriaStatus::kNoFieldName;
    }
    // The search goes left to right, so of two fields with the same name the leftmost is taken.
    for (int c = in.first_column; c <= in.last_column; ++c) {
        if (CellsEqual(column, name_row, c, in.first_row)) {
            field = c;
            return CriteriaStatus::kOk;
        }
    }
    return CriteriaStatus::kUnknownField;
}

inline bool IsTextKind(uint16_t flags) {
    const uint16_t kind = flags & CellFlags::kKindMask;
    return kind == CellFlags::kText || kind == CellFlags::kCompactLabel;
}

// The last row from `first` to `last` that holds a record in the column; first - 1 when none.
int LastUsedRow(int column, int first, int last) {
    sheet::ReadOnlyLookups read_only;
    if (sheet::Find(column, last)) return last;
    // The failed lookup leaves the place where a record for `last` would be inserted. The record
    // just ahead of it is the column's last one above that row, unless the place is the column's
    // start. With records in rows 2 and 5 and a range of 2 to 9, the one ahead is row 5's.
    if (sheet::g_cursor.insert_page < 0) return first - 1;
    const sheet::CellPosition start = sheet::ColumnStart(column);
    const int32_t at = sheet::Ordinal({sheet::g_cursor.insert_page, sheet::g_cursor.insert_offset});
    if (at <= sheet::Ordinal(start)) return first - 1;
    const sheet::CellRecord* before = sheet::RecordForReading(sheet::PositionOf(at - 1));
    // A record can cover several rows, so its last row is what counts, cut to the range.
    return before->LastRow() >= first ? std::min<int>(before->LastRow(), last) : first - 1;
}

// --- Criteria ------------------------------------------------------------------------------

// The operations whose references become database-relative, and the forms they become.
Op RelativeForm(int number) {
    switch (static_cast<Op>(number)) {
        case Op::kCell:
        case Op::kLogicalCell:
        case Op::kNumberCell:
            return Op::kDbCell;
        case Op::kRevSubCell: return Op::kRevSubDbCell;
        case Op::kRevDivCell: return Op::kRevDivDbCell;
        case Op::kRevPowCell: return Op::kRevPowDbCell;
        case Op::kRange: return Op::kDbRange;
        case Op::kDbInput: return Op::kDbDbInput;
        case Op::kCriteria: return Op::kDbCriteria;
        default:
            break;
    }
    // The direct cell operators and their database forms are numbered in the same order, so one
    // fixed distance leads from each to its partner. A number returned unchanged means that the
    // operation has no database form.
    if ((number >= Number(Op::kNegCell) && number <= Number(Op::kNotCell)) ||
        number == Number(Op::kConcatCell))
        return static_cast<Op>(number + (Number(Op::kNegDbCell) - Number(Op::kNegCell)));
    return static_cast<Op>(number);
}

// The formula of criterion cell (column, row), copied with its references made relative;
// false when it has no code to copy.
bool CopyFormula(Emitter& e, int column, int row) {
    static std::vector<uint8_t> code;  // kept, so that a search allocates once
    // Stored code has its references as coordinates whether or not the chain is linked. Each
    // refusal below comes before anything is emitted, so the caller can emit the cell's value in
    // the same place instead.
    if (!ReadStoredCode(column + sheet::kCodeColumnBase, row, code)) return false;
    if (code.size() < 2 + kStartOperandBytes) return false;
    const int start = ReadWord(code.data());
    if (start != Number(Op::kFormula) && start != Number(Op::kFormulaInteger)) return false;
    const uint16_t word = ReadWord(code.data() + 5);
    size_t at = 2 + kStartOperandBytes;
    // A single-reference formula has no operations, just the 3-byte cell operand behind its start,
    // so the operation is supplied here.
    if (word & kStartSingleReference) {
        if (code.size() < at + 3) return false;
        const uint8_t* operand = code.data() + at;
        const int c = operand[0] + 1, r = static_cast<int16_t>(ReadWord(operand + 1));
        e.Operation(CellIsDatabaseRelative(c, r) ? Op::kDbCell : Op::kCell);
        e.Bytes(operand, 3);
        return true;
    }
    const size_t end = std::min(code.size(), at + (word & kStartLengthMask));
    while (at + 2 <= end) {
        const int number = ReadWord(code.data() + at);
        const uint8_t* operand = code.data() + at + 2;
        const int size = OperandBytes(number, operand, static_cast<int>(end - at - 2));
        // END is not copied: it would end the run before the ANDTHEN, ORELSE or CONDITION that
        // follows the formula.
        if (size < 0 || number == Number(Op::kEnd)) break;
        Op op = static_cast<Op>(number);
        const Op relative = RelativeForm(number);
        if (relative != op) {
            bool inside;
            if (kOperations[number].operand == Operand::kRange) {
                inside = RangeIsDatabaseRelative(RangeOf(operand));
            } else {
                inside = CellIsDatabaseRelative(operand[0] + 1,
                                                static_cast<int16_t>(ReadWord(operand + 1)));
            }
            // A reference that is not database-relative keeps its form and names the same cell for
            // every record.
            if (inside) op = relative;
        }
        // The operand bytes are copied as they are and the operation is still one word, so
        // distances inside the formula do not change and its relative jumps land where they did.
        e.Operation(op);
        e.Bytes(operand, size);
        at += 2 + static_cast<size_t>(size);
    }
    return true;
}

// A text criterion: the text as an expression when it compiles and the field's first data
// cell is a number; otherwise a text match against the text in capitals.
void TextCriterion(Emitter& e, std::string_view text, int field) {
    const CellRange& in = g_database.input;
    const int first_data = in.first_row + 1;
    const int before = g_compile.fill;
    const bool quiet = g_parser.quiet;
    // Text that does not compile is an ordinary case here, so quiet is set for this one call and
    // then put back.
    g_parser.quiet = true;
    const CompileResult r = CompileText(text);
    g_parser.quiet = quiet;
    bool number_field = false;
    {
        sheet::ReadOnlyLookups read_only;
        // The field's first data cell alone decides; an empty one counts as not a number and leads
        // to the text match.
        number_field = sheet::Find(field, first_data) && !IsTextKind(sheet::g_cursor.flags);
    }
    if (r.Ok() && number_field) {
        // With a start of 40 and a length of 12 the fill position becomes 50, so the next
        // operation is written over the END.
        g_compile.fill = g_compile.start + r.length - 2;  // its END goes
        return;
    }
    // Drops whatever the compile attempt left behind, so the text match starts where the
    // expression would have.
    g_compile.fill = before;
    e.Cell(Op::kDbCell, field, first_data);
    e.Operation(Op::kStr);
    e.Word(static_cast<uint16_t>(text.size()));
    const int at = e.Here();
    e.Bytes(text.data(), static_cast<int>(text.size()));
    // TextMatches raises only the cell's text to capitals, so the pattern has to be in capitals
    // already.
    if (!e.overflow)
        for (size_t i = 0; i < text.size(); ++i)
            g_compile.bytes[at + i] = static_cast<uint8_t>(core::AsciiUpper(text[i]));
    e.Operation(Op::kTextMatch);
}

// A number, ERR or NA: the field's first data cell must equal it.
void ValueCriterion(Emitter& e, const sheet::CellRecord& rec, int field) {
    e.Cell(Op::kDbCell, field, g_database.input.first_row + 1);
    switch (rec.State()) {
        case CellFlags::kErr: e.Operation(Op::kFnErr); break;
        case CellFlags::kNa: e.Operation(Op::kFnNa); break;
        default:
            if (rec.Kind() == CellFlags::kInteger) {
                const int32_t v = rec.Integer();
                // The short form holds -32768 to 32767. A value such as 70000 takes two words, the
                // low one first: 4464, then 1 (65536 + 4464).
                if (v >= INT16_MIN && v <= INT16_MAX) {
                    e.Operation(Op::kInt);
                    e.Word(static_cast<uint16_t>(v));
                } else {
                    e.Operation(Op::kLong);
                    e.Word(static_cast<uint16_t>(v));
                    e.Word(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
                }
            } else {
                const double v = rec.Number();
                e.Operation(Op::kReal);
                e.Bytes(&v, 8);
            }
            break;
    }
    e.Operation(Op::kEq);
}

// What a criterion cell is.
enum class Criterion : uint8_t { kNone, kFormula, kText, kValue };

Criterion KindOf(const sheet::CellRecord& rec) {
    // The order matters: a blank cell gives no criterion whatever its other flags, and a formula
    // whose value is text would pass the text test too.
    if (rec.State() == CellFlags::kBlank) return Criterion::kNone;
    if (rec.flags & CellFlags::kFormula) return Criterion::kFormula;
    if (IsTextKind(rec.flags)) return Criterion::kText;
    return Criterion::kValue;
}

// The text of the cell the cursor designates, in `buffer`.
std::string_view CursorText(char (&buffer)[sheet::kTextBufferBytes]) {
    const int n = sheet::ReadText(buffer, sheet::kTextBufferBytes);
    // The view points into the caller's buffer, so the next read into that buffer changes it.
    return std::string_view(buffer, static_cast<size_t>(std::min(n, sheet::kTextBufferBytes)));
}

// A top value as a condition: a number is 1 when it is not 0, a string 0, NA 1, ERR 0.
int ConditionOf(const StackLevel& l) {
    switch (l.type) {
        case ValueType::kNa: return 1;
        case ValueType::kInt16:
        case ValueType::kInt32:
        case ValueType::kDouble:
        case ValueType::kCoprocessor:
            return NumberOf(l) != 0;
        default:
            return 0;
    }
}

CriteriaStatus Fail(CriteriaStatus status) {
    ReleaseCriteria();
    return status;
}

}  // namespace

// For a row with criteria a and b and a second row with c, the code is: a, ANDTHEN, b, ORELSE, c,
// CONDITION, END. When a is false, ANDTHEN keeps the 0 and jumps to ORELSE, which removes it and
// goes on to c. When a and b are true, ORELSE keeps the 1 and jumps to CONDITION. After kOk the
// caller has to call ReleaseCriteria once the search is over; the failures that come after
// emitting has begun release the buffer themselves.
CriteriaStatus CompileCriteria() {
    const CellRange in = g_database.input;
    const CellRange cr = g_database.criteria;
    g_criteria.input = in;
    // Stays -1 until the whole code is complete, so after a failure NextMatchingRecord finds
    // nothing.
    g_criteria.code = -1;
    g_criteria.record_index = -1;
    g_criteria.direction = 1;
    g_criteria.saved_fill = g_compile.fill;
    g_criteria.saved_start = g_compile.start;
    if (cr.last_row <= cr.first_row) return CriteriaStatus::kNoCriterionRow;

    // Rows past the last one that holds a cell give no criterion: they select everything.
    int last_used = cr.first_row;
    for (int c = cr.first_column; c <= cr.last_column; ++c)
        last_used = std::max(last_used, LastUsedRow(c, cr.first_row + 1, cr.last_row));
    // With criteria rows 1 to 4 and the last cell in row 2, rows 3 and 4 are empty without being
    // visited.
    bool empty_row = last_used < cr.last_row;

    static char text[sheet::kTextBufferBytes];
    int field_of[sheet::kLastSheetColumn + 1];
    // Fields are looked up when a column's first criterion turns up and are then kept. A column
    // without criteria therefore needs no valid field name.
    for (int& f : field_of) f = -1;
    Emitter e;
    const int code = e.Here();
    int pending_or = -1;  // the last ORELSE, waiting for the next one or the end
    bool any_code = false;
    for (int row = cr.first_row + 1; row <= last_used; ++row) {
        bool row_code = false;
        int pending_and = -1;  // the row's last ANDTHEN, waiting likewise
        for (int c = cr.first_column; c <= cr.last_column; ++c) {
            sheet::CellRecord rec;
            std::string_view written;
            {
                sheet::ReadOnlyLookups read_only;
                if (!sheet::Find(c, row)) continue;
                // The record and its text are copied because the lookups that follow move the
                // cursor.
                rec = *sheet::g_cursor.record;
                if (KindOf(rec) == Criterion::kText) written = CursorText(text);
            }
            Criterion kind = KindOf(rec);
            if (kind == Criterion::kNone || (kind == Criterion::kText && written.empty()))
                continue;
            if (field_of[c] < 0) {
                const CriteriaStatus s = FieldColumn(c, field_of[c]);
                if (s != CriteriaStatus::kOk) return Fail(s);
            }
            if (row_code) {
                const int j = e.Jump(Op::kAndThen);
                // The previous ANDTHEN is aimed at this one's operation, two bytes ahead of its
                // operand. A false value hops from one ANDTHEN to the next until it leaves the
                // row.
                Patch(pending_and, j - 2);
                pending_and = j;
            } else if (any_code) {
                const int j = e.Jump(Op::kOrElse);
                Patch(pending_or, j - 2);
                pending_or = j;
            }
            // The join is already emitted at this point, so a formula that cannot be copied still
            // has to yield a value: its result is used as if it had been typed in.
            if (kind == Criterion::kFormula && !CopyFormula(e, c, row)) {
                // A formula cell without code stands for its value.
                kind = IsTextKind(rec.flags) ? Criterion::kText : Criterion::kValue;
                if (kind == Criterion::kText) {
                    sheet::ReadOnlyLookups read_only;
                    if (sheet::Find(c, row)) written = CursorText(text);
                }
            }
            if (kind == Criterion::kText) TextCriterion(e, written, field_of[c]);
            if (kind == Criterion::kValue) ValueCriterion(e, rec, field_of[c]);
            row_code = true;
        }
        // This is where the next row's ORELSE, or CONDITION after the last row, will be written.
        Patch(pending_and, e.Here());
        if (row_code)
            any_code = true;
        else
            empty_row = true;
    }
    // One row without criteria accepts every record, so the joined code is replaced by the
    // constant 1. The rows have been compiled by then, so an unknown field name in one of them
    // still fails.
    if (empty_row) {
        g_compile.fill = code;
        e.Operation(Op::kInt);
        e.Word(1);
    } else {
        Patch(pending_or, e.Here());
        // Turns the last value into 1 or 0, the form NextMatchingRecord tests for.
        e.Operation(Op::kCondition);
    }
    e.Operation(Op::kEnd);
    if (e.overflow) return Fail(CriteriaStatus::kTooLong);
    g_criteria.code = code;
    return CriteriaStatus::kOk;
}

// Puts back the positions noted by CompileCriteria. There is one set of them, so a second
// CompileCriteria before the release overwrites the first one's. The code's offset is not cleared,
// so NextMatchingRecord must not be called after this.
void ReleaseCriteria() {
    g_compile.fill = g_criteria.saved_fill;
    g_compile.start = g_criteria.saved_start;
}

// Continues from the record index of the previous call; after CompileCriteria it is -1, so the
// first forward step tries record 0. The direction is the step itself, 1 or -1, and must not be 0.
bool NextMatchingRecord(int direction) {
    if (g_criteria.code < 0) return false;
    const int count = RecordCount(g_criteria.input);
    // The evaluator's record index is borrowed for the runs and put back when the loop ends, so an
    // evaluation already using it finds its own value again.
    const int16_t outer = g_eval.record_index;
    g_criteria.direction = direction;
    bool match = false;
    for (;;) {
        const int index = g_criteria.record_index + direction;
        g_criteria.record_index = index;
        if (direction > 0 ? index >= count : index < 0) break;
        g_eval.record_index = static_cast<int16_t>(index);
        const int depth = sheet::StackDepth();
        // A full stack ends the search without a match instead of trying the next record.
        if (RunCompiled(g_criteria.code) == RunStatus::kStackFull) break;
        const StackLevel& t = sheet::Top();
        // The run must have left exactly one value more than before; a run that leaves none or
        // several does not select the record.
        match = sheet::StackDepth() == depth + 1 && t.type == ValueType::kInt16 && t.length != 0;
        // Clears whatever the run left, so that the next record starts from the same depth.
        sheet::PopTo(depth);
        if (match) break;
    }
    g_eval.record_index = outer;
    return match;
}

// The pattern must be in capitals. "SM?TH" matches "Smith", and "~A*" matches "bolt" because "A*"
// does not. An empty text never matches, not even a negated pattern, and neither does "~" alone.
bool TextMatches(std::string_view text, std::string_view pattern) {
    if (text.empty() || pattern.empty()) return false;
    const bool negated = pattern.front() == '~';
    if (negated) {
        pattern.remove_prefix(1);
        if (pattern.empty()) return false;
    }
    bool match = true;
    size_t i = 0;
    for (size_t p = 0;; ++p) {
        if (p == pattern.size()) {
            match = i == text.size();
            break;
        }
        const char c = pattern[p];
        // Tested ahead of the end of the text, so "AB*" also matches "AB". Whatever follows the
        // "*" in the pattern is not looked at.
        if (c == '*') break;
        if (i == text.size()) {
            match = false;
            break;
        }
        if (c != '?' && c != core::AsciiUpper(text[i])) {
            match = false;
            break;
        }
        ++i;
    }
    return negated ? !match : match;
}

namespace exec {

// 475: the top value as a condition.
Flow Condition(Exec&, const uint8_t*, uint16_t) {
    if (sheet::StackDepth() < g_eval.base_level) return Flow::kAbandon;
    SetInt16(sheet::Top(), ConditionOf(sheet::Top()));
    return Flow::kNext;
}

namespace {
// 473 and 474: the condition that goes on (`goes_on`) is removed; the other stays and
// jumps.
Flow Join(Exec& run, const uint8_t* operand, int goes_on) {
    if (sheet::StackDepth() < g_eval.base_level) return Flow::kAbandon;
    const int c = ConditionOf(sheet::Top());
    // The value that goes on is removed, so the next criterion's code starts without it. ANDTHEN
    // goes on with 1 and ORELSE with 0, and NA, being 1, passes an ANDTHEN.
    if (c == goes_on) {
        sheet::Pop();
        return Flow::kNext;
    }
    // The value kept is reduced to 1 or 0, because the join or CONDITION it lands on reads it
    // again.
    SetInt16(sheet::Top(), c);
    const uint8_t* target = operand + 2 + ReadWord(operand);
    if (!ValidTarget(run.page, target)) return Flow::kAbandon;
    run.pc = target;
    return Flow::kMoved;
}
}  // namespace

Flow AndThen(Exec& run, const uint8_t* operand, uint16_t) { return Join(run, operand, 1); }
Flow OrElse(Exec& run, const uint8_t* operand, uint16_t) { return Join(run, operand, 0); }

// 476: the pattern (top) against the field's value below it; both become 1 or 0.
Flow TextMatch(Exec&, const uint8_t*, uint16_t) {
    // One value lies at the base level, so two need a depth of one more.
    if (sheet::StackDepth() < g_eval.base_level + 1) return Flow::kAbandon;
    const StackLevel& pattern = sheet::Top();
    const StackLevel& field = sheet::Below(1);
    // A field that is not a string gives 0 even for a pattern with "~". The match is worked out
    // before the pop, while the pattern is still on the stack.
    const bool match = pattern.type == ValueType::kString && field.type == ValueType::kString &&
                       TextMatches(sheet::Text(field), sheet::Text(pattern));
    sheet::Pop();
    SetInt16(sheet::Top(), match ? 1 : 0);
    return Flow::kNext;
}

}  // namespace exec
}  // namespace calc
