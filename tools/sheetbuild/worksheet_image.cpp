#include "sheetbuild/worksheet_image.h"

#include <cstdio>

#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "sheet/cell_store.h"
#include "vm/virtual_store.h"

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

bool IsFormulaStart(int n) {
    using calc::Op;
    return n == calc::Number(Op::kFormula) || n == calc::Number(Op::kFormulaInteger) ||
           n == calc::Number(Op::kFormulaDirect) || n == calc::Number(Op::kFormulaIntegerDirect);
}

}  // namespace

std::vector<sheet::CellAddress> ChainCells() {
    using calc::Op;
    std::vector<sheet::CellAddress> cells;
    if (!calc::ChainHasFormulas()) return cells;
    int page = calc::g_chain.first_page;
    int offset = calc::g_chain.first_offset;
    for (int visits = 0; visits < vm::kPageCount; ++visits) {
        int next = -1;
        while (offset + 2 <= sheet::kPageFill) {
            const uint8_t* base = vm::PageForReading(page);
            const int n = calc::OperationOfWord(calc::ReadWord(base + offset));
            if (n == calc::Number(Op::kEof)) {
                next = calc::ReadWord(base + offset + 2);
                break;
            }
            if (n == calc::Number(Op::kChainEnd) || n < 0) break;
            const int size = calc::OperandBytes(n, base + offset + 2, sheet::kPageFill - offset - 2);
            if (size < 0) break;
            if (IsFormulaStart(n)) {
                const uint8_t* operand = base + offset + 2;
                if (n == calc::Number(Op::kFormulaDirect) || n == calc::Number(Op::kFormulaIntegerDirect)) {
                    const sheet::CellPosition p = sheet::UnpackDirectPosition(operand);
                    cells.push_back({static_cast<int16_t>(sheet::ColumnOfPosition(p)), sheet::RecordForReading(p)->row});
                } else {
                    cells.push_back({static_cast<int16_t>(operand[0] + 1), static_cast<int16_t>(calc::ReadWord(operand + 1))});
                }
            }
            offset += 2 + size;
        }
        if (next < 0 || next >= vm::kPageCount) break;
        page = next;
        offset = 0;
    }
    return cells;
}

WorksheetImage CaptureWorksheet() {
    WorksheetImage image;
    std::copy(sheet::SettingsBytes(), sheet::SettingsBytes() + sheet::kSettingsBlockBytes, image.settings.begin());
    std::copy(sheet::StateBytes(), sheet::StateBytes() + sheet::kStateBlockBytes, image.state.begin());
    for (int n = 1; n <= sheet::kSettingsStrings; ++n) image.strings[n - 1] = sheet::SettingsString(n);
    const int32_t end = sheet::Ordinal(sheet::SequenceEnd());
    sheet::ReadOnlyLookups read_only;
    for (int32_t i = 0; i < end; ++i) {
        const sheet::CellRecord rec = *sheet::RecordForReading(sheet::PositionOf(i));
        image.slots.push_back({static_cast<uint16_t>(rec.flags & ~sheet::CellFlags::kTransient), rec.row});
        if (!rec.IsCompactLabel()) continue;
        const int column = sheet::ColumnOfPosition(sheet::PositionOf(i));
        if (!sheet::Find(column, rec.row)) continue;
        std::string text(static_cast<size_t>(std::max(sheet::TextLength(), 0)), '\0');
        sheet::ReadText(text.data(), static_cast<int>(text.size()));
        image.labels.push_back({i, rec.Span(), std::move(text)});
    }
    for (const sheet::CellAddress& cell : ChainCells()) {
        FormulaImage f{cell, {}};
        calc::ReadStoredCode(cell.column + sheet::kCodeColumnBase, cell.row, f.code);
        image.formulas.push_back(std::move(f));
    }
    return image;
}

std::string FirstDifference(const WorksheetImage& expected, const WorksheetImage& got) {
    constexpr int kMachineWordsEnd = 12;
    for (int i = 0; i < sheet::kSettingsBlockBytes; ++i)
        if ((i >= kMachineWordsEnd || i < 2) && expected.settings[i] != got.settings[i])
            return "settings byte " + std::to_string(i) + ": " + Hex(&got.settings[i], 1) + ", not " +
                   Hex(&expected.settings[i], 1);
    for (int i = 0; i < sheet::kStateBlockBytes; ++i)
        if (expected.state[i] != got.state[i]) {
            char at[8];
            std::snprintf(at, sizeof at, "%04X", i);
            return std::string("worksheet state byte 0x") + at + ": " + Hex(&got.state[i], 1) + ", not " +
                   Hex(&expected.state[i], 1);
        }
    for (int n = 0; n < sheet::kSettingsStrings; ++n)
        if (expected.strings[n] != got.strings[n]) return "settings string " + std::to_string(n + 1);
    if (expected.slots.size() != got.slots.size())
        return std::to_string(got.slots.size()) + " cell slots, not " + std::to_string(expected.slots.size());
    for (size_t i = 0; i < expected.slots.size(); ++i) {
        const SlotImage& e = expected.slots[i];
        const SlotImage& g = got.slots[i];
        if (e == g) continue;
        char b[64];
        std::snprintf(b, sizeof b, "flags %04X row %d, not flags %04X row %d", g.flags, g.row, e.flags, e.row);
        return "cell slot " + std::to_string(i) + " (" + SlotName(static_cast<int32_t>(i)) + "): " + b;
    }
    if (expected.labels != got.labels) {
        for (size_t i = 0; i < std::min(expected.labels.size(), got.labels.size()); ++i)
            if (!(expected.labels[i] == got.labels[i]))
                return "the fixed label of cell slot " + std::to_string(expected.labels[i].ordinal);
        return std::to_string(got.labels.size()) + " fixed labels, not " + std::to_string(expected.labels.size());
    }
    if (expected.formulas.size() != got.formulas.size())
        return std::to_string(got.formulas.size()) + " formulas, not " + std::to_string(expected.formulas.size());
    for (size_t i = 0; i < expected.formulas.size(); ++i) {
        const FormulaImage& e = expected.formulas[i];
        const FormulaImage& g = got.formulas[i];
        if (e.cell.column != g.cell.column || e.cell.row != g.cell.row)
            return "formula " + std::to_string(i + 1) + " of the chain is " + sheet::AddressText(g.cell.column, g.cell.row) +
                   ", not " + sheet::AddressText(e.cell.column, e.cell.row);
        if (e.code != g.code) return "the code of " + sheet::AddressText(e.cell.column, e.cell.row);
    }
    return {};
}

}  // namespace sheetbuild
