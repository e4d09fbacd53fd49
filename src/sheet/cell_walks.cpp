// Walks over the cell store: a column's records from a row, every row of a column, the
// records of a range column by column, and every coordinate of a range.
#include "sheet/cell_store.h"
#include "sheet/cell_store_detail.h"

namespace sheet {

using namespace detail;

// Places the cursor on the first record already, so a caller uses that record before calling
// NextInColumn. The end is the start of the next column and is not part of the walk.
bool StartColumnWalk(int column, int row) {
    g_cursor.walk_column = static_cast<int16_t>(column);
    if (!ValidColumn(column)) {
        g_cursor.walk_at = g_cursor.walk_end = {0, 0};
        Miss({-1, -1});
        return false;
    }
    g_cursor.walk_end = ColumnStart(column + 1);
    g_cursor.walk_at = PositionOf(FirstReaching(column, row));
    if (g_cursor.walk_at == g_cursor.walk_end) {
        Miss(g_cursor.walk_end);
        return false;
    }
    const CellRecord* rec = RecordForReading(g_cursor.walk_at);
    // Names the record's own first row: if a walk from row 5 lands on a run over rows 3 to 8, the
    // cursor shows row 3.
    Designate(g_cursor.walk_at, column, rec->row, 0);
    return true;
}

bool NextInColumn() {
    // An ended walk stays ended. An invalid column has both positions equal, so it stops here too.
    if (g_cursor.walk_at == g_cursor.walk_end) return false;
    g_cursor.walk_at = NextPosition(g_cursor.walk_at);
    if (g_cursor.walk_at == g_cursor.walk_end) {
        Miss(g_cursor.walk_end);
        return false;
    }
    const CellRecord* rec = RecordForReading(g_cursor.walk_at);
    Designate(g_cursor.walk_at, g_cursor.walk_column, rec->row, 0);
    return true;
}

// Only sets up the walk. Each NextRow call then takes one row, and its false means an empty row
// and not the end, so the caller must know when to stop.
void StartRowCursor(int column, int row) {
    g_cursor.walk_column = static_cast<int16_t>(column);
    g_cursor.next_row = static_cast<int16_t>(row);
    if (!ValidColumn(column)) {
        g_cursor.walk_at = g_cursor.walk_end = {0, 0};
        return;
    }
    g_cursor.walk_end = ColumnStart(column + 1);
    g_cursor.walk_at = PositionOf(FirstReaching(column, row));
}

bool NextRow() {
    const int row = g_cursor.next_row;
    g_cursor.walk_row = static_cast<int16_t>(row);
    g_cursor.next_row = static_cast<int16_t>(row + 1);
    while (!(g_cursor.walk_at == g_cursor.walk_end)) {
        const CellRecord* rec = RecordForReading(g_cursor.walk_at);
        if (rec->LastRow() < row) {
            g_cursor.walk_at = NextPosition(g_cursor.walk_at);
            continue;
        }
        // The record starts further down. walk_at stays on it, ready for the call that reaches its
        // row.
        if (rec->row > row) break;
        // A run stays current for all its rows; in a run over rows 3 to 8, row 5 has offset 2.
        Designate(g_cursor.walk_at, g_cursor.walk_column, row, row - rec->row);
        return true;
    }
    // The cursor still names the empty row, and the miss carries the place in the column where the
    // walk stopped.
    g_cursor.column = g_cursor.walk_column;
    g_cursor.row = static_cast<int16_t>(row);
    Miss(g_cursor.walk_at);
    return false;
}

void StartRangeWalk(const CellRange& r) {
    g_cursor.range = Clipped(r);
    g_cursor.walk_column = g_cursor.range.first_column;
    // A range that is empty after clipping is finished before it starts.
    g_cursor.walk_done = g_cursor.range.first_column > g_cursor.range.last_column;
    if (!g_cursor.walk_done) {
        g_cursor.walk_end = ColumnStart(g_cursor.walk_column + 1);
        g_cursor.walk_at =
            PositionOf(FirstReaching(g_cursor.walk_column, g_cursor.range.first_row));
    }
}

bool NextInRange() {
    const CellRange& r = g_cursor.range;
    while (!g_cursor.walk_done) {
        if (!(g_cursor.walk_at == g_cursor.walk_end)) {
            const CellPosition at = g_cursor.walk_at;
            const CellRecord* rec = RecordForReading(at);
            if (rec->row <= r.last_row) {
                // The walk moves on before returning, so the next call starts at the following
                // record.
                g_cursor.walk_at = NextPosition(at);
                Designate(at, g_cursor.walk_column, rec->row, 0);
                return true;
            }
        }
        // Reached when the column has no more records or the next one starts below the range.
        // Records come in row order, so the rest of the column can be skipped.
        if (g_cursor.walk_column >= r.last_column) {
            g_cursor.walk_done = true;
            break;
        }
        ++g_cursor.walk_column;
        g_cursor.walk_end = ColumnStart(g_cursor.walk_column + 1);
        g_cursor.walk_at = PositionOf(FirstReaching(g_cursor.walk_column, r.first_row));
    }
    Miss({-1, -1});
    return false;
}

// The corners may come in any order and are not clipped: rows 5 to 3 are visited as 5, 4, 3.
void StartCoordinateWalk(const CellRange& r) {
    g_cursor.range = r;
    g_cursor.column_step = r.last_column >= r.first_column ? 1 : -1;
    g_cursor.row_step = r.last_row >= r.first_row ? 1 : -1;
    g_cursor.next_column = r.first_column;
    g_cursor.next_row = r.first_row;
    g_cursor.walk_done = false;
}

bool NextCoordinate() {
    if (g_cursor.walk_done) return false;
    const CellRange& r = g_cursor.range;
    g_cursor.walk_column = g_cursor.next_column;
    g_cursor.walk_row = g_cursor.next_row;
    // Columns change fastest. Testing for inequality serves both directions.
    if (g_cursor.next_column != r.last_column) {
        g_cursor.next_column = static_cast<int16_t>(g_cursor.next_column + g_cursor.column_step);
    } else {
        g_cursor.next_column = r.first_column;
        if (g_cursor.next_row != r.last_row)
            g_cursor.next_row = static_cast<int16_t>(g_cursor.next_row + g_cursor.row_step);
        else
            g_cursor.walk_done = true;
    }
    // An empty coordinate also returns true; whether a cell was found has to be asked of the
    // cursor.
    Find(g_cursor.walk_column, g_cursor.walk_row);
    return true;
}

}  // namespace sheet
