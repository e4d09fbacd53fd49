// Structure changes of the cell store: records moved, opened and removed in the one
// sequence (the directory follows), cells ensured for a block, rows deleted and shifted,
// columns shifted, runs split and merged.
#include <algorithm>
#include <string>
#include <vector>

#include "sheet/cell_store.h"
#include "sheet/cell_store_detail.h"

namespace sheet {
namespace detail {

// Adds delta records to the start of every column after `column` (the end entries too).
// Every insertion runs this over up to 800 entries, so it adds in page-and-offset form: the
// delta as whole pages and bytes, with one carry (offsets stay at most 0x3FF0).
void ShiftColumnStarts(int column, int32_t delta) {
    int16_t* pages = g_state.directory.pages;
    int16_t* offsets = g_state.directory.offsets;
    const int32_t size = delta < 0 ? -delta : delta;
    const int page_step = size / kRecordsPerPage;
    const int byte_step = size % kRecordsPerPage * kRecordBytes;
    if (delta >= 0) {
        for (int c = column + 1; c <= kEndColumn; ++c) {
            int offset = offsets[c] + byte_step, page = pages[c] + page_step;
            if (offset >= kPageFill) offset -= kPageFill, ++page;
            offsets[c] = static_cast<int16_t>(offset);
            pages[c] = static_cast<int16_t>(page);
        }
    } else {
        for (int c = column + 1; c <= kEndColumn; ++c) {
            int offset = offsets[c] - byte_step, page = pages[c] - page_step;
            if (offset < 0) offset += kPageFill, --page;
            offsets[c] = static_cast<int16_t>(offset);
            pages[c] = static_cast<int16_t>(page);
        }
    }
    pages[kEndColumn + 1] = pages[kEndColumn];
    offsets[kEndColumn + 1] = offsets[kEndColumn];
}

// Moves `count` records from ordinal `from` to ordinal `to` (the ranges may overlap).
void MoveRecords(int32_t from, int32_t to, int32_t count) {
    if (count <= 0 || from == to) return;
    uint8_t buffer[kPageFill];
    auto move_chunk = [&](int32_t src, int32_t dst, int32_t n) {
        const CellPosition s = PositionOf(src), d = PositionOf(dst);
        const size_t bytes = static_cast<size_t>(n) * kRecordBytes;
        if ((vm::g_pages.state[s.page] & vm::kResident) &&
            (vm::g_pages.state[d.page] & vm::kResident)) {
            std::memmove(vm::PageForWriting(d.page) + d.offset,
                         vm::PageForReading(s.page) + s.offset, bytes);
        } else {
            std::memcpy(buffer, vm::PageForReading(s.page) + s.offset, bytes);
            std::memcpy(vm::PageForWriting(d.page) + d.offset, buffer, bytes);
        }
    };
    if (to > from) {
        for (int32_t left = count; left > 0;) {
            const int32_t src_end = from + left, dst_end = to + left;
            const int32_t n = std::min(
                {left, (src_end - 1) % kRecordsPerPage + 1, (dst_end - 1) % kRecordsPerPage + 1});
            move_chunk(src_end - n, dst_end - n, n);
            left -= n;
        }
    } else {
        for (int32_t done = 0; done < count;) {
            const int32_t src = from + done, dst = to + done;
            const int32_t n = std::min({count - done, kRecordsPerPage - src % kRecordsPerPage,
                                        kRecordsPerPage - dst % kRecordsPerPage});
            move_chunk(src, dst, n);
            done += n;
        }
    }
}

void ZeroRecords(int32_t from, int32_t count) {
    while (count > 0) {
        const CellPosition p = PositionOf(from);
        const int32_t n = std::min(count, kRecordsPerPage - from % kRecordsPerPage);
        std::memset(vm::PageForWriting(p.page) + p.offset, 0,
                    static_cast<size_t>(n) * kRecordBytes);
        from += n;
        count -= n;
    }
}

void ReserveRecords(int32_t end) {
    const int pages = std::max<int32_t>(1, (end + kRecordsPerPage - 1) / kRecordsPerPage);
    while (g_cell_store.cell_pages < pages) {
        vm::AllocateLowPage();
        ++g_cell_store.cell_pages;
    }
}

// Opens n zero records at `at` inside column `column`.
void InsertRecords(int column, int32_t at, int32_t n) {
    if (n <= 0) return;
    BeforeChange(column);
    const int32_t end = EndOrdinal();
    ReserveRecords(end + n);
    MoveRecords(at, at + n, end - at);
    ZeroRecords(at, n);
    ShiftColumnStarts(column, n);
}

// Removes n records of column `column` from `at`, releasing their texts.
void RemoveRecords(int column, int32_t at, int32_t n) {
    if (n <= 0) return;
    BeforeChange(column);
    for (int32_t i = 0; i < n; ++i) ReleaseText(column, ReadRecord(at + i));
    const int32_t end = EndOrdinal();
    MoveRecords(at + n, at, end - at - n);
    ZeroRecords(end - n, n);
    ShiftColumnStarts(column, -n);
}

namespace {

bool SameLabel(int column, const CellRecord& a, const CellRecord& b) {
    if (!a.IsCompactLabel() || !b.IsCompactLabel()) return false;
    if ((a.flags | b.flags) & LabelBits::kCodeArea) return false;
    if ((a.flags & ~LabelBits::kRun) != (b.flags & ~LabelBits::kRun)) return false;
    return TextOf(column, a) == TextOf(column, b);
}

}  // namespace

// Joins the record that starts at `row` with equal labels directly above and below it.
void MergeWithNeighbours(int column, int row) {
    if (!Find(column, row) || g_cursor.run_distance != 0) return;
    int32_t at = Ordinal(CursorPosition());
    CellRecord rec = ReadRecord(at);
    if (!rec.IsCompactLabel() || (rec.flags & LabelBits::kCodeArea)) return;
    const std::string text = TextOf(column, rec);
    if (row > 1 && at > StartOrdinal(column)) {
        const CellRecord above = ReadRecord(at - 1);
        if (above.LastRow() == row - 1 && SameLabel(column, above, rec)) {
            const int span = rec.LastRow() - above.row + 1;
            RemoveRecords(column, at, 1);
            --at;
            Rewrite(at, column, above.flags, above.row, span, text);
            rec = ReadRecord(at);
        }
    }
    if (at + 1 < StartOrdinal(column + 1)) {
        const CellRecord below = ReadRecord(at + 1);
        if (below.row == rec.LastRow() + 1 && SameLabel(column, below, rec)) {
            const int span = below.LastRow() - rec.row + 1;
            RemoveRecords(column, at + 1, 1);
            Rewrite(at, column, rec.flags, rec.row, span, text);
        }
    }
}

}  // namespace detail

using namespace detail;

namespace {

// Gives the label record at `at` a new first row and span (the text stays).
void SetSpan(int32_t at, int column, int16_t row, int span) {
    const CellRecord rec = ReadRecord(at);
    Rewrite(at, column, rec.flags, row, span, TextOf(column, rec));
}

// Splits the run at `at` into the pieces [first, cut - 1] and [cut, last].
void SplitRunAt(int32_t at, int column, int cut) {
    const CellRecord rec = ReadRecord(at);
    const std::string text = TextOf(column, rec);
    InsertRecords(column, at + 1, 1);
    Rewrite(at, column, rec.flags, rec.row, cut - rec.row, text);
    Rewrite(at + 1, column, rec.flags, static_cast<int16_t>(cut), rec.LastRow() - cut + 1, text);
}

// Records of a column whose rows lie in r1..r2: how many rows of the span are covered.
int32_t CoveredRows(int column, int r1, int r2) {
    int32_t covered = 0;
    const int32_t end = StartOrdinal(column + 1);
    for (int32_t at = FirstReaching(column, r1); at < end; ++at) {
        const CellRecord rec = ReadRecord(at);
        if (rec.row > r2) break;
        covered += std::min<int>(rec.LastRow(), r2) - std::max<int>(rec.row, r1) + 1;
    }
    return covered;
}

// EnsureCells' step 4 for one column: its old records [s, e) land `before` records later,
// with `missing` new records interleaved for rows r1..r2.
// `tail` is the first old record below the block.
void RebuildColumn(int32_t s, int32_t e, int32_t tail, int32_t before, int32_t missing, int r1,
                   int r2, uint16_t flags) {
    int32_t w = e + before + missing;  // next write, exclusive
    int32_t rd = tail;                 // next read, exclusive
    MoveRecords(rd, w - (e - rd), e - rd);
    w -= e - rd;
    auto add = [&](int row) {
        CellRecord rec{};
        rec.flags = flags;
        rec.row = static_cast<int16_t>(row);
        WriteRecord(--w, rec);
    };
    int r = r2;
    while (r >= r1) {
        if (rd > s) {
            const CellRecord rec = ReadRecord(rd - 1);
            if (rec.LastRow() >= r) {
                MoveRecords(rd - 1, w - 1, 1);
                --rd;
                --w;
                r = rec.row - 1;
                continue;
            }
            for (const int stop = std::max(rec.LastRow() + 1, r1); r >= stop; --r) add(r);
        } else {
            for (; r >= r1; --r) add(r);
        }
    }
    MoveRecords(s, w - (rd - s), rd - s);
}

// Adds delta to the row of every record of the column from ordinal `from`.
void AddToRows(int column, int32_t from, int delta) {
    const int32_t end = StartOrdinal(column + 1);
    if (from >= end) return;
    BeforeChange(column);
    for (int32_t at = from; at < end;) {
        const CellPosition p = PositionOf(at);
        uint8_t* page = vm::PageForWriting(p.page);
        const int32_t n = std::min<int32_t>(end - at, kRecordsPerPage - at % kRecordsPerPage);
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* r = page + p.offset + i * kRecordBytes + 2;
            int16_t row;
            std::memcpy(&row, r, 2);
            row = static_cast<int16_t>(row + delta);
            std::memcpy(r, &row, 2);
        }
        at += n;
    }
}

// Columns whose records describe their texts alike: worksheet and other columns, the
// scratch column, the code columns, the tables after them.
int ColumnRegion(int column) {
    if (column < kScratchColumn) return 0;
    if (column == kScratchColumn) return 1;
    if (column <= kLastCodeColumn) return 2;
    return 3;
}

}  // namespace

