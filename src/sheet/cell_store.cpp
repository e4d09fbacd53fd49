// The cell store (module CELLFUNC).
//
// Invariants:
//  1. Records of all columns form one sequence, ordered by column, then by first row; no
//     gaps. Directory entry c is the position of column c's first record; entries 799 and
//     800 are the end of the sequence. Records past the end are zero.
//  2. A record's rows do not overlap its neighbours': a run record stands for rows
//     row .. row + count - 1, and the next record of its column starts after that.
//  3. A text descriptor (text cells, compact labels, code cells) owns its storage: its
//     slots are on no free list and belong to no other record. Code-area space is never
//     shared either; it is abandoned when a longer text replaces it.
//  4. Page addresses are asked for each time: a page request may evict any page that is
//     neither locked nor the cursor's, so records are copied out before other pages are
//     touched.
//  5. Before any record of columns 1 to 256 moves, disappears or changes its row, the
//     before-records-move hook runs.
#include "sheet/cell_store.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/notices.h"
#include "core/program_end.h"

namespace sheet {

CellCursor g_cursor;
CellStore g_cell_store;

namespace {

constexpr int kScratchRow = 99;  // (536, 99) holds a formula compiled outside the sheet
constexpr int kTextPageSlots = kRecordsPerPage - 1;  // slot 0 is the header
constexpr int kAttributeOverflow = 9;                // the store's error numbers
constexpr int16_t kRowLimit = 32767;

// Text page header words (slot 0).
constexpr int kFreeCount = 0;
constexpr int kNextPage = 2;
constexpr int kSlotCount = 4;
constexpr int kFirstFree = 10;
constexpr int kLinkOffset = 10;  // link word inside a slot

uint16_t Get16(const uint8_t* p, int offset) {
    uint16_t v;
    std::memcpy(&v, p + offset, 2);
    return v;
}
void Put16(uint8_t* p, int offset, uint16_t v) {
    std::memcpy(p + offset, &v, 2);
}
int16_t RowAt(const uint8_t* page, int offset) {
    int16_t r;
    std::memcpy(&r, page + offset + 2, 2);
    return r;
}

CellRecord ReadRecord(int32_t ordinal) {
    return *RecordForReading(PositionOf(ordinal));
}
void WriteRecord(int32_t ordinal, const CellRecord& rec) {
    *RecordForWriting(PositionOf(ordinal)) = rec;
}

int32_t StartOrdinal(int column) {
    return Ordinal(ColumnStart(column));
}
int32_t EndOrdinal() {
    return Ordinal(SequenceEnd());
}

void SetColumnStart(int column, int32_t ordinal) {
    const CellPosition p = PositionOf(ordinal);
    g_state.directory.pages[column] = p.page;
    g_state.directory.offsets[column] = p.offset;
}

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

void BeforeChange(int column) {
    if (column <= kLastSheetColumn && g_cell_store.before_records_move) g_cell_store.before_records_move();
}

// --- Where texts live ---------------------------------------------------------------------

bool IsCodeCell(int column, int row) {
    return IsCodeColumn(column) || (column == kScratchColumn && row == kScratchRow);
}
bool HasText(uint16_t flags) {
    const uint16_t kind = flags & CellFlags::kKindMask;
    return kind == CellFlags::kText || kind == CellFlags::kCompactLabel;
}
// The record's bytes 4-11 describe a text.
bool HasDescriptor(int column, const CellRecord& rec) {
    return HasText(rec.flags) || IsCodeCell(column, rec.row);
}
bool InCodeArea(int column, int row, uint16_t flags) {
    if ((flags & CellFlags::kKindMask) == CellFlags::kCompactLabel)
        return flags & LabelBits::kCodeArea;
    return IsCodeCell(column, row);
}
int TextBytesOf(const CellRecord& rec) {
    return rec.length - (rec.IsRun() ? 2 : 0);
}

// --- Text pages ---------------------------------------------------------------------------

void InitTextPage(int page, int slots) {
    uint8_t* p = vm::PageForWriting(page);
    std::memset(p, 0, kSlotBytes);
    Put16(p, kFreeCount, static_cast<uint16_t>(slots));
    Put16(p, kSlotCount, static_cast<uint16_t>(slots));
    Put16(p, kFirstFree, slots ? kSlotBytes : 0);
    for (int i = 1; i <= slots; ++i)
        Put16(p, i * kSlotBytes + kLinkOffset, i < slots ? (i + 1) * kSlotBytes : 0);
}

int NextTextPage(int page) {
    const int next = Get16(vm::PageForReading(page), kNextPage);
    return next ? next : g_cell_store.first_text_page;
}

// Puts a new text page into the ring after the rover.
void LinkTextPage(int page) {
    const uint16_t after = Get16(vm::PageForReading(g_cell_store.text_rover), kNextPage);
    Put16(vm::PageForWriting(page), kNextPage, after);
    Put16(vm::PageForWriting(g_cell_store.text_rover), kNextPage, static_cast<uint16_t>(page));
}

// Takes k slots from one text page; false when k cannot fit any page.
bool AllocateSlots(int k, int& page, int& first) {
    if (k < 1 || k > kTextPageSlots) return false;
    int p = g_cell_store.text_rover;
    int found = -1;
    for (int guard = 0; guard < vm::kPageCount; ++guard) {
        if (Get16(vm::PageForReading(p), kFreeCount) >= k) {
            found = p;
            break;
        }
        p = NextTextPage(p);
        if (p == g_cell_store.text_rover) break;
    }
    if (found < 0) {
        // The leftover conventional block, once, as a text page of reduced size; then full
        // pages.
        const int leftover = vm::Leftover().page < 0 ? vm::TakeLeftoverPage() : -1;
        if (leftover >= 0) {
            const int slots =
                std::min<int>(vm::PageSize(leftover) / kSlotBytes - 1, kTextPageSlots);
            InitTextPage(leftover, std::max(slots, 0));
            LinkTextPage(leftover);
            if (slots >= k) found = leftover;
        }
    }
    if (found < 0) {
        found = vm::AllocateHighPage();
        InitTextPage(found, kTextPageSlots);
        LinkTextPage(found);
    }
    uint8_t* w = vm::PageForWriting(found);
    first = Get16(w, kFirstFree);
    int last = first;
    for (int i = 1; i < k; ++i) last = Get16(w, last + kLinkOffset);
    Put16(w, kFirstFree, Get16(w, last + kLinkOffset));
    Put16(w, kFreeCount, static_cast<uint16_t>(Get16(w, kFreeCount) - k));
    page = found;
    g_cell_store.text_rover = found;
    return true;
}

void ReleaseSlots(int page, int first, int k) {
    if (k < 1 || page <= 0 || page > vm::kLastPage) return;
    uint8_t* w = vm::PageForWriting(page);
    int last = first;
    for (int i = 1; i < k; ++i) last = Get16(w, last + kLinkOffset);
    Put16(w, last + kLinkOffset, Get16(w, kFirstFree));
    Put16(w, kFirstFree, static_cast<uint16_t>(first));
    Put16(w, kFreeCount, static_cast<uint16_t>(Get16(w, kFreeCount) + k));
}

// Releases what the record's descriptor owns (code-area space is abandoned).
void ReleaseText(int column, const CellRecord& rec) {
    if (!HasDescriptor(column, rec) || InCodeArea(column, rec.row, rec.flags)) return;
    if (rec.length > kInlineText)
        ReleaseSlots(rec.chain_page, rec.chain_offset, SlotsForLength(rec.length));
}

// Copies at most `capacity` bytes of the record's text; returns its full length.
int ReadTextOf(int column, const CellRecord& rec, char* out, int capacity) {
    const bool run = rec.IsRun();
    const int total = TextBytesOf(rec);
    if (total <= 0) return 0;
    const int want = std::min(total, std::max(capacity, 0));
    if (want == 0) return total;
    if (InCodeArea(column, rec.row, rec.flags)) {
        if (rec.chain_offset + total > kPageFill) return 0;
        std::memcpy(out, vm::PageForReading(rec.chain_page) + rec.chain_offset, want);
        return total;
    }
    if (rec.length <= kInlineText) {
        std::memcpy(out, rec.Bytes() + 6 + (run ? 2 : 0), want);
        return total;
    }
    int done = 0;
    if (!run) {
        done = std::min(2, want);
        std::memcpy(out, rec.Bytes() + 6, done);
    }
    const uint8_t* page = vm::PageForReading(rec.chain_page);
    const int k = SlotsForLength(rec.length);
    int slot = rec.chain_offset;
    for (int i = 0; i < k && done < want; ++i) {
        if (slot < kSlotBytes || slot > kLastRecordOffset) break;  // a broken chain ends the text
        const int n = std::min(i < k - 1 ? kSlotData : kSlotBytes, want - done);
        std::memcpy(out + done, page + slot, n);
        done += n;
        slot = Get16(page, slot + kLinkOffset);
    }
    return total;
}

std::string TextOf(int column, const CellRecord& rec) {
    std::string s(std::max(TextBytesOf(rec), 0), '\0');
    ReadTextOf(column, rec, s.data(), static_cast<int>(s.size()));
    return s;
}

// Writes the record at `ordinal` anew: flags (the run bit follows the span), row and text,
// releasing the storage of the record that was there.
StoreStatus WriteTextRecord(int32_t ordinal, int column, uint16_t flags, int16_t row, int span,
                            std::string_view text) {
    const bool label = (flags & CellFlags::kKindMask) == CellFlags::kCompactLabel;
    const bool run = label && span > 1;
    if (label) flags = run ? (flags | LabelBits::kRun) : (flags & ~LabelBits::kRun);
    const int t = static_cast<int>(text.size());
    const int length = t + (run ? 2 : 0);
    const bool code = InCodeArea(column, row, flags);
    if (t > kMaxTextLength || (code && t > kPageFill)) return StoreStatus::kTooLong;

    const CellRecord old = ReadRecord(ordinal);
    CellPosition reuse{-1, -1};
    if (HasDescriptor(column, old)) {
        if (InCodeArea(column, old.row, old.flags)) {
            if (code && old.length > 0 && t <= TextBytesOf(old))
                reuse = {static_cast<int16_t>(old.chain_page),
                         static_cast<int16_t>(old.chain_offset)};
        } else {
            ReleaseText(column, old);
        }
    }

    CellRecord rec{};
    rec.flags = flags;
    rec.row = row;
    rec.length = static_cast<uint16_t>(length);
    if (run) rec.head = static_cast<uint16_t>(span);
    if (code) {
        if (t > 0) {
            const CellPosition at = reuse.page >= 0 ? reuse : AllocateCodeSpace(t);
            std::memcpy(vm::PageForWriting(at.page) + at.offset, text.data(), t);
            rec.chain_offset = static_cast<uint16_t>(at.offset);
            rec.chain_page = static_cast<uint16_t>(at.page);
        }
    } else if (length <= kInlineText) {
        std::memcpy(rec.Bytes() + 6 + (run ? 2 : 0), text.data(), t);
    } else {
        const int k = SlotsForLength(length);
        int page = 0, first = 0;
        if (!AllocateSlots(k, page, first)) return StoreStatus::kTooLong;
        size_t done = 0;
        if (!run) {
            std::memcpy(rec.Bytes() + 6, text.data(), 2);
            done = 2;
        }
        uint8_t* w = vm::PageForWriting(page);
        int slot = first;
        for (int i = 0; i < k; ++i) {
            const size_t n =
                std::min<size_t>(i < k - 1 ? kSlotData : kSlotBytes, text.size() - done);
            std::memcpy(w + slot, text.data() + done, n);
            done += n;
            if (i < k - 1) slot = Get16(w, slot + kLinkOffset);
        }
        rec.chain_offset = static_cast<uint16_t>(first);
        rec.chain_page = static_cast<uint16_t>(page);
    }
    WriteRecord(ordinal, rec);
    return StoreStatus::kOk;
}

// Stores a text the record already held in another layout (a span change): it fitted
// before and a run adds only its 2-byte count, which kMaxTextLength leaves room for.
void Rewrite(int32_t ordinal, int column, uint16_t flags, int16_t row, int span,
             std::string_view text) {
    const StoreStatus st = WriteTextRecord(ordinal, column, flags, row, span, text);
    (void)st;
}

// --- Moving records -----------------------------------------------------------------------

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

// --- Cursor -------------------------------------------------------------------------------

void Designate(CellPosition p, int column, int row, int distance) {
    CellRecord* rec = vm::g_pages.read_only_counter ? RecordForReading(p) : RecordForWriting(p);
    g_cursor.page = p.page;
    g_cursor.offset = p.offset;
    g_cursor.record = rec;
    g_cursor.flags = rec->flags;
    g_cursor.column = static_cast<int16_t>(column);
    g_cursor.row = static_cast<int16_t>(row);
    g_cursor.run_distance = static_cast<int16_t>(distance);
    vm::g_pages.cursor_page = p.page;
}

void Miss(CellPosition insert) {
    g_cursor.page = -1;
    g_cursor.offset = -1;
    g_cursor.record = nullptr;
    g_cursor.flags = 0;
    g_cursor.run_distance = 0;
    g_cursor.insert_page = insert.page;
    g_cursor.insert_offset = insert.offset;
    vm::g_pages.cursor_page = -1;
}

bool ValidColumn(int column) {
    return column >= 0 && column <= kLastColumn;
}

// Ordinal of the first record of the column whose rows reach `row`; the column end if none.
int32_t FirstReaching(int column, int row) {
    if (row < 1) return StartOrdinal(column);
    if (Find(column, row)) return Ordinal(CursorPosition());
    return Ordinal({g_cursor.insert_page, g_cursor.insert_offset});
}

bool SameLabel(int column, const CellRecord& a, const CellRecord& b) {
    if (!a.IsCompactLabel() || !b.IsCompactLabel()) return false;
    if ((a.flags | b.flags) & LabelBits::kCodeArea) return false;
    if ((a.flags & ~LabelBits::kRun) != (b.flags & ~LabelBits::kRun)) return false;
    return TextOf(column, a) == TextOf(column, b);
}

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

// Converts a compact label byte to the triple the cell would have as an indexed cell.
AttributeTriple LabelTriple(uint8_t byte) {
    uint16_t word1 = byte & Alignment::kMask;
    if (byte & LabelBits::kInput) word1 |= 0x0100;
    if (byte & LabelBits::kOpen) word1 |= 0x2200;
    return {word1, kDefaultAttributes.word2, kDefaultAttributes.word3};
}

// The cursor's record stands for the cursor's row alone afterwards (runs are split).
void IsolateCursorRow() {
    if (!g_cursor.record) return;
    const CellRecord rec = *RecordForReading(CursorPosition());
    if (!rec.IsRun() || rec.Span() <= 1) return;
    const int column = g_cursor.column;
    const int row = rec.row + g_cursor.run_distance;
    SplitRuns(column, row, row);
    Find(column, row);
}

// Prepares the cursor's record to take a value of `kind`: its text goes, and a compact
// label's byte becomes an attribute index. False when the attribute table is full.
bool PrepareForValue(uint16_t kind, uint16_t& flags) {
    IsolateCursorRow();
    const CellPosition pos = CursorPosition();
    const CellRecord rec = *RecordForReading(pos);
    uint16_t index = rec.flags & CellFlags::kAttributeMask;
    if (rec.IsCompactLabel()) {
        const int i = FindOrAddAttributes(LabelTriple(static_cast<uint8_t>(rec.flags)));
        if (i < 0) return false;
        index = static_cast<uint16_t>(i);
    }
    ReleaseText(g_cursor.column, rec);
    flags = static_cast<uint16_t>(
        (rec.flags & ~(CellFlags::kAttributeMask | CellFlags::kKindMask | CellFlags::kStateMask)) |
        kind | index);
    if (rec.IsCompactLabel())
        flags &= ~static_cast<uint16_t>(CellFlags::kFormula | CellFlags::kSkip);
    return true;
}

void RefreshCursor() {
    CursorRecordForWriting();
    g_cursor.flags = g_cursor.record->flags;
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

CellRange Clipped(CellRange r) {
    NormaliseRange(r);
    r.first_column = std::max<int16_t>(r.first_column, 0);
    r.last_column = std::min<int16_t>(r.last_column, kLastColumn);
    r.first_row = std::max<int16_t>(r.first_row, 1);
    return r;
}

}  // namespace

// --- Labels and prefixes ------------------------------------------------------------------

char LabelPrefix(uint16_t alignment) {
    switch (alignment & Alignment::kMask) {
        case Alignment::kRight:
            return '"';
        case Alignment::kCentred:
            return '^';
        case Alignment::kRepeating:
            return '\\';
        case Alignment::kNonPrinting:
            return '|';
        default:
            return '\'';
    }
}

int AlignmentOfPrefix(char c) {
    switch (c) {
        case '\'':
            return Alignment::kLeft;
        case '"':
            return Alignment::kRight;
        case '^':
            return Alignment::kCentred;
        case '\\':
            return Alignment::kRepeating;
        case '|':
            return Alignment::kNonPrinting;
        default:
            return -1;
    }
}

// --- Positions ----------------------------------------------------------------------------

int ColumnOfPosition(CellPosition p) {
    if (p.page < 0 || p.offset < 0) return -1;
    const int32_t at = Ordinal(p);
    if (at < StartOrdinal(0) || at >= EndOrdinal()) return -1;
    // The last column whose start is at or before the position.
    int lo = 0, hi = kLastColumn;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (StartOrdinal(mid) <= at)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void PackDirectPosition(CellPosition p, uint8_t out[3]) {
    const uint16_t word = static_cast<uint16_t>(p.offset * 4 | ((p.page >> 8) & 0x0F));
    out[0] = static_cast<uint8_t>(p.page & 0xFF);
    out[1] = static_cast<uint8_t>(word & 0xFF);
    out[2] = static_cast<uint8_t>(word >> 8);
}

CellPosition UnpackDirectPosition(const uint8_t in[3]) {
    const uint16_t word = static_cast<uint16_t>(in[1] | in[2] << 8);
    return {static_cast<int16_t>(in[0] | (word & 0x0F) << 8),
            static_cast<int16_t>((word & 0xFFF0) >> 2)};
}

// --- Attribute table ----------------------------------------------------------------------

AttributeTriple AttributesAt(int index) {
    const AttributeTable& t = g_state.attributes;
    if (index < 0 || index >= kAttributeEntries) return {};
    return {t.word1[index], t.word2[index], t.word3[index]};
}

int FindOrAddAttributes(const AttributeTriple& triple) {
    AttributeTable& t = g_state.attributes;
    for (int i = 0; i <= t.highest; ++i)
        if (t.word1[i] == triple.word1 && t.word2[i] == triple.word2 && t.word3[i] == triple.word3)
            return i;
    if (t.highest >= kAttributeEntries - 1 && !CompactAttributes()) {
        vm::StoreError(kAttributeOverflow);
        return -1;
    }
    const int i = ++t.highest;
    t.word1[i] = triple.word1;
    t.word2[i] = triple.word2;
    t.word3[i] = triple.word3;
    return i;
}

bool CompactAttributes() {
    AttributeTable& t = g_state.attributes;
    bool used[kAttributeEntries] = {};
    const int32_t first = StartOrdinal(1), end = StartOrdinal(kLastSheetColumn + 1);
    auto for_each_indexed = [&](auto&& visit) {
        for (int32_t at = first; at < end;) {
            const CellPosition p = PositionOf(at);
            uint8_t* page = vm::PageForWriting(p.page);
            const int32_t n = std::min<int32_t>(end - at, kRecordsPerPage - at % kRecordsPerPage);
            for (int32_t i = 0; i < n; ++i) {
                auto* rec = reinterpret_cast<CellRecord*>(page + p.offset + i * kRecordBytes);
                if (!rec->IsCompactLabel()) visit(*rec);
            }
            at += n;
        }
    };
    for_each_indexed([&](CellRecord& rec) { used[rec.flags & CellFlags::kAttributeMask] = true; });
    uint8_t renumbered[kAttributeEntries] = {};
    int next = 0;
    for (int i = 0; i <= t.highest && i < kAttributeEntries; ++i) {
        if (!used[i]) continue;
        renumbered[i] = static_cast<uint8_t>(next);
        t.word1[next] = t.word1[i];
        t.word2[next] = t.word2[i];
        t.word3[next] = t.word3[i];
        ++next;
    }
    t.highest = static_cast<int16_t>(next - 1);
    for_each_indexed([&](CellRecord& rec) {
        rec.flags = static_cast<uint16_t>((rec.flags & ~CellFlags::kAttributeMask) |
                                          renumbered[rec.flags & CellFlags::kAttributeMask]);
    });
    if (g_cursor.record) g_cursor.flags = RecordForReading(CursorPosition())->flags;
    return t.highest < kAttributeEntries - 1;
}

namespace {

// Out of memory: the current code page goes back for reuse before the message.
void ReleaseCodePage() {
    if (g_cell_store.code_page > 0) vm::ReleasePage(g_cell_store.code_page);
}

// An invalid coordinate: the message joins the text being composed, which is then shown.
void AppendToComposedText(int message) {
    if (TopIs(ValueType::kString) && AppendMessage(message) == StackStatus::kOk) {
        core::ShowText(TopText());
        return;
    }
    core::ShowMessage(message);
}

}  // namespace

// --- Lifecycle ----------------------------------------------------------------------------

void InitCellStore() {
    std::memset(&g_state.directory, 0, sizeof g_state.directory);
    g_state.attributes.highest = -1;
    g_state.range_name_count = 0;
    g_state.pick_list_rows = 0;
    g_state.graph_name_count = 0;
    g_cursor = CellCursor{};
    const auto hook = g_cell_store.before_records_move;
    g_cell_store = CellStore{};
    g_cell_store.before_records_move = hook;
    vm::Init();
    vm::g_pages.cursor_page = -1;
    vm::AllocateLowPage();
    g_cell_store.cell_pages = 1;
    g_cell_store.first_text_page = vm::AllocateHighPage();
    g_cell_store.text_rover = g_cell_store.first_text_page;
    InitTextPage(g_cell_store.first_text_page, kTextPageSlots);
    g_cell_store.code_page = vm::AllocateHighPage();
    g_cell_store.code_fill = 0;
    Miss({-1, -1});
    vm::SetErrorHooks({ReleaseCodePage, AppendToComposedText});
    core::RegisterExitHandler(vm::ReleaseAll);
}

void SetBeforeRecordsMove(void (*hook)()) {
    g_cell_store.before_records_move = hook;
}

void ReserveCellPages(CellPosition end) {
    ReserveRecords(Ordinal(end));
}

// --- Lookup -------------------------------------------------------------------------------

bool Find(int column, int row) {
    g_cursor.column = static_cast<int16_t>(column);
    g_cursor.row = static_cast<int16_t>(row);
    if (!ValidColumn(column) || row < 1 || row > kRowLimit) {
        Miss({-1, -1});
        return false;
    }
    const CellPosition start = ColumnStart(column), end = ColumnStart(column + 1);
    if (start == end) {
        Miss(start);
        return false;
    }
    int lo = start.page, hi, low = start.offset, high;
    if (end.offset == 0) {
        hi = end.page - 1;
        high = kLastRecordOffset;
    } else {
        hi = end.page;
        high = end.offset - kRecordBytes;
    }
    while (lo != hi) {
        const int mid = (lo + hi + 1) / 2;
        const uint8_t* page = vm::PageForReading(mid);
        const int first = RowAt(page, 0);
        if (first == row) {
            Designate({static_cast<int16_t>(mid), 0}, column, row, 0);
            return true;
        }
        if (first > row) {
            hi = mid - 1;
            high = kLastRecordOffset;
        } else {
            low = kRecordBytes;
            const int last = mid == hi ? high : kLastRecordOffset;
            if (RowAt(page, last) >= row) {
                lo = hi = mid;
                high = last;
            } else {
                lo = mid;
            }
        }
    }
    const uint8_t* page = vm::PageForReading(lo);
    while (low <= high) {
        int middle = (low + high) / 2;
        if (middle % kRecordBytes) middle -= 6;
        const int r = RowAt(page, middle);
        if (r < row) {
            low = middle + kRecordBytes;
        } else if (r > row) {
            high = middle - kRecordBytes;
        } else {
            Designate({static_cast<int16_t>(lo), static_cast<int16_t>(middle)}, column, row, 0);
            return true;
        }
    }
    // `low` is where the row would go; the record before it may be a run that covers it.
    const int32_t insert = lo * kRecordsPerPage + low / kRecordBytes;
    if (insert > Ordinal(start)) {
        const CellPosition before = PositionOf(insert - 1);
        const CellRecord* rec = RecordForReading(before);
        if (rec->IsRun() && rec->LastRow() >= row) {
            const int distance = row - rec->row;
            Designate(before, column, row, distance);
            return true;
        }
    }
    Miss(PositionOf(insert));
    return false;
}

// --- Walks --------------------------------------------------------------------------------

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
    Designate(g_cursor.walk_at, column, rec->row, 0);
    return true;
}

bool NextInColumn() {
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
        if (rec->row > row) break;
        Designate(g_cursor.walk_at, g_cursor.walk_column, row, row - rec->row);
        return true;
    }
    g_cursor.column = g_cursor.walk_column;
    g_cursor.row = static_cast<int16_t>(row);
    Miss(g_cursor.walk_at);
    return false;
}

void StartRangeWalk(const CellRange& r) {
    g_cursor.range = Clipped(r);
    g_cursor.walk_column = g_cursor.range.first_column;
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
                g_cursor.walk_at = NextPosition(at);
                Designate(at, g_cursor.walk_column, rec->row, 0);
                return true;
            }
        }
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
    if (g_cursor.next_column != r.last_column) {
        g_cursor.next_column = static_cast<int16_t>(g_cursor.next_column + g_cursor.column_step);
    } else {
        g_cursor.next_column = r.first_column;
        if (g_cursor.next_row != r.last_row)
            g_cursor.next_row = static_cast<int16_t>(g_cursor.next_row + g_cursor.row_step);
        else
            g_cursor.walk_done = true;
    }
    Find(g_cursor.walk_column, g_cursor.walk_row);
    return true;
}

