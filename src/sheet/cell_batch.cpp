/*
 * Inserts a sorted batch of new records into the store's single record sequence. Check first tests
 * the whole batch without changing anything. PlaceCells then works out how far each column shifts,
 * reserves pages, moves the existing records up, fills the gaps and finally rewrites the
 * directory. The cursor is reset at the end, so callers must find their cell again.
 */
#include "sheet/cell_batch.h"

#include <array>

#include "sheet/cell_store.h"

namespace sheet {
namespace {

int32_t StartOrdinal(int column) { return Ordinal(ColumnStart(column)); }

void SetStart(int column, int32_t ordinal) {
    const CellPosition p = PositionOf(ordinal);
    g_state.directory.pages[column] = p.page;
    g_state.directory.offsets[column] = p.offset;
}

BatchStatus Check(std::span<const BatchCell> cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        const BatchCell& c = cells[i];
        if (c.column < 1 || c.column > kLastColumn || c.row < 1 || c.span < 1 ||
            c.row + c.span - 1 > kMaxRow)
            return BatchStatus::kBadCell;
        const bool run = (c.flags & CellFlags::kKindMask) == CellFlags::kCompactLabel &&
                         (c.flags & LabelBits::kRun);
        if (c.span > 1 && !run) return BatchStatus::kBadCell;
        if (i > 0) {
            const BatchCell& p = cells[i - 1];
            // A run at row 5 with span 3 covers rows 5 to 7, so the next cell of its column must
            // start at row 8 or later. Duplicates fail here too.
            if (c.column < p.column || (c.column == p.column && c.row < p.row + p.span))
                return BatchStatus::kOutOfOrder;
        }
        // Tested once per column, at its first cell; the order test keeps a column's cells
        // together.
        if ((i == 0 || cells[i - 1].column != c.column) &&
            StartOrdinal(c.column) != StartOrdinal(c.column + 1))
            return BatchStatus::kColumnNotEmpty;
    }
    return BatchStatus::kOk;
}

}  // namespace

BatchStatus PlaceCells(std::span<const BatchCell> cells) {
    if (cells.empty()) return BatchStatus::kOk;
    if (const BatchStatus st = Check(cells); st != BatchStatus::kOk) return st;

    // before[c]: records the batch adds to columns below c, so column c moves by that much.
    std::array<int32_t, kDirectoryEntries> before{};
    // Counted one column further on, so that the running sum leaves out the column itself. Two
    // cells in column 3 and one in column 5 give before[3] = 0, before[4] and before[5] = 2, and 3
    // from before[6] on.
    for (const BatchCell& c : cells) ++before[c.column + 1];
    for (int k = 1; k < kDirectoryEntries; ++k) before[k] += before[k - 1];
    std::array<int32_t, kDirectoryEntries> old_start{};
    for (int c = 0; c < kDirectoryEntries; ++c) old_start[c] = StartOrdinal(c);

    const int first = cells.front().column;
    // The batch's first column is empty, so this holds only if a later sheet column has records
    // that must move.
    if (first <= kLastSheetColumn && old_start[first] < old_start[kLastSheetColumn + 1] &&
        g_cell_store.before_records_move)
        g_cell_store.before_records_move();

    const int32_t end = old_start[kEndColumn];
    const int32_t total = static_cast<int32_t>(cells.size());
    ReserveCellPages(PositionOf(end + total));

    // From the last record backwards: every record moves up by its column's shift, which
    // never lands on a record that has not moved yet.
    for (int c = kLastColumn; c >= 0; --c) {
        // No records are added below this column, so it stays where it is.
        if (before[c] == 0) continue;
        for (int32_t at = old_start[c + 1] - 1; at >= old_start[c]; --at) {
            // Copied out first, since asking for the target page may evict the source page.
            const CellRecord rec = *RecordForReading(PositionOf(at));
            *RecordForWriting(PositionOf(at + before[c])) = rec;
        }
    }

    int32_t at = 0;
    int column = -1;
    for (const BatchCell& c : cells) {
        if (c.column != column) {
            column = c.column;
            // The gap starts at the column's shifted start; its records then follow one another.
            at = old_start[column] + before[column];
        }
        CellRecord rec{};
        rec.flags = c.flags;
        rec.row = c.row;
        if (rec.IsRun()) {
            rec.head = static_cast<uint16_t>(c.span);
            rec.length = 2;  // the count, no text yet
        }
        *RecordForWriting(PositionOf(at++)) = rec;
    }

    // Done last, from the saved starts. The end entries move by the full batch size.
    for (int c = 0; c < kDirectoryEntries; ++c) SetStart(c, old_start[c] + before[c]);
    g_cursor.offset = -1;
    g_cursor.record = nullptr;
    return BatchStatus::kOk;
}

}  // namespace sheet
