// Conversions of the top value, spill, and storing a result into a formula cell.
#include <cmath>

#include "calc/evaluator_run.h"

namespace calc {

using sheet::CellFlags;
using sheet::CellPosition;
using sheet::CellRecord;
using sheet::StackLevel;
using sheet::ValueType;

// Relabels each coprocessor level on the stack as a plain double. Only the type changes: both
// types keep their value in slot.number, as StoreValueInto's shared case shows.
void Spill() {
    for (int l = 1; l <= sheet::StackDepth(); ++l)
        if (sheet::g_stack.levels[l].type == ValueType::kCoprocessor)
            sheet::g_stack.levels[l].type = ValueType::kDouble;
}

// Both conversions ask whether the value lies inside the range, never whether it lies
// outside: every comparison with NaN is false, so NaN falls out with the infinities.
bool RoundToInt32(double v, int32_t& out) {
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The range is tested after
    // rounding: 2147483647.4 still passes, 2147483647.5 fails and leaves out untouched.
    const double r = std::round(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = static_cast<int32_t>(r);
    return true;
}

bool TruncateToInt16(double v, int16_t& out) {
    // Cutting the fraction before the range test lets 32767.9 through as 32767 and -32768.9 as
    // -32768.
    const double t = std::trunc(v);
    if (!(t >= INT16_MIN && t <= INT16_MAX)) return false;
    out = static_cast<int16_t>(t);
    return true;
}

// Converts the top level in place. An empty stack is left alone, NA and ERR pass through
// unchanged, and a range becomes ERR whichever conversion was asked for.
void ConvertTop(Conversion how) {
    if (sheet::StackDepth() < 1) return;
    StackLevel& t = sheet::Top();
    if (t.type == ValueType::kNa || t.type == ValueType::kErr) return;
    if (t.type == ValueType::kRange) {
        SetType(t, ValueType::kErr);
        return;
    }
    switch (how) {
        case Conversion::kLogical: {
            int truth = 0;
            ReduceLogical(t, truth);
            SetInt16(t, truth);
            return;
        }
        // A string matches none of the branches below, so v keeps its 0 and the level becomes
        // integer 0.
        case Conversion::kInt32: {
            int32_t v = 0;
            if (t.type == ValueType::kInt16)
                v = t.length;
            else if (t.type == ValueType::kInt32)
                v = t.slot.integer;
            else if (IsDouble(t.type) && !RoundToInt32(t.slot.number, v)) {
                SetType(t, ValueType::kErr);
                return;
            }
            SetInt32(t, v);
            return;
        }
        case Conversion::kDouble:
            SetDouble(t, NumberOf(t), ValueType::kDouble);
            return;
        // Cuts where kInt32 rounds: 2.7 becomes 2 here but 3 there.
        case Conversion::kInt16: {
            int16_t v = 0;
            if (TruncateToInt16(NumberOf(t), v))
                SetInt16(t, v);
            else
                SetType(t, ValueType::kErr);
            return;
        }
        case Conversion::kNormalise:
            if (t.type != ValueType::kString) return;
            (void)sheet::TrimLeadingBlanks();
            (void)sheet::TrimTrailingBlanks();
            (void)sheet::ConvertCase(sheet::CaseConversion::kUpper);
            return;
    }
}

// Leaves anything that is not a number as it was, whereas ConvertTop with kInt32 turns a string
// into 0 and a range into ERR.
void StrictTopToInt32() {
    if (sheet::StackDepth() < 1) return;
    StackLevel& t = sheet::Top();
    if (!IsNumber(t.type)) return;
    int32_t v;
    if (RoundToInt32(NumberOf(t), v))
        SetInt32(t, v);
    else
        SetType(t, ValueType::kErr);
}

// Stores a result in a cell; a null value stores ERR. Strings go through StoreText and return
// early, while other types reach the direct record write at the end.
void StoreValueInto(CellPosition cell, const StackLevel* value) {
    const ValueType type = value ? value->type : ValueType::kErr;
    // Taken as a copy because the old flags are still needed after SetNumber has changed the cell.
    const CellRecord before = *sheet::RecordForReading(cell);
    const uint16_t kind = before.flags & CellFlags::kKindMask;

    if (type == ValueType::kString || kind == CellFlags::kCompactLabel ||
        (kind == CellFlags::kText && before.length > sheet::kInlineText)) {
        // The cell store's own paths: text, the label byte of a compact label, chained slots.
        if (!DesignatePosition(cell)) return;
        if (type == ValueType::kString) {
            if (sheet::StoreText(sheet::Prefix::kLiteral) == sheet::StoreStatus::kOk) return;
            sheet::Pop();
            // The retry passes null, so its type is ERR and it cannot enter this string branch
            // again.
            StoreValueInto(cell, nullptr);
            return;
        }
        if (kind == CellFlags::kCompactLabel) {
            // Converting keeps the label's triple; the conversion drops the formula bits.
            const uint16_t keep = before.flags & (CellFlags::kFormula | CellFlags::kSkip);
            // The 0 is a placeholder that turns the label into a number cell; the code below
            // writes the real result.
            if (!sheet::SetNumber(0)) return;
            (void)sheet::SetFlags(sheet::g_cursor.flags | keep);
        } else {
            sheet::ReleaseCursorText();
        }
    }

    CellRecord* rec = sheet::RecordForWriting(cell);
    // Bits outside the kind and state masks carry over. A double adds none of its own, so cleared
    // bits mark a plain number.
    uint16_t flags = rec->flags & ~(CellFlags::kKindMask | CellFlags::kStateMask);
    switch (type) {
        case ValueType::kInt16:
        case ValueType::kInt32:
            flags |= CellFlags::kInteger;
            rec->SetNumber(0);
            rec->SetInteger(type == ValueType::kInt16 ? value->length : value->slot.integer);
            break;
        case ValueType::kDouble:
        case ValueType::kCoprocessor:
            rec->SetNumber(value->slot.number);
            break;
        case ValueType::kNa:
            flags |= CellFlags::kNa;
            rec->SetNumber(0);
            break;
        // A null value lands here as ERR, so the cases above can dereference value freely.
        default:
            flags |= CellFlags::kErr;
            rec->SetNumber(0);
            break;
    }
    rec->flags = flags;
    // The cursor holds its own copy of the flags, which would go stale if it stands on this cell.
    if (sheet::CursorFound() && sheet::CursorPosition() == cell) sheet::g_cursor.flags = flags;
}

namespace exec {

// The instruction word's detail selects the conversion; one that matches no case falls through
// ConvertTop's switch without effect.
Flow Convert(Exec&, const uint8_t*, uint16_t word) {
    ConvertTop(static_cast<Conversion>(DetailOf(word)));
    return Flow::kNext;
}

Flow SpillAll(Exec&, const uint8_t*, uint16_t) {
    Spill();
    return Flow::kNext;
}

}  // namespace exec
}  // namespace calc