void EnsureCells(const CellRange& block, uint16_t flags) {
    const CellRange b = Clipped(block);
    if (b.first_column > b.last_column || b.first_row > b.last_row) return;
    const int columns = b.last_column - b.first_column + 1;
    const int rows = b.last_row - b.first_row + 1;
    // Per column: missing rows, first record below the block, old start. Small blocks (the
    // usual single cell) need no heap.
    constexpr int kSmallBlock = 16;
    int32_t small[3 * (kSmallBlock + 1)];
    std::vector<int32_t> large;
    int32_t* missing = small;
    if (columns > kSmallBlock) {
        large.resize(3 * (columns + 1));
        missing = large.data();
    }
    int32_t* tail = missing + columns + 1;
    int32_t* start = tail + columns + 1;
    int32_t total = 0;
    {
        ReadOnlyLookups read_only;
        for (int i = 0; i < columns; ++i) {
            const int column = b.first_column + i;
            missing[i] = rows - CoveredRows(column, b.first_row, b.last_row);
            total += missing[i];
            if (!missing[i]) continue;
            tail[i] = b.last_row < kRowLimit ? FirstReaching(column, b.last_row + 1)
                                             : StartOrdinal(column + 1);
            if (tail[i] < StartOrdinal(column + 1) && ReadRecord(tail[i]).row <= b.last_row)
                ++tail[i];
        }
    }
    if (total == 0) return;
    BeforeChange(b.first_column);
    for (int i = 0; i <= columns; ++i) start[i] = StartOrdinal(b.first_column + i);
    const int32_t end = EndOrdinal();
    ReserveRecords(end + total);
    MoveRecords(start[columns], start[columns] + total, end - start[columns]);
    ShiftColumnStarts(b.last_column, total);
    int32_t after = total;  // records added in this column and the ones before it
    for (int i = columns - 1; i >= 0; --i) {
        const int32_t before = after - missing[i];
        if (missing[i] == 0)
            MoveRecords(start[i], start[i] + before, start[i + 1] - start[i]);
        else
            RebuildColumn(start[i], start[i + 1], tail[i], before, missing[i], b.first_row,
                          b.last_row, flags);
        SetColumnStart(b.first_column + i, start[i] + before);
        after = before;
    }
    Miss({-1, -1});
}