// --- Reading ------------------------------------------------------------------------------

namespace {

StackStatus PushCellText(int column, const CellRecord& rec, char prefix) {
    const int t = std::max(TextBytesOf(rec), 0);
    const int extra = prefix ? 1 : 0;
    StackStatus st = PushStringOfLength(t + extra);
    if (st != StackStatus::kOk) return st;
    char* out = TextData(Top());
    if (prefix) out[0] = prefix;
    ReadTextOf(column, rec, out + extra, t);
    return StackStatus::kOk;
}

StackStatus Push(bool with_prefix) {
    if (!CursorFound()) return PushInt16(0);
    const CellRecord rec = *RecordForReading(CursorPosition());
    const bool text = HasText(rec.flags);
    switch (rec.State()) {
        case CellFlags::kBlank:
            return text ? PushEmptyString() : PushInt16(0);
        case CellFlags::kErr:
            return PushErr();
        case CellFlags::kNa:
            return PushNa();
        default:
            break;
    }
    switch (rec.Kind()) {
        case CellFlags::kNumber:
            return PushDouble(rec.Number());
        case CellFlags::kInteger:
            return PushInt32(rec.Integer());
        default:
            break;
    }
    char prefix = 0;
    if (with_prefix) {
        const uint16_t alignment =
            rec.IsCompactLabel()
                ? rec.flags & Alignment::kMask
                : AttributesAt(rec.flags & CellFlags::kAttributeMask).word1 & Alignment::kMask;
        prefix = alignment == Alignment::kRepeating ? '\\' : '\'';
    }
    return PushCellText(g_cursor.column, rec, prefix);
}

}  // namespace

