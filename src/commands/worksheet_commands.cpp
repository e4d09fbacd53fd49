#include "commands/worksheet_commands.h"

#include <string>

#include "calc/recalc.h"
#include "core/notices.h"
#include "entry/cell_entry.h"
#include "screen/window.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"

namespace commands {

InputRange g_input_range;

void ResetInputRange() {
    g_input_range = InputRange{};
}

void LeaveInputRange() {
    g_input_range = InputRange{};
    screen::DrawWholeScreen();
}

namespace {

using sheet::CellFlags;

// A fixed label becomes an ordinary text cell with the same text and alignment. False when
// the entry rules keep it (label security: message 19; protection: message 21).
bool ConvertFixedLabel(int column, int row, int& refusal) {
    if (!sheet::Find(column, row) || !sheet::g_cursor.record->IsCompactLabel()) return true;
    if (const int refused = entry::CheckEntryAllowed(column, row)) {
        refusal = refused;
        return false;
    }
    if (!sheet::Find(column, row)) return false;
    std::string text(static_cast<size_t>(sheet::TextLength()), '\0');
    sheet::ReadText(text.data(), static_cast<int>(text.size()));
    sheet::LoadAttributes();
    const char prefix = sheet::LabelPrefix(sheet::g_cursor.attributes.word1);
    // A number first turns the label into a record with an attribute triple of its own.
    if (!sheet::SetInteger(0)) return false;
    if (sheet::PushString(std::string(1, prefix) + text) != sheet::StackStatus::kOk) return false;
    if (sheet::StoreText(sheet::Prefix::kInterpret) != sheet::StoreStatus::kOk) {
        sheet::Pop();
        return false;
    }
    return true;
}

}  // namespace

void EraseCurrentCell() {
    const int column = sheet::g_state.pointer_column;
    const int row = sheet::g_state.pointer_row;
    int refusal = 0;
    if (sheet::Find(column, row) && ConvertFixedLabel(column, row, refusal) &&
        sheet::Find(column, row)) {
        const uint16_t kind = sheet::g_cursor.flags & CellFlags::kKindMask;
        const sheet::StackStatus pushed =
            kind == CellFlags::kText ? sheet::PushEmptyString() : sheet::PushInt16(0);
        if (pushed == sheet::StackStatus::kOk) {
            refusal = entry::StoreCellValue(column, row);
            if (!refusal && sheet::Find(column, row))
                (void)sheet::SetFlags(static_cast<uint16_t>(
                    (sheet::g_cursor.flags & ~CellFlags::kStateMask) | CellFlags::kBlank));
        }
    }
    if (refusal) core::ShowMessage(refusal);
    screen::RedrawStatusLine();
    calc::AfterEntry();
    screen::RedrawWindows();  // the erased cell, also when recalculation waits
    screen::UpdatePointerDisplay();
    screen::RefreshControlPanel();
}

}  // namespace commands
