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
//
// The store is spread over five files: this one (the records, lifecycle, lookup, reading and
// writing values, the check), cell_text.cpp (text slots and the code area),
// cell_attributes.cpp (the attribute table), cell_walks.cpp and cell_structure.cpp
// (structure changes). cell_store_detail.h holds what they share.
#include "sheet/cell_store.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/notices.h"
#include "core/program_end.h"
#include "sheet/cell_store_detail.h"

namespace sheet {

CellCursor g_cursor;
CellStore g_cell_store;

namespace detail {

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

void RefreshCursor() {
    CursorRecordForWriting();
    g_cursor.flags = g_cursor.record->flags;
}

}  // namespace detail

using namespace detail;

namespace {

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

// --- Checks -------------------------------------------------------------------------------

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