StackStatus PushValue() {
    return Push(false);
}
StackStatus PushContents() {
    return Push(true);
}

double ReadNumber() {
    if (!CursorFound()) return 0;
    const CellRecord rec = *RecordForReading(CursorPosition());
    if (rec.State() != CellFlags::kValue) return 0;
    if (rec.Kind() == CellFlags::kNumber) return rec.Number();
    if (rec.Kind() == CellFlags::kInteger) return rec.Integer();
    return 0;
}

int TextLength() {
    if (!CursorFound()) return 0;
    const CellRecord rec = *RecordForReading(CursorPosition());
    return HasDescriptor(g_cursor.column, rec) ? std::max(TextBytesOf(rec), 0) : 0;
}

int ReadText(char* buffer, int capacity) {
    if (!CursorFound()) return 0;
    const CellRecord rec = *RecordForReading(CursorPosition());
    if (!HasDescriptor(g_cursor.column, rec)) return 0;
    return ReadTextOf(g_cursor.column, rec, buffer, capacity);
}

void LoadAttributes() {
    if (!CursorFound()) {
        g_cursor.attributes = kDefaultAttributes;
        return;
    }
    const CellRecord rec = *RecordForReading(CursorPosition());
    g_cursor.attributes = rec.IsCompactLabel()
                              ? LabelTriple(static_cast<uint8_t>(rec.flags))
                              : AttributesAt(rec.flags & CellFlags::kAttributeMask);
}