void DeleteRows(const CellRange& band) {
    const CellRange b = Clipped(band);
    if (b.first_row > b.last_row) return;
    for (int column = b.last_column; column >= b.first_column; --column) {
        int32_t at = FirstReaching(column, b.first_row);
        const int32_t end = StartOrdinal(column + 1);
        if (at >= end) continue;
        CellRecord rec = ReadRecord(at);
        if (rec.row > b.last_row) continue;
        if (rec.row < b.first_row) {
            // A run reaching into the band from above keeps its rows above it (and below).
            BeforeChange(column);
            if (rec.LastRow() > b.last_row) {
                SplitRunAt(at, column, b.last_row + 1);
                rec = ReadRecord(at);
            }
            SetSpan(at, column, rec.row, b.first_row - rec.row);
            ++at;
        }
        const int32_t column_end = StartOrdinal(column + 1);
        int32_t stop = at;
        while (stop < column_end && ReadRecord(stop).row <= b.last_row) ++stop;
        if (stop > at) {
            const CellRecord last = ReadRecord(stop - 1);
            if (last.LastRow() > b.last_row) {
                // A run reaching out below keeps its rows after the band.
                BeforeChange(column);
                SetSpan(stop - 1, column, static_cast<int16_t>(b.last_row + 1),
                        last.LastRow() - b.last_row);
                --stop;
            }
        }
        RemoveRecords(column, at, stop - at);
    }
    Miss({-1, -1});
}

