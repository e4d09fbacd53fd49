#include "calc/recalc.h"

#include <algorithm>
#include <vector>

#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "sheet/worksheet_state.h"

namespace calc {

Recalculation g_recalc;

namespace {

using sheet::CellPosition;

// What the scan looks at in each operation.
enum class Scan : uint8_t {
    kNothing,
    kCell,    // a 3-byte cell operand, checked against the coordinate list
    kDirect,  // a direct position, checked against the position list
    kRange,   // a range operand: any listed cell inside it
    kAlways,  // the result does not follow from cell values alone: always evaluated
};

// From the operation table: operations flagged always evaluated, then every cell, direct
// position and range operand. Database-relative cells are not checked (their rows count
// from the record being matched, and the database functions' own range operands cover
// them), nor cells that are not read (STORE's target, BADREF's dead reference);
// database-relative ranges are checked as written.
constexpr Scan ScanOf(const OperationRow& r) {
    if (r.flags & kAlways) return Scan::kAlways;
    switch (r.operand) {
        case Operand::kCell:
            return r.flags & (kDbRelative | kUnreadCell) ? Scan::kNothing : Scan::kCell;
        case Operand::kDirect:
            return Scan::kDirect;
        case Operand::kRange:
            return Scan::kRange;
        default:
            return Scan::kNothing;
    }
}

constexpr std::array<Scan, kOperationCount> MakeScanTable() {
    std::array<Scan, kOperationCount> t{};
    for (int n = 0; n < kOperationCount; ++n) t[n] = ScanOf(kOperations[n]);
    return t;
}
constexpr std::array<Scan, kOperationCount> kScanOf = MakeScanTable();

uint32_t PositionKey(CellPosition p) {
    uint8_t bytes[3];
    sheet::PackDirectPosition(p, bytes);
    return CellOperandKey(bytes);
}

bool Everything() {
    return g_recalc.changed.count > kChangedCapacity;
}

bool Listed(const uint32_t* list, uint32_t key) {
    const int n = g_recalc.changed.count;
    return std::binary_search(list, list + n, key);
}

// Whether a listed cell lies inside the range (corners as a range operand holds them).
bool RangeChanged(const uint8_t* operand) {
    if (Everything()) return true;
    int c1 = operand[0], c2 = operand[1];  // column - 1
    int r1 = static_cast<int16_t>(ReadWord(operand + 2));
    int r2 = static_cast<int16_t>(ReadWord(operand + 4));
    if (r2 <= 0) r2 = sheet::g_state.last_row;
    if (c1 > c2) std::swap(c1, c2);
    if (r1 > r2) std::swap(r1, r2);
    const ChangedCells& ch = g_recalc.changed;
    for (int i = 0; i < ch.count; ++i) {
        const int c = static_cast<int>(ch.by_coordinates[i] >> 16);
        const int r = static_cast<int16_t>(ch.by_coordinates[i] & 0xFFFF);
        if (c >= c1 && c <= c2 && r >= r1 && r <= r2) return true;
    }
    return false;
}

void InsertSorted(uint32_t* list, int count, uint32_t key) {
    uint32_t* at = std::upper_bound(list, list + count, key);
    std::move_backward(at, list + count, list + count + 1);
    *at = key;
}

// Sorts the coordinate list and builds the position list from it.
void SortLists() {
    ChangedCells& ch = g_recalc.changed;
    std::sort(ch.by_coordinates, ch.by_coordinates + ch.count);
    sheet::ReadOnlyLookups read_only;
    for (int i = 0; i < ch.count; ++i) {
        const int column = static_cast<int>(ch.by_coordinates[i] >> 16) + 1;
        const int row = static_cast<int16_t>(ch.by_coordinates[i] & 0xFFFF);
        ch.by_position[i] =
            sheet::Find(column, row) ? PositionKey(sheet::CursorPosition()) : kAbsentCell;
    }
    std::sort(ch.by_position, ch.by_position + ch.count);
    ch.sorted = true;
}

// The stop cell's formula, found through its code-column cell.
CodePosition StopPosition() {
    const int column = sheet::g_state.stop_cell_column;
    const int row = sheet::g_state.stop_cell_row;
    if (row == 0 || column < 1 || column > sheet::kLastSheetColumn) return kNoPosition;
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column + sheet::kCodeColumnBase, row)) return kNoPosition;
    const sheet::CellRecord& rec = *sheet::g_cursor.record;
    if (rec.length == 0) return kNoPosition;
    return {static_cast<int16_t>(rec.chain_page), static_cast<int16_t>(rec.chain_offset)};
}

void Redraw(void (*hook)()) {
    if (hook) hook();
}

}  // namespace

void ResetRecalculation() {
    g_recalc = Recalculation{};
    g_recalc.stop = kNoPosition;
}