// --- Writing ------------------------------------------------------------------------------

bool SetFlags(uint16_t flags) {
    if (!CursorFound()) return false;
    CursorRecordForWriting()->flags = flags;
    g_cursor.flags = flags;
    return true;
}

bool SetInteger(int32_t value) {
    if (!CursorFound()) return false;
    uint16_t flags = 0;
    if (!PrepareForValue(CellFlags::kInteger, flags)) return false;
    CellRecord* rec = CursorRecordForWriting();
    rec->flags = flags;
    rec->SetNumber(0);
    rec->SetInteger(value);
    g_cursor.flags = flags;
    return true;
}

bool SetNumber(double value) {
    if (!CursorFound()) return false;
    uint16_t flags = 0;
    if (!PrepareForValue(CellFlags::kNumber, flags)) return false;
    CellRecord* rec = CursorRecordForWriting();
    rec->flags = flags;
    rec->SetNumber(value);
    g_cursor.flags = flags;
    return true;
}

StoreStatus SetAttributes(const AttributeTriple& triple) {
    if (!CursorFound()) return StoreStatus::kNoCell;
    IsolateCursorRow();
    const CellRecord rec = *RecordForReading(CursorPosition());
    const int index = FindOrAddAttributes(triple);
    if (index < 0) return StoreStatus::kAttributes;
    const int column = g_cursor.column;
    if (rec.IsCompactLabel()) {
        // A fixed label becomes an ordinary text cell to carry an index.
        const uint16_t flags = static_cast<uint16_t>(
            (rec.flags & (CellFlags::kProtected | CellFlags::kTransient | CellFlags::kStateMask)) |
            CellFlags::kText | index);
        const StoreStatus st = WriteTextRecord(Ordinal(CursorPosition()), column, flags, rec.row, 1,
                                               TextOf(column, rec));
        if (st != StoreStatus::kOk) return st;
    } else {
        CursorRecordForWriting()->flags =
            static_cast<uint16_t>((rec.flags & ~CellFlags::kAttributeMask) | index);
    }
    RefreshCursor();
    return StoreStatus::kOk;
}