void ShiftRows(int column, int row, int count) {
    if (!ValidColumn(column) || count == 0 || row < 1) return;
    if (count > 0) {
        if (row + count > kRowLimit) count = kRowLimit - row + 1;
        if (count <= 0) return;
        // Rows pushed past the last row that can be numbered fall off.
        DeleteRows({static_cast<int16_t>(column), static_cast<int16_t>(kRowLimit - count + 1),
                    static_cast<int16_t>(column), kRowLimit});
        int32_t at = FirstReaching(column, row);
        if (at < StartOrdinal(column + 1)) {
            const CellRecord rec = ReadRecord(at);
            if (rec.row < row) {
                BeforeChange(column);
                SplitRunAt(at, column, row);
                ++at;
            }
        }
        AddToRows(column, at, count);
    } else {
        const int height = -count;
        const int last = std::min(row + height - 1, static_cast<int>(kRowLimit));
        DeleteRows({static_cast<int16_t>(column), static_cast<int16_t>(row),
                    static_cast<int16_t>(column), static_cast<int16_t>(last)});
        AddToRows(column, FirstReaching(column, row), -height);
        // The two parts of a run cut by the deletion meet again.
        MergeWithNeighbours(column, row);
    }
    Miss({-1, -1});
}

bool ShiftColumns(int first, int last, int count) {
    if (count == 0 || first > last || !ValidColumn(first) || !ValidColumn(last)) return false;
    if (!ValidColumn(first + count) || !ValidColumn(last + count)) return false;
    const int region = ColumnRegion(first);
    for (const int c : {last, first + count, last + count})
        if (ColumnRegion(c) != region) return false;
    BeforeChange(std::min(first, first + count));
    // The columns the moved ones land on lose their records.
    const int cleared_first = count > 0 ? last + 1 : first + count;
    const int cleared_last = count > 0 ? last + count : first - 1;
    for (int c = cleared_last; c >= cleared_first; --c)
        RemoveRecords(c, StartOrdinal(c), ColumnRecordCount(c));
    const int lo = std::min(first, first + count), hi = std::max(last, last + count) + 1;
    std::vector<int32_t> old(hi - lo + 1);
    for (int c = lo; c <= hi; ++c) old[c - lo] = StartOrdinal(c);
    auto was = [&](int c) { return old[c - lo]; };
    if (count > 0) {
        for (int c = first; c < first + count; ++c) SetColumnStart(c, was(first));
        for (int c = first + count; c <= last + count; ++c) SetColumnStart(c, was(c - count));
    } else {
        for (int c = first; c <= last; ++c) SetColumnStart(c + count, was(c));
        for (int c = last + count + 1; c <= last; ++c) SetColumnStart(c, was(last + 1));
    }
    Miss({-1, -1});
    return true;
}

void SplitRuns(int column, int first_row, int last_row) {
    if (!ValidColumn(column) || first_row > last_row) return;
    int32_t at = FirstReaching(column, first_row);
    while (at < StartOrdinal(column + 1)) {
        const CellRecord rec = ReadRecord(at);
        if (rec.row > last_row) break;
        if (!rec.IsRun() || rec.Span() <= 1) {
            ++at;
            continue;
        }
        BeforeChange(column);
        const std::string text = TextOf(column, rec);
        const int a = rec.row, b = rec.LastRow();
        const int inside_first = std::max(a, first_row), inside_last = std::min(b, last_row);
        const int pieces = (a < first_row) + (inside_last - inside_first + 1) + (b > last_row);
        InsertRecords(column, at + 1, pieces - 1);
        int32_t w = at;
        if (a < first_row) Rewrite(w++, column, rec.flags, rec.row, first_row - a, text);
        for (int r = inside_first; r <= inside_last; ++r)
            Rewrite(w++, column, rec.flags, static_cast<int16_t>(r), 1, text);
        if (b > last_row)
            Rewrite(w++, column, rec.flags, static_cast<int16_t>(last_row + 1), b - last_row, text);
        at = w;
    }
    Miss({-1, -1});
}

Adjusted AdjustReference(int16_t& first, int16_t& last, int at, int count) {
    const int16_t f = first, l = last;
    if (count > 0) {
        // What is pushed past the last number that can be written falls off.
        if (first >= at && first + count > kRowLimit) return Adjusted::kDestroyed;
        if (first >= at) first = static_cast<int16_t>(first + count);
        if (last >= at) last = static_cast<int16_t>(std::min<int>(last + count, kRowLimit));
    } else if (count < 0) {
        const int block_last = at - count - 1;
        if (first >= at && last <= block_last) return Adjusted::kDestroyed;
        if (first >= at) first = static_cast<int16_t>(first <= block_last ? at : first + count);
        if (last >= at) last = static_cast<int16_t>(last <= block_last ? at - 1 : last + count);
    }
    return (first == f && last == l) ? Adjusted::kKept : Adjusted::kMoved;
}

}  // namespace sheet
