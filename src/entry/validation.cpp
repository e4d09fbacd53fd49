/*
 * Decides whether a value typed through a template may be stored, by testing it against the
 * validation cell of the table row that applies. ValidateTemplateEntry reads that cell, has
 * FillTransferCell copy the stack top into the cell above the table, then takes a Verdict from
 * ByExpression or ByFormulaCell. The copy must come first, since the expression or formula may
 * refer to that cell. Lookups share sheet::g_cursor, so flags and contents belong to the latest
 * Find.
 */
#include "entry/validation.h"

#include <string>

#include "calc/evaluator.h"
#include "calc/recalc.h"
#include "core/notices.h"
#include "entry/cell_entry.h"
#include "entry/templates.h"
#include "screen/video.h"
#include "sheet/address.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"

namespace entry {

namespace {

using sheet::CellFlags;
using sheet::ValueType;

sheet::CellRange Single(int column, int row) {
    return {static_cast<int16_t>(column), static_cast<int16_t>(row), static_cast<int16_t>(column),
            static_cast<int16_t>(row)};
}

// A copy of the value on top of the stack into the transfer cell.
void FillTransferCell(int column, int row) {
    // A missing cell is created first; the second Find moves the cursor to it and catches a
    // creation that failed.
    if (!sheet::Find(column, row)) sheet::EnsureCells(Single(column, row), CellFlags::kNumber);
    if (!sheet::Find(column, row) || sheet::Duplicate() != sheet::StackStatus::kOk) return;
    calc::Spill();
    const sheet::StackLevel copy = sheet::Top();
    if (copy.type == ValueType::kString) {
        // Stored as it stands: the validation sees the text with its prefix taken off.
        (void)sheet::StoreText(sheet::Prefix::kInterpret);
    } else {
        calc::StoreValueInto(sheet::CursorPosition(), &copy);
        // Takes the duplicate off again, so the entered value is back on top.
        sheet::Pop();
    }
    calc::NoteChange(column, row);
}

// The 16-bit integer a value stands for; false when it is no number.
bool IntegerOfTop(int16_t& out) {
    // Converts the top level in place, so callers run it on a value they pushed themselves and
    // drop it with PopTo.
    calc::Spill();
    if (!calc::IsNumber(sheet::Top().type)) return false;
    calc::ConvertTop(calc::Conversion::kInt16);
    // Tested again because a number need not have become a kInt16.
    if (sheet::Top().type != ValueType::kInt16) return false;
    out = sheet::Top().length;
    return true;
}

// kBadFormula is kept apart from kInvalid because it leads to a message instead of the bell and
// help topic.
enum class Verdict : uint8_t { kValid, kInvalid, kBadFormula };

Verdict ByExpression(std::string_view text) {
    const int level = sheet::StackDepth();
    if (sheet::PushString(text) != sheet::StackStatus::kOk) return Verdict::kBadFormula;
    const calc::TextEvaluation r = calc::EvaluateTopText();
    Verdict v = Verdict::kBadFormula;
    int16_t n = 0;
    // Once the text evaluates, any result but 0 is invalid: 1 is refused, and so is a string.
    if (r.Ok()) v = IntegerOfTop(n) && n == 0 ? Verdict::kValid : Verdict::kInvalid;
    sheet::PopTo(level);
    return v;
}

Verdict ByFormulaCell(int column, int row) {
    {
        sheet::ReadOnlyLookups read_only;
        if (!sheet::Find(column, row) || !(sheet::g_cursor.flags & CellFlags::kFormula))
            return Verdict::kBadFormula;
    }
    calc::RecalculateRange(Single(column, row), calc::RangeOrder::kRows);
    const int level = sheet::StackDepth();
    // The recalculation may have moved the cursor, and PushValue reads the cell it stands on.
    sheet::Find(column, row);
    if (sheet::PushValue() != sheet::StackStatus::kOk) return Verdict::kBadFormula;
    int16_t n = 0;
    const bool number = IntegerOfTop(n);
    sheet::PopTo(level);
    // Unlike in ByExpression, a result that is no number counts as a bad formula.
    if (!number) return Verdict::kBadFormula;
    return n == 0 ? Verdict::kValid : Verdict::kInvalid;
}

}  // namespace

// The entry's own position plays no part; the table row comes from g_template.
bool ValidateTemplateEntry(int, int) {
    if (!g_template.Active() || g_template.row == 0) return true;
    const TemplateTable& table = g_template_table;
    const int vcol = table.first_column + 3;
    const int vrow = g_template.row;
    bool text = false;
    std::string validation;
    {
        sheet::ReadOnlyLookups read_only;
        if (!sheet::Find(vcol, vrow)) return true;
        const uint16_t flags = sheet::g_cursor.flags;
        if ((flags & CellFlags::kStateMask) == CellFlags::kBlank) return true;
        const uint16_t kind = flags & CellFlags::kKindMask;
        text = kind == CellFlags::kText || kind == CellFlags::kCompactLabel;
        if (text) {
            validation.assign(static_cast<size_t>(sheet::TextLength()), '\0');
            sheet::ReadText(validation.data(), static_cast<int>(validation.size()));
        }
    }
    // Treated like a blank cell; it also guarantees that validation[0] exists below.
    if (text && validation.empty()) return true;
    // The transfer cell is at first_row - 1, so a table on row 1 would need row 0.
    if (table.first_row <= 1) {
        core::ShowMessage(kMessageNoTransferCell);
        return false;
    }
    FillTransferCell(table.first_column, table.first_row - 1);

    Verdict v;
    if (text && validation[0] != ':') {
        v = ByExpression(validation);
    } else if (text) {
        sheet::CellRange range{};
        const int level = sheet::StackDepth();
        bool parsed =
            sheet::PushString(std::string_view(validation).substr(1)) == sheet::StackStatus::kOk &&
            sheet::ParseRangeOrName(range, sheet::Report::kQuiet);
        // Restores the depth whether or not the parser consumed the pushed text.
        sheet::PopTo(level);
        v = parsed ? ByFormulaCell(range.last_column, range.last_row) : Verdict::kBadFormula;
    } else {
        v = ByFormulaCell(vcol, vrow);
    }
    if (v == Verdict::kBadFormula) {
        core::ShowMessage(kMessageBadValidation);
        return false;
    }
    if (v == Verdict::kValid) return true;
    screen::Bell();
    // The row's help topic, when it names one.
    int topic = -1;
    {
        // The topic stays -1, meaning no help, unless the row's first cell holds a numeric value.
        sheet::ReadOnlyLookups read_only;
        if (sheet::Find(table.first_column, vrow)) {
            const uint16_t kind = sheet::g_cursor.flags & CellFlags::kKindMask;
            if ((sheet::g_cursor.flags & CellFlags::kStateMask) == CellFlags::kValue &&
                (kind == CellFlags::kNumber || kind == CellFlags::kInteger))
                topic = static_cast<int>(sheet::ReadNumber());
        }
    }
    if (topic >= 0 && g_entry_hooks.show_help) g_entry_hooks.show_help(topic);
    return false;
}

}  // namespace entry
