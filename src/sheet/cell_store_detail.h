// What the cell store's files share (cell_store.cpp, cell_text.cpp, cell_attributes.cpp,
// cell_walks.cpp, cell_structure.cpp); nothing outside the cell store includes it. The
// small helpers are inline, since every lookup and walk runs through them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sheet/address.h"
#include "sheet/cell_store.h"
#include "sheet/worksheet_state.h"
#include "vm/virtual_store.h"

namespace sheet::detail {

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

inline uint16_t Get16(const uint8_t* p, int offset) {
    uint16_t v;
    std::memcpy(&v, p + offset, 2);
    return v;
}
inline void Put16(uint8_t* p, int offset, uint16_t v) {
    std::memcpy(p + offset, &v, 2);
}
inline int16_t RowAt(const uint8_t* page, int offset) {
    int16_t r;
    std::memcpy(&r, page + offset + 2, 2);
    return r;
}

inline CellRecord ReadRecord(int32_t ordinal) {
    return *RecordForReading(PositionOf(ordinal));
}

inline void WriteRecord(int32_t ordinal, const CellRecord& rec) {
    *RecordForWriting(PositionOf(ordinal)) = rec;
}

inline int32_t StartOrdinal(int column) {
    return Ordinal(ColumnStart(column));
}

inline int32_t EndOrdinal() {
    return Ordinal(SequenceEnd());
}

inline void SetColumnStart(int column, int32_t ordinal) {
    const CellPosition p = PositionOf(ordinal);
    g_state.directory.pages[column] = p.page;
    g_state.directory.offsets[column] = p.offset;
}

inline void BeforeChange(int column) {
    if (column <= kLastSheetColumn && g_cell_store.before_records_move)
        g_cell_store.before_records_move();
}

// --- Where texts live ---------------------------------------------------------------------

inline bool IsCodeCell(int column, int row) {
    return IsCodeColumn(column) || (column == kScratchColumn && row == kScratchRow);
}

inline bool HasText(uint16_t flags) {
    const uint16_t kind = flags & CellFlags::kKindMask;
    return kind == CellFlags::kText || kind == CellFlags::kCompactLabel;
}

// The record's bytes 4-11 describe a text.
inline bool HasDescriptor(int column, const CellRecord& rec) {
    return HasText(rec.flags) || IsCodeCell(column, rec.row);
}

inline bool InCodeArea(int column, int row, uint16_t flags) {
    if ((flags & CellFlags::kKindMask) == CellFlags::kCompactLabel)
        return flags & LabelBits::kCodeArea;
    return IsCodeCell(column, row);
}

inline int TextBytesOf(const CellRecord& rec) {
    return rec.length - (rec.IsRun() ? 2 : 0);
}

// --- Cursor -------------------------------------------------------------------------------

inline void Designate(CellPosition p, int column, int row, int distance) {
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

inline void Miss(CellPosition insert) {
    g_cursor.page = -1;
    g_cursor.offset = -1;
    g_cursor.record = nullptr;
    g_cursor.flags = 0;
    g_cursor.run_distance = 0;
    g_cursor.insert_page = insert.page;
    g_cursor.insert_offset = insert.offset;
    vm::g_pages.cursor_page = -1;
}

inline bool ValidColumn(int column) {
    return column >= 0 && column <= kLastColumn;
}

// Ordinal of the first record of the column whose rows reach `row`; the column end if none.
inline int32_t FirstReaching(int column, int row) {
    if (row < 1) return StartOrdinal(column);
    if (Find(column, row)) return Ordinal(CursorPosition());
    return Ordinal({g_cursor.insert_page, g_cursor.insert_offset});
}

inline CellRange Clipped(CellRange r) {
    NormaliseRange(r);
    r.first_column = std::max<int16_t>(r.first_column, 0);
    r.last_column = std::min<int16_t>(r.last_column, kLastColumn);
    r.first_row = std::max<int16_t>(r.first_row, 1);
    return r;
}

// --- Texts (cell_text.cpp) ------------------------------------------------------------------

void InitTextPage(int page, int slots);
int NextTextPage(int page);
// Takes k slots from one text page; false when k cannot fit any page.
bool AllocateSlots(int k, int& page, int& first);
void ReleaseSlots(int page, int first, int k);
// Releases what the record's descriptor owns (code-area space is abandoned).
void ReleaseText(int column, const CellRecord& rec);
// Copies at most `capacity` bytes of the record's text; returns its full length.
int ReadTextOf(int column, const CellRecord& rec, char* out, int capacity);
std::string TextOf(int column, const CellRecord& rec);
// Writes the record at `ordinal` anew: flags (the run bit follows the span), row and text,
// releasing the storage of the record that was there.
StoreStatus WriteTextRecord(int32_t ordinal, int column, uint16_t flags, int16_t row, int span,
                            std::string_view text);
// Stores a text the record already held in another layout (a span change).
void Rewrite(int32_t ordinal, int column, uint16_t flags, int16_t row, int span,
             std::string_view text);

// --- Attributes (cell_attributes.cpp) -------------------------------------------------------

// Converts a compact label byte to the triple the cell would have as an indexed cell.
AttributeTriple LabelTriple(uint8_t byte);

// --- Records moved (cell_structure.cpp) -----------------------------------------------------

// Adds delta records to the start of every column after `column` (the end entries too).
void ShiftColumnStarts(int column, int32_t delta);
// Moves `count` records from ordinal `from` to ordinal `to` (the ranges may overlap).
void MoveRecords(int32_t from, int32_t to, int32_t count);
void ZeroRecords(int32_t from, int32_t count);
void ReserveRecords(int32_t end);
// Opens n zero records at `at` inside column `column`.
void InsertRecords(int column, int32_t at, int32_t n);
// Removes n records of column `column` from `at`, releasing their texts.
void RemoveRecords(int column, int32_t at, int32_t n);
// Joins the record that starts at `row` with equal labels directly above and below it.
void MergeWithNeighbours(int column, int row);

// --- The cursor's record (cell_store.cpp) ---------------------------------------------------

// The cursor's record stands for the cursor's row alone afterwards (runs are split).
void IsolateCursorRow();
void RefreshCursor();

}  // namespace sheet::detail