bool ClearValueState() {
    if (!CursorFound()) return false;
    CellRecord* rec = CursorRecordForWriting();
    rec->flags &= ~CellFlags::kStateMask;
    g_cursor.flags = rec->flags;
    return true;
}

void ReleaseCursorText() {
    if (!CursorFound()) return;
    const CellRecord rec = *RecordForReading(CursorPosition());
    if (!HasDescriptor(g_cursor.column, rec)) return;
    ReleaseText(g_cursor.column, rec);
    CellRecord* w = CursorRecordForWriting();
    if (!InCodeArea(g_cursor.column, rec.row, rec.flags) && rec.length > kInlineText) {
        w->length = 0;
        w->head = w->chain_offset = w->chain_page = 0;
    }
}

StoreStatus StoreText(Prefix prefix) {
    if (!TopIs(ValueType::kString)) return StoreStatus::kNotString;
    if (!CursorFound()) return StoreStatus::kNoCell;
    IsolateCursorRow();
    std::string_view text = TopText();
    int alignment = -1;
    if (prefix == Prefix::kInterpret && !text.empty()) {
        alignment = AlignmentOfPrefix(text.front());
        if (alignment >= 0) text.remove_prefix(1);
    }
    const CellRecord rec = *RecordForReading(CursorPosition());
    const int column = g_cursor.column;
    uint16_t flags;
    if (rec.IsCompactLabel()) {
        flags = rec.flags & ~CellFlags::kStateMask;
        if (alignment >= 0) flags = static_cast<uint16_t>((flags & ~Alignment::kMask) | alignment);
    } else {
        uint16_t index = rec.flags & CellFlags::kAttributeMask;
        if (alignment >= 0) {
            AttributeTriple t = AttributesAt(index);
            t.word1 = static_cast<uint16_t>((t.word1 & ~Alignment::kMask) | alignment);
            const int i = FindOrAddAttributes(t);
            if (i < 0) return StoreStatus::kAttributes;
            index = static_cast<uint16_t>(i);
        }
        flags =
            static_cast<uint16_t>((rec.flags & ~(CellFlags::kAttributeMask | CellFlags::kKindMask |
                                                 CellFlags::kStateMask)) |
                                  CellFlags::kText | index);
    }
    const StoreStatus st =
        WriteTextRecord(Ordinal(CursorPosition()), column, flags, rec.row, 1, text);
    if (st != StoreStatus::kOk) return st;
    Pop();
    RefreshCursor();
    return StoreStatus::kOk;
}

