/*
 * Takes a snapshot of the program's global worksheet state and explains how two snapshots differ.
 * CaptureWorksheet stores the writer's bytes beside records read from the same state, so that
 * state must not change while it runs. FirstDifference lets the bytes decide whether the images
 * match and uses the records only to find a place to name. Both functions index slots by cell
 * ordinal, which ties a slot, its label and the reported column together.
 */
#include "sheetbuild/worksheet_image.h"

#include <cstdio>

#include "calc/code_loader.h"
#include "files/app_writer.h"
#include "sheet/cell_store.h"

namespace sheetbuild {
namespace {

std::string Hex(const uint8_t* bytes, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", bytes[i]);
        s += b;
    }
    return s;
}

std::string SlotName(int32_t ordinal) {
    const int column = sheet::ColumnOfPosition(sheet::PositionOf(ordinal));
    return column >= 1 && column <= sheet::kLastSheetColumn ? sheet::ColumnLetters(column)
                                                            : "column " + std::to_string(column);
}

}  // namespace

WorksheetImage CaptureWorksheet() {
    WorksheetImage image;
    files::AppendSettingsBlock(image.saved, sheet::g_settings.application_saving);
    files::AppendWorksheetSections(image.saved);
    if (files::AppendCompiledCode(image.saved) != files::WriteStatus::kOk) image.saved.clear();
    std::copy(sheet::SettingsBytes(), sheet::SettingsBytes() + sheet::kSettingsBlockBytes,
              image.settings.begin());
    std::copy(sheet::StateBytes(), sheet::StateBytes() + sheet::kStateBlockBytes,
              image.state.begin());
    for (int n = 1; n <= sheet::kSettingsStrings; ++n)
        image.strings[n - 1] = sheet::SettingsString(n);
    const int32_t end = sheet::Ordinal(sheet::SequenceEnd());
    sheet::ReadOnlyLookups read_only;
    for (int32_t i = 0; i < end; ++i) {
        // The record is copied by value, so the Find and ReadText calls further down cannot alter
        // the flags, row and span used here.
        const sheet::CellRecord rec = *sheet::RecordForReading(sheet::PositionOf(i));
        const int column = sheet::ColumnOfPosition(sheet::PositionOf(i));
        uint16_t flags = rec.flags & ~sheet::CellFlags::kTransient;
        // The file keeps the internal tables' text cells as fixed labels.
        const bool internal_text =
            column > sheet::kLastSheetColumn && rec.Kind() == sheet::CellFlags::kText &&
            (column < sheet::kFirstCodeColumn || column > sheet::kLastCodeColumn);
        // Only the kind and attribute bits give way to the fixed-label kind; the other flag bits
        // stay, so a difference in them still shows.
        if (internal_text)
            flags = static_cast<uint16_t>(
                (flags & ~(sheet::CellFlags::kKindMask | sheet::CellFlags::kAttributeMask)) |
                sheet::CellFlags::kCompactLabel);
        // Pushed before the early exits below, so that every ordinal gets a slot and slots[i]
        // belongs to ordinal i.
        image.slots.push_back({flags, rec.row});
        if (!rec.IsCompactLabel() && !internal_text) continue;
        if (!sheet::Find(column, rec.row)) continue;
        // A negative length becomes 0 before the cast, which would otherwise turn it into a huge
        // size.
        std::string text(static_cast<size_t>(std::max(sheet::TextLength(), 0)), '\0');
        sheet::ReadText(text.data(), static_cast<int>(text.size()));
        image.labels.push_back({i, rec.Span(), std::move(text)});
    }
    for (const sheet::CellAddress& cell : calc::ChainFormulaCells()) {
        FormulaImage f{cell, {}};
        // A formula's code is read from the same row, kCodeColumnBase columns further on: for
        // column 2, from 2 + kCodeColumnBase.
        calc::ReadStoredCode(cell.column + sheet::kCodeColumnBase, cell.row, f.code);
        image.formulas.push_back(std::move(f));
    }
    return image;
}

std::string FirstDifference(const WorksheetImage& expected, const WorksheetImage& got) {
    if (expected.saved == got.saved) return {};
    constexpr int kMachineWordsEnd = 12;
    for (int i = 0; i < sheet::kSettingsBlockBytes; ++i)
        if ((i >= kMachineWordsEnd || i < 2) && expected.settings[i] != got.settings[i])
            return "settings byte " + std::to_string(i) + ": " + Hex(&got.settings[i], 1) +
                   ", not " + Hex(&expected.settings[i], 1);
    for (int i = 0; i < sheet::kStateBlockBytes; ++i)
        if (expected.state[i] != got.state[i]) {
            char at[8];
            std::snprintf(at, sizeof at, "%04X", i);
            return std::string("worksheet state byte 0x") + at + ": " + Hex(&got.state[i], 1) +
                   ", not " + Hex(&expected.state[i], 1);
        }
    for (int n = 0; n < sheet::kSettingsStrings; ++n)
        if (expected.strings[n] != got.strings[n])
            return "settings string " + std::to_string(n + 1);
    if (expected.slots.size() != got.slots.size())
        return std::to_string(got.slots.size()) + " cell slots, not " +
               std::to_string(expected.slots.size());
    for (size_t i = 0; i < expected.slots.size(); ++i) {
        const SlotImage& e = expected.slots[i];
        const SlotImage& g = got.slots[i];
        if (e == g) continue;
        char b[64];
        std::snprintf(b, sizeof b, "flags %04X row %d, not flags %04X row %d", g.flags, g.row,
                      e.flags, e.row);
        return "cell slot " + std::to_string(i) + " (" + SlotName(static_cast<int32_t>(i)) +
               "): " + b;
    }
    if (expected.labels != got.labels) {
        // Unlike slots and formulas, labels are compared over their shared length before the
        // counts, so a missing label is reported by its slot: with ordinals 3, 7, 9 expected and
        // 3, 9 found, the answer names slot 7. The counts are reported only when one list is the
        // beginning of the other.
        for (size_t i = 0; i < std::min(expected.labels.size(), got.labels.size()); ++i)
            if (!(expected.labels[i] == got.labels[i]))
                return "the fixed label of cell slot " + std::to_string(expected.labels[i].ordinal);
        return std::to_string(got.labels.size()) + " fixed labels, not " +
               std::to_string(expected.labels.size());
    }
    if (expected.formulas.size() != got.formulas.size())
        return std::to_string(got.formulas.size()) + " formulas, not " +
               std::to_string(expected.formulas.size());
    for (size_t i = 0; i < expected.formulas.size(); ++i) {
        const FormulaImage& e = expected.formulas[i];
        const FormulaImage& g = got.formulas[i];
        // The cell is checked before its code, so a changed calculation order is reported as such
        // and not as different code.
        if (e.cell.column != g.cell.column || e.cell.row != g.cell.row)
            return "formula " + std::to_string(i + 1) + " of the chain is " +
                   sheet::AddressText(g.cell.column, g.cell.row) + ", not " +
                   sheet::AddressText(e.cell.column, e.cell.row);
        if (e.code != g.code) return "the code of " + sheet::AddressText(e.cell.column, e.cell.row);
    }
    // Reached when the saved bytes differ but no compared record does, for example in the contents
    // of a cell that is neither a fixed label nor a formula.
    return "the sections the writer makes of them";
}

}  // namespace sheetbuild
