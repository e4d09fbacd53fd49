// The cell store (module CELLFUNC): every cell of the worksheet and the hidden tables of the
// internal columns, as one sequence of 12-byte records ordered by column and, within a
// column, by row, packed across the cell pages 0, 1, 2, ... of the virtual store (1365
// records a page, offsets 0 to 0x3FF0). The column directory of the worksheet state block
// says where each column starts. Long texts live in chained slots of text pages; formula
// code and code-area labels lie contiguous in code pages.
//
// Every caller works through the current-cell registers, g_cursor: Find fills them and
// the read and write operations act on the cell they designate. A caller that must keep a
// position across another lookup saves the fields it needs. Record positions (and so the
// cursor and any walk) stay valid only until records are inserted or deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sheet/address.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "vm/virtual_store.h"

namespace sheet {

// --- Addresses and columns ----------------------------------------------------------------

struct CellAddress {
    int16_t column;  // 1 to 256 worksheet columns, 257 to 798 internal columns
    int16_t row;     // from 1
};

constexpr int kLastSheetColumn = 256;
constexpr int kMaxRow = 32000;
constexpr int kLastParsedColumn = 260;  // the address parser's own limit
constexpr int kHelpColumn = 257;        // help and hint tables: text
constexpr int kHintColumn = 258;        // and a 32-bit number
constexpr int kScratchColumn = 536;     // row 99 scratch formula, rows 100 on the link list
constexpr int kCodeColumnBase = 536;    // code of cell (c, r) lies in (c + 536, r)
constexpr int kFirstCodeColumn = 537;
constexpr int kLastCodeColumn = 792;
constexpr int kPickListColumn = 794;
constexpr int kGraphNameColumn = 797;
constexpr int kRangeNameColumn = 798;
constexpr int kLastColumn = 798;  // highest column Find accepts
constexpr int kEndColumn = 799;   // its directory entry marks the end of the sequence

inline bool IsCodeColumn(int column) {
    return column >= kFirstCodeColumn && column <= kLastCodeColumn;
}

// --- Records ------------------------------------------------------------------------------

constexpr int kRecordBytes = 12;
constexpr int kRecordsPerPage = 1365;
constexpr int kLastRecordOffset = 0x3FF0;                  // the 1365th record of a page
constexpr int kPageFill = kRecordsPerPage * kRecordBytes;  // 16380 bytes in use

struct CellFlags {
    static constexpr uint16_t kAttributeMask = 0x00FF;  // attribute index, or label byte
    static constexpr uint16_t kSkip = 0x0100;           // formula value overridden
    static constexpr uint16_t kKindMask = 0x0600;
    static constexpr uint16_t kNumber = 0x0000;   // 8-byte double
    static constexpr uint16_t kInteger = 0x0200;  // 32-bit integer
    static constexpr uint16_t kText = 0x0400;
    static constexpr uint16_t kCompactLabel = 0x0600;  // fixed label, byte of its own
    static constexpr uint16_t kProtected = 0x0800;
    static constexpr uint16_t kStateMask = 0x3000;
    static constexpr uint16_t kValue = 0x0000;  // the value field holds the value
    static constexpr uint16_t kBlank = 0x1000;
    static constexpr uint16_t kErr = 0x2000;
    static constexpr uint16_t kNa = 0x3000;
    static constexpr uint16_t kTransient = 0x4000;  // not interpreted by the store
    static constexpr uint16_t kFormula = 0x8000;
};

// The low byte of a compact label's flags.
struct LabelBits {
    static constexpr uint8_t kRun = 0x02;       // stands for `repeat count` rows from its row
    static constexpr uint8_t kInput = 0x04;     // becomes word-1 bit 0x0100 when converted
    static constexpr uint8_t kCodeArea = 0x08;  // text in the code area, not chained
    static constexpr uint8_t kAlignmentMask = 0x70;
    static constexpr uint8_t kOpen = 0x80;  // becomes word-1 bits 0x2200 when converted
};

// Label alignment, the same coding in a label byte and in attribute word 1.
struct Alignment {
    static constexpr uint16_t kMask = 0x0070;
    static constexpr uint16_t kLeft = 0x00;         // prefix '
    static constexpr uint16_t kRight = 0x10;        // prefix "
    static constexpr uint16_t kCentred = 0x20;      // prefix ^
    static constexpr uint16_t kRepeating = 0x30;    // prefix backslash
    static constexpr uint16_t kNonPrinting = 0x40;  // prefix |
};
// The prefix character of an alignment, and the alignment of a prefix (-1: not a prefix).
char LabelPrefix(uint16_t alignment);
int AlignmentOfPrefix(char c);

//  bytes 0-1  flags          CellFlags
//  bytes 2-3  row
//  bytes 4-11 value          double, or 32-bit integer in 4-7, or the text descriptor:
//     4-5   length           text length (a run counts its 2-byte repeat count too)
//     6-11  inline text      when length <= 6 (a run: count in 6-7, text in 8-11)
//     6-7   head             longer texts: the first two bytes (a run: its count)
//     8-9   chain offset     first text slot, or the text in the code area
//     10-11 chain page       page of that slot, or the code page
struct CellRecord {
    uint16_t flags;
    int16_t row;
    uint16_t length;
    uint16_t head;
    uint16_t chain_offset;
    uint16_t chain_page;

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    double Number() const {
        double d;
        std::memcpy(&d, Bytes() + 4, 8);
        return d;
    }
    void SetNumber(double d) { std::memcpy(Bytes() + 4, &d, 8); }
    int32_t Integer() const {
        int32_t v;
        std::memcpy(&v, Bytes() + 4, 4);
        return v;
    }
    void SetInteger(int32_t v) { std::memcpy(Bytes() + 4, &v, 4); }
    uint16_t Kind() const { return flags & CellFlags::kKindMask; }
    uint16_t State() const { return flags & CellFlags::kStateMask; }
    bool IsCompactLabel() const { return Kind() == CellFlags::kCompactLabel; }
    bool IsRun() const { return IsCompactLabel() && (flags & LabelBits::kRun); }
    // Rows the record stands for: its repeat count for a run, else 1.
    int Span() const { return IsRun() ? head : 1; }
    int LastRow() const { return row + Span() - 1; }
};
static_assert(sizeof(CellRecord) == kRecordBytes);
static_assert(offsetof(CellRecord, flags) == 0);
static_assert(offsetof(CellRecord, row) == 2);
static_assert(offsetof(CellRecord, length) == 4);
static_assert(offsetof(CellRecord, head) == 6);
static_assert(offsetof(CellRecord, chain_offset) == 8);
static_assert(offsetof(CellRecord, chain_page) == 10);

// --- Positions ----------------------------------------------------------------------------

struct CellPosition {
    int16_t page;
    int16_t offset;  // multiple of 12, at most 0x3FF0
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// Record number in the whole sequence, and back.
inline int32_t Ordinal(CellPosition p) {
    return p.page * kRecordsPerPage + p.offset / kRecordBytes;
}
inline CellPosition PositionOf(int32_t ordinal) {
    return {static_cast<int16_t>(ordinal / kRecordsPerPage),
            static_cast<int16_t>(ordinal % kRecordsPerPage * kRecordBytes)};
}
// The next record: after 0x3FF0 comes offset 0 of the next page.
inline CellPosition NextPosition(CellPosition p) {
    return p.offset >= kLastRecordOffset
               ? CellPosition{static_cast<int16_t>(p.page + 1), 0}
               : CellPosition{p.page, static_cast<int16_t>(p.offset + kRecordBytes)};
}

inline CellPosition ColumnStart(int column) {
    return {g_state.directory.pages[column], g_state.directory.offsets[column]};
}
// One past the last record of the sequence.
inline CellPosition SequenceEnd() {
    return ColumnStart(kEndColumn);
}
inline int32_t ColumnRecordCount(int column) {
    return Ordinal(ColumnStart(column + 1)) - Ordinal(ColumnStart(column));
}

// Records are reached through the virtual store each time: a resident page costs one
// state test and one table read.
inline CellRecord* RecordForReading(CellPosition p) {
    return reinterpret_cast<CellRecord*>(vm::PageForReading(p.page) + p.offset);
}
inline CellRecord* RecordForWriting(CellPosition p) {
    return reinterpret_cast<CellRecord*>(vm::PageForWriting(p.page) + p.offset);
}

// Which column holds the record at a position: -1 outside the store.
int ColumnOfPosition(CellPosition p);

// The 3-byte direct form of a record position inside formula code: the page's low byte,
// then a word holding offset * 4 with the page's bits 8-11 in its low 4 bits.
void PackDirectPosition(CellPosition p, uint8_t out[3]);
CellPosition UnpackDirectPosition(const uint8_t in[3]);

// --- Attribute table ----------------------------------------------------------------------

struct AttributeTriple {
    uint16_t word1;  // alignment 0x0070, input 0x0100, open for entry 0x2000 / 0x4000
    uint16_t word2;  // value format word
    uint16_t word3;  // further format word
    friend bool operator==(const AttributeTriple&, const AttributeTriple&) = default;
};
constexpr AttributeTriple kDefaultAttributes{0x2000, 0x4200, 0x0000};

// The index of an equal triple, else a new entry. A full table is compacted first; if it is
// still full, "Attribute Table overflow" goes through the store's error path and the
// result is -1.
int FindOrAddAttributes(const AttributeTriple& triple);
AttributeTriple AttributesAt(int index);
// Renumbers the entries used by records of columns 1 to 256 densely from 0 and rewrites
// those records. Returns false when all 256 entries are still in use.
bool CompactAttributes();

// --- Current-cell registers ---------------------------------------------------------------

struct CellCursor {
    int16_t column;  // the cell the last Find looked for
    int16_t row;
    int16_t page;         // position of the found record
    int16_t offset;       // -1 after a miss
    uint16_t flags;       // copy of the found record's flags
    CellRecord* record;   // the found record in its mapped page; null after a miss
    int16_t insert_page;  // after a miss: where a record for the cell would go
    int16_t insert_offset;
    int16_t run_distance;        // after a hit: the sought row less the record's first row
    AttributeTriple attributes;  // filled by LoadAttributes
    // Column walk and row cursor.
    int16_t walk_column;
    int16_t walk_row;       // row cursor: the row last reported
    int16_t next_row;       // row cursor and coordinate walk: the row the next step visits
    CellPosition walk_at;   // the record the walk stands on / comes to next
    CellPosition walk_end;  // end of the walked column
    // Range walks.
    CellRange range;
    int16_t next_column;  // coordinate walk: the column the next step visits
    int16_t column_step;
    int16_t row_step;
    bool walk_done;
};

extern CellCursor g_cursor;

inline bool CursorFound() {
    return g_cursor.offset >= 0;
}
inline CellPosition CursorPosition() {
    return {g_cursor.page, g_cursor.offset};
}
// The cursor's record, fetched for writing (marks the page modified).
inline CellRecord* CursorRecordForWriting() {
    g_cursor.record = RecordForWriting(CursorPosition());
    return g_cursor.record;
}

// Raises the read-only counter by 4 for its lifetime: lookups inside do not mark pages
// modified.
class ReadOnlyLookups {
  public:
    ReadOnlyLookups() { vm::g_pages.read_only_counter += 4; }
    ~ReadOnlyLookups() { vm::g_pages.read_only_counter -= 4; }
    ReadOnlyLookups(const ReadOnlyLookups&) = delete;
    ReadOnlyLookups& operator=(const ReadOnlyLookups&) = delete;
};

// --- Lifecycle ----------------------------------------------------------------------------

// Module state of the store outside the worksheet state block.
struct CellStore {
    int cell_pages;       // pages 0 .. cell_pages - 1 are cell pages
    int first_text_page;  // start of the ring of text pages
    int text_rover;       // text page where the next slot search starts
    int code_page;        // current code page
    int code_fill;        // fill offset in it
    // Called before records of columns 1 to 256 move, disappear or change rows (direct
    // positions in formula code go stale then). InitCellStore keeps it.
    void (*before_records_move)();
};

extern CellStore g_cell_store;

// Empties the column directory, the attribute table and the internal counters,
// initialises the virtual store, creates cell page 0, the first text page and the first
// code page, and registers the virtual store's exit handler.
void InitCellStore();

void SetBeforeRecordsMove(void (*hook)());

// Allocates the cell pages that records up to `end` (exclusive) need: the loader calls it
// with the end of the sequence before it reads the records.
void ReserveCellPages(CellPosition end);

// --- Lookup and walks ---------------------------------------------------------------------

// Fills g_cursor. A hit (true) designates the record holding the row (a run covering it
// too, with run_distance set); a miss leaves offset -1 and the insertion point. Columns
// 0 to 798 and rows from 1; anything else misses with no insertion point. Marks the found
// page modified unless the read-only counter is raised.
bool Find(int column, int row);

// Column walk: the first record of the column at or after the row (a run that covers the
// row counts); then each following record of the column. False at the end.
bool StartColumnWalk(int column, int row);
bool NextInColumn();

// Row cursor: reports rows row, row + 1, ... of one column in turn. Each NextRow reports
// the row in g_cursor.walk_row: true when a record covers it (the cursor designates it),
// false when the row is empty.
void StartRowCursor(int column, int row);
bool NextRow();

// Range walk over existing records: column by column, top to bottom, every record that
// covers a row of the range (a run once); false at the end.
void StartRangeWalk(const CellRange& r);
bool NextInRange();

// Range walk over coordinates, from the first corner towards the second (steps +1 or -1),
// row by row and left to right within a row; each coordinate is looked up with Find.
// False when every coordinate has been visited; else the coordinate is in walk_column /
// walk_row and the cursor holds the lookup.
void StartCoordinateWalk(const CellRange& r);
bool NextCoordinate();

// --- Reading ------------------------------------------------------------------------------
// All act on the cell the cursor designates (a miss counts as an absent cell).

// Absent or blank: the integer 0 (a blank text cell: the empty string); ERR; NA; number;
// integer; text.
StackStatus PushValue();
// Like PushValue, but text comes with its label prefix: "\" for repeating labels, "'" for
// every other alignment.
StackStatus PushContents();
// A number cell's double, an integer cell's value, 0 for anything else.
double ReadNumber();
// The text of a text cell or compact label (0 for other cells).
int TextLength();
// Copies at most `capacity` bytes of the text; returns the text's full length.
int ReadText(char* buffer, int capacity);
// Fills g_cursor.attributes: the table entry of the cell, or the triple a compact label
// converts to.
void LoadAttributes();

// --- Writing ------------------------------------------------------------------------------
// The cursor designates the target, which must exist (false / kNoCell otherwise).

enum class [[nodiscard]] StoreStatus : uint8_t {
    kOk,
    kNoCell,      // the cursor designates no record
    kNotString,   // the value stack's top is not a string
    kTooLong,     // the text cannot be stored (longer than a page can hold)
    kAttributes,  // the attribute table is full
};

// Raw: the caller keeps the text descriptor right (ReleaseCursorText before a text cell
// stops being one).
bool SetFlags(uint16_t flags);
bool SetInteger(int32_t value);  // also makes the kind integer and the value state a value
bool SetNumber(double value);    // also makes the kind number and the value state a value
// Interns the triple and stores its index, keeping the high flag byte.
StoreStatus SetAttributes(const AttributeTriple& triple);
bool ClearValueState();

enum class Prefix : uint8_t {
    kInterpret,  // a leading "'", """, "^", "\" or "|" is removed and sets the alignment
    kLiteral,    // the text is stored as it is
};
// Pops the top string into the cell: a text cell (kind 0x0400) keeps its attribute index
// with the alignment of the prefix interned; a compact label keeps its kind and gets the
// alignment in its own byte. Code-column cells and code-area labels go to the code area.
StoreStatus StoreText(Prefix prefix = Prefix::kInterpret);
// Stores raw bytes (formula code) as the text of the cursor's code-column cell.
StoreStatus StoreCode(std::string_view code);

// Pops the top string into (column, row) as a compact label with the given label byte (run
// bit ignored; a prefix in the text sets the alignment), creating the cell when needed.
// Equal neighbours above and below merge into one run; a run overwritten in the middle is
// split around the row.
StoreStatus StoreCompactLabel(int column, int row, uint8_t label_byte);

// The loader's path: stores the text of the compact label at a position whose flags are
// already in place (a run gets its repeat count).
StoreStatus StoreLabelAt(CellPosition p, std::string_view text, int repeat_count);

// Space in the code area: `length` bytes at the fill offset of the current code page, or
// at offset 0 of a fresh one when they do not fit. Page -1 when the length exceeds a page.
CellPosition AllocateCodeSpace(int length);

// Releases the chained text of the cursor's record (if any) and sets its length to 0.
void ReleaseCursorText();

// --- Structure changes --------------------------------------------------------------------

// Creates a record with `flags`, the row and an all-zero value for every cell of the block
// that has none (a run covering a row counts as present).
void EnsureCells(const CellRange& block, uint16_t flags);

// Removes every record of the band's columns whose rows lie within first_row..last_row,
// trimming runs that reach outside it, releases their texts and closes the gap.
void DeleteRows(const CellRange& band);

// Renumbers the rows of a column: count > 0 after inserting count rows at `row` (rows at
// or after it move down; a run straddling it is split); count < 0 after deleting -count
// rows from `row` (rows below the block move up; records still inside the block are
// removed first).
void ShiftRows(int column, int row, int count);

// Moves columns first..last by count (> 0 right, < 0 left). Records of the columns they
// land on are deleted first; the columns they leave become empty. Columns stay on their side
// of the code columns (a worksheet column cannot become a code column): false, nothing
// changed, for such a move or columns outside 0 to 798. Formula code of moved worksheet
// columns lives in their code columns, which the caller moves alike.
bool ShiftColumns(int first, int last, int count);

// Splits every run of the column that overlaps first_row..last_row so that each row in
// that span has a record of its own; the parts outside stay runs (or single labels).
void SplitRuns(int column, int first_row, int last_row);

enum class Adjusted : uint8_t { kKept, kMoved, kDestroyed };
// Moves a reference pair (first <= last) for count blocks inserted at `at` (count > 0) or
// -count deleted from `at` (count < 0). A pair wholly inside a deleted block is destroyed;
// one that reaches into it is cut to what remains. An insertion that pushes the pair past
// 32767, the last number a row can have, destroys it or cuts its end there, as ShiftRows
// drops the records.
Adjusted AdjustReference(int16_t& first, int16_t& last, int at, int count);

// --- Text storage -------------------------------------------------------------------------

constexpr int kInlineText = 6;
constexpr int kMaxTextLength = 8192;  // longest text a cell takes (the value stack's buffer)
constexpr int kSlotBytes = 12;
constexpr int kSlotData = 10;  // data bytes in a slot that links on
// Text slots a stored length needs: 0 inline, else 1 up to 14, then one more every 10.
constexpr int SlotsForLength(int length) {
    return length <= kInlineText ? 0 : length <= 14 ? 1 : (length - 5) / 10 + 1;
}
// Free slots over all text pages, and the pages in the ring (statistics, tests).
int FreeTextSlots();
int TextPageCount();

// Checks the invariants at the top of cell_store.cpp (directory order, rows, runs, text
// slots owned once): empty when they hold, else a description of the first one broken.
std::string CheckCellStore();

}  // namespace sheet