StoreStatus StoreCode(std::string_view code) {
    if (!CursorFound()) return StoreStatus::kNoCell;
    const CellRecord rec = *RecordForReading(CursorPosition());
    if (!IsCodeCell(g_cursor.column, rec.row)) return StoreStatus::kNoCell;
    const StoreStatus st =
        WriteTextRecord(Ordinal(CursorPosition()), g_cursor.column, rec.flags, rec.row, 1, code);
    if (st == StoreStatus::kOk) RefreshCursor();
    return st;
}

StoreStatus StoreCompactLabel(int column, int row, uint8_t label_byte) {
    if (!TopIs(ValueType::kString)) return StoreStatus::kNotString;
    if (!ValidColumn(column) || row < 1 || row > kRowLimit) return StoreStatus::kNoCell;
    std::string text(TopText());
    label_byte &= static_cast<uint8_t>(~LabelBits::kRun);
    if (!text.empty()) {
        const int alignment = AlignmentOfPrefix(text.front());
        if (alignment >= 0) {
            text.erase(0, 1);
            label_byte = static_cast<uint8_t>((label_byte & ~Alignment::kMask) | alignment);
        }
    }
    if (Find(column, row)) {
        const CellRecord rec = *RecordForReading(CursorPosition());
        if (rec.IsRun() && rec.Span() > 1) {
            const uint16_t wanted = static_cast<uint16_t>(
                (rec.flags & (CellFlags::kProtected | CellFlags::kTransient)) |
                CellFlags::kCompactLabel | label_byte);
            if ((rec.flags & ~LabelBits::kRun) == wanted && TextOf(column, rec) == text) {
                Pop();
                return StoreStatus::kOk;
            }
            SplitRuns(column, row, row);
        }
    } else {
        EnsureCells({static_cast<int16_t>(column), static_cast<int16_t>(row),
                     static_cast<int16_t>(column), static_cast<int16_t>(row)},
                    static_cast<uint16_t>(CellFlags::kCompactLabel | label_byte));
    }
    Find(column, row);
    const CellRecord rec = *RecordForReading(CursorPosition());
    const uint16_t flags =
        static_cast<uint16_t>((rec.flags & (CellFlags::kProtected | CellFlags::kTransient)) |
                              CellFlags::kCompactLabel | label_byte);
    const StoreStatus st = WriteTextRecord(Ordinal(CursorPosition()), column, flags,
                                           static_cast<int16_t>(row), 1, text);
    if (st != StoreStatus::kOk) return st;
    Pop();
    if (!(label_byte & LabelBits::kCodeArea)) MergeWithNeighbours(column, row);
    Find(column, row);
    return StoreStatus::kOk;
}