void NoteChange(int column, int row) {
    if (column < 1 || column > sheet::kLastSheetColumn) return;
    ChangedCells& ch = g_recalc.changed;
    if (ch.count > kChangedCapacity) return;
    if (ch.count == kChangedCapacity) {
        ch.count = kEverythingChanged;
        return;
    }
    ch.by_coordinates[ch.count++] = CoordinateKey(column, row);
    ch.sorted = false;
}

void MarkAllChanged() {
    g_recalc.changed.count = kEverythingChanged;
}

bool ReferenceChanged(const uint8_t* operand, bool direct) {
    if (Everything()) return true;
    return Listed(direct ? g_recalc.changed.by_position : g_recalc.changed.by_coordinates,
                  CellOperandKey(operand));
}

bool ScanMeetsChange(const uint8_t* code, int length) {
    const uint8_t* p = code;
    const uint8_t* end = code + length;
    while (p + 2 <= end) {
        // Code that cannot be stepped through is evaluated rather than trusted.
        const int n = OperationOfWord(ReadWord(p));
        if (n < 0) return true;
        const int size = OperandBytes(n, p + 2, static_cast<int>(end - p - 2));
        if (size < 0) return true;
        const uint8_t* operand = p + 2;
        switch (kScanOf[n]) {
            case Scan::kNothing:
                break;
            case Scan::kCell:
                if (ReferenceChanged(operand, false)) return true;
                break;
            case Scan::kDirect:
                if (ReferenceChanged(operand, true)) return true;
                break;
            case Scan::kRange:
                if (RangeChanged(operand)) return true;
                break;
            case Scan::kAlways:
                return true;
        }
        p = operand + size;
    }
    return false;
}

void NoteEvaluated(CellPosition cell) {
    ChangedCells& ch = g_recalc.changed;
    if (ch.count > kChangedCapacity) return;
    if (ch.count == kChangedCapacity) {
        ch.count = kEverythingChanged;
        return;
    }
    const int column = sheet::ColumnOfPosition(cell);
    const int row = sheet::RecordForReading(cell)->row;
    InsertSorted(ch.by_coordinates, ch.count, CoordinateKey(column, row));
    InsertSorted(ch.by_position, ch.count, PositionKey(cell));
    ++ch.count;
}

void RunPass() {
    if (!ChainHasFormulas()) return;
    LinkChain();
    g_recalc.stop = StopPosition();
    ChangedCells& ch = g_recalc.changed;
    EvalMode mode = EvalMode::kScan;
    if (ch.count > kChangedCapacity)
        mode = EvalMode::kExecuteAll;
    else if (ch.count > 0)
        SortLists();
    (void)Run({g_chain.first_page, g_chain.first_offset}, mode);
    ch.count = 0;
    ch.sorted = false;
    ++g_recalc.passes;
}

void Recalculate() {
    if (ChainHasFormulas()) {
        int passes = 0;
        do {
            RunPass();
            ++passes;
        } while (sheet::g_state.first_iteration_flag && sheet::g_state.second_iteration_flag &&
                 passes < sheet::g_state.iteration_count);
    }
    g_recalc.needed = false;
    Redraw(g_recalc.redraw_status);
    Redraw(g_recalc.redraw_screen);
}

void AfterEntry() {
    if (sheet::g_state.automatic_recalculation) {
        Recalculate();
        return;
    }
    g_recalc.needed = true;
    Redraw(g_recalc.redraw_status);
}

void RecalculateRange(const sheet::CellRange& range, RangeOrder order) {
    sheet::CellRange r = range;
    sheet::NormaliseRange(r);
    if (r.first_column < 1 || r.first_row < 1) return;
    r.last_column = std::min<int16_t>(r.last_column, sheet::kLastSheetColumn);

    // The formulas of the range, found by walking the code columns, in the order asked.
    struct Formula {
        int16_t column, row;
        CodePosition code;
    };
    std::vector<Formula> formulas;
    {
        sheet::ReadOnlyLookups read_only;
        for (int c = r.first_column; c <= r.last_column; ++c) {
            for (bool more = sheet::StartColumnWalk(c + sheet::kCodeColumnBase, r.first_row); more;
                 more = sheet::NextInColumn()) {
                const sheet::CellRecord& rec = *sheet::g_cursor.record;
                if (rec.row > r.last_row) break;
                if (rec.length == 0) continue;
                formulas.push_back({static_cast<int16_t>(c),
                                    rec.row,
                                    {static_cast<int16_t>(rec.chain_page),
                                     static_cast<int16_t>(rec.chain_offset)}});
            }
        }
    }
    if (order == RangeOrder::kRows)
        std::stable_sort(formulas.begin(), formulas.end(),
                         [](const Formula& a, const Formula& b) { return a.row < b.row; });
    LinkChain();
    for (const Formula& f : formulas) {
        NoteChange(f.column, f.row);
        (void)RunSingleFormula(f.code);
    }
}

}  // namespace calc