StoreStatus StoreLabelAt(CellPosition p, std::string_view text, int repeat_count) {
    const int column = ColumnOfPosition(p);
    if (column < 0) return StoreStatus::kNoCell;
    const CellRecord rec = *RecordForReading(p);
    if (!rec.IsCompactLabel()) return StoreStatus::kNoCell;
    const int span = rec.IsRun() ? std::max(repeat_count, 1) : 1;
    return WriteTextRecord(Ordinal(p), column, rec.flags, rec.row, span, text);
}

CellPosition AllocateCodeSpace(int length) {
    if (length < 0 || length > kPageFill) return {-1, -1};
    if (g_cell_store.code_fill + length > kPageFill) {
        g_cell_store.code_page = vm::AllocateHighPage();
        g_cell_store.code_fill = 0;
    }
    const CellPosition at{static_cast<int16_t>(g_cell_store.code_page),
                          static_cast<int16_t>(g_cell_store.code_fill)};
    g_cell_store.code_fill += length;
    return at;
}

// --- Structure changes --------------------------------------------------------------------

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

namespace {

// Columns whose records describe their texts alike: worksheet and other columns, the
// scratch column, the code columns, the tables after them.
int ColumnRegion(int column) {
    if (column < kScratchColumn) return 0;
    if (column == kScratchColumn) return 1;
    if (column <= kLastCodeColumn) return 2;
    return 3;
}

}  // namespace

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
        if (first >= at) first = static_cast<int16_t>(first + count);
        if (last >= at) last = static_cast<int16_t>(last + count);
    } else if (count < 0) {
        const int block_last = at - count - 1;
        if (first >= at && last <= block_last) return Adjusted::kDestroyed;
        if (first >= at) first = static_cast<int16_t>(first <= block_last ? at : first + count);
        if (last >= at) last = static_cast<int16_t>(last <= block_last ? at - 1 : last + count);
    }
    return (first == f && last == l) ? Adjusted::kKept : Adjusted::kMoved;
}

// --- Statistics ---------------------------------------------------------------------------

int FreeTextSlots() {
    int total = 0, page = g_cell_store.first_text_page;
    for (int guard = 0; guard < vm::kPageCount; ++guard) {
        total += Get16(vm::PageForReading(page), kFreeCount);
        page = NextTextPage(page);
        if (page == g_cell_store.first_text_page) break;
    }
    return total;
}

int TextPageCount() {
    int count = 0, page = g_cell_store.first_text_page;
    for (int guard = 0; guard < vm::kPageCount; ++guard) {
        ++count;
        page = NextTextPage(page);
        if (page == g_cell_store.first_text_page) break;
    }
    return count;
}

std::string CheckCellStore() {
    auto fail = [](const std::string& what) { return what; };
    const int32_t end = EndOrdinal();
    if (!(ColumnStart(kEndColumn + 1) == SequenceEnd())) return fail("entry 800 is not the end");
    if ((end + kRecordsPerPage - 1) / kRecordsPerPage > g_cell_store.cell_pages)
        return fail("records past the cell pages");
    for (int c = 0; c <= kEndColumn; ++c) {
        const CellPosition p = ColumnStart(c);
        if (p.offset < 0 || p.offset > kLastRecordOffset || p.offset % kRecordBytes)
            return fail("column " + std::to_string(c) + " starts at a bad offset");
        if (Ordinal(ColumnStart(c + 1)) < Ordinal(p))
            return fail("column " + std::to_string(c) + " ends before it starts");
    }
    // Slots of every text page: 1 free, 2 owned by a record.
    std::vector<std::pair<int, std::vector<uint8_t>>> pages;
    int page = g_cell_store.first_text_page;
    for (int guard = 0; guard < vm::kPageCount; ++guard) {
        const uint8_t* p = vm::PageForReading(page);
        std::vector<uint8_t> marks(Get16(p, kSlotCount) + 1, 0);
        int free = 0;
        for (int slot = Get16(p, kFirstFree); slot; slot = Get16(p, slot + kLinkOffset)) {
            const size_t i = slot / kSlotBytes;
            if (slot % kSlotBytes || i < 1 || i >= marks.size() || marks[i])
                return fail("bad free list in text page " + std::to_string(page));
            marks[i] = 1;
            ++free;
        }
        if (free != Get16(p, kFreeCount))
            return fail("free count of text page " + std::to_string(page));
        pages.emplace_back(page, std::move(marks));
        page = NextTextPage(page);
        if (page == g_cell_store.first_text_page) break;
    }
    for (int c = 0; c <= kLastColumn; ++c) {
        int last_row = 0;
        for (int32_t at = StartOrdinal(c); at < StartOrdinal(c + 1); ++at) {
            const CellRecord rec = ReadRecord(at);
            const std::string where =
                "record " + std::to_string(rec.row) + " of column " + std::to_string(c);
            if (rec.row <= last_row) return fail(where + " is out of order");
            if ((rec.flags & CellFlags::kKindMask) == CellFlags::kCompactLabel &&
                (rec.flags & LabelBits::kRun) && rec.head < 2)
                return fail(where + " is a run of fewer than 2 rows");
            last_row = rec.LastRow();
            if (!HasDescriptor(c, rec) || InCodeArea(c, rec.row, rec.flags) ||
                rec.length <= kInlineText)
                continue;
            auto owner = std::find_if(pages.begin(), pages.end(),
                                      [&](const auto& e) { return e.first == rec.chain_page; });
            if (owner == pages.end()) return fail(where + " has its text outside the text pages");
            const uint8_t* p = vm::PageForReading(rec.chain_page);
            int slot = rec.chain_offset;
            for (int i = 0, k = SlotsForLength(rec.length); i < k; ++i) {
                const size_t s = slot / kSlotBytes;
                if (slot % kSlotBytes || s < 1 || s >= owner->second.size() || owner->second[s])
                    return fail(where + " has a broken or shared text chain");
                owner->second[s] = 2;
                if (i < k - 1) slot = Get16(p, slot + kLinkOffset);
            }
        }
    }
    for (const auto& [number, marks] : pages)
        for (size_t s = 1; s < marks.size(); ++s)
            if (!marks[s]) return fail("slot lost in text page " + std::to_string(number));
    return {};
}

}  // namespace sheet
