// The worksheet state block: 6510 bytes of worksheet-wide state that the application file
// saves and loads whole. The cell store keeps its column directory, the counters of the
// internal tables and the attribute table here; the display, entry and recalculation
// settings of the other subsystems live in the same block.
//
// Every field sits at its fixed byte offset (checked below). Fields whose meaning belongs
// to other modules and that are not named here are reached by offset through Word/SetWord,
// Bytes and Real/SetReal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sheet/record_fields.h"

namespace sheet {

constexpr int kStateBlockBytes = 6510;
constexpr int kDirectoryEntries = 801;  // columns 0 to 800
constexpr int kAttributeEntries = 256;

// Where each column's records begin in the cell pages. Column c runs from entry c up to,
// not including, entry c + 1; equal entries mean an empty column.
struct ColumnDirectory {
    int16_t pages[kDirectoryEntries];
    int16_t offsets[kDirectoryEntries];
};

// The shared attribute triples, as three parallel word arrays.
struct AttributeTable {
    int16_t highest;                    // highest index in use, -1 when empty
    uint16_t word1[kAttributeEntries];  // flags: alignment, input, open for entry
    uint16_t word2[kAttributeEntries];  // value format word
    uint16_t word3[kAttributeEntries];  // further format word
};

struct WorksheetState {
    int16_t range_name_count;                     // 0x0000 rows in use in column 798
    ColumnDirectory directory;                    // 0x0002 pages, 0x0644 offsets
    int16_t pick_list_rows;                       // 0x0C86 rows in use in column 794
    int16_t graph_name_count;                     // 0x0C88 rows in use in column 797
    AttributeTable attributes;                    // 0x0C8A highest, 0x0C8C words 1, 2, 3
    int16_t last_column;                          // 0x128C addresses beyond it are invalid
    int16_t last_row;                             // 0x128E
    int16_t current_window;                       // 0x1290 1 or 2
    int16_t pointer_column;                       // 0x1292 the cell pointer
    int16_t pointer_row;                          // 0x1294
    uint16_t window_attribute_word1[3];           // 0x1296 default flags, indexed by window 1, 2
    uint16_t window_attribute_word2[3];           // 0x129C default format word 2
    uint16_t window_attribute_word3[3];           // 0x12A2 default format word 3
    uint8_t display_settings_a[0x134A - 0x12A8];  // 0x12A8 display settings
    uint8_t dialog_real_b[8];                     // 0x134A dialog slot 28
    uint8_t dialog_real_a[8];                     // 0x1352 dialog slot 27
    uint8_t dialog_real_d[8];                     // 0x135A dialog slot 38
    uint8_t dialog_real_c[8];                     // 0x1362 dialog slot 37
    uint8_t display_settings_b[0x1378 - 0x136A];  // 0x136A
    int16_t dialog_word_a;                        // 0x1378 dialog slot 29
    uint8_t display_settings_c[0x141A - 0x137A];  // 0x137A
    char dialog_texts[6][20];                     // 0x141A dialog slots 31 to 36
    int16_t dialog_word_b;                        // 0x1492 dialog slot 39
    uint8_t entry_settings[0x1502 - 0x1494];      // 0x1494
    int16_t automatic_recalculation;              // 0x1502 non-zero: recalculate after each entry
    uint8_t reserved_1504[4];                     // 0x1504
    int16_t column_widths[261];                // 0x1508 width of column c at index c; 0 = default
    int16_t default_widths[4];                 // 0x1712 indexed by window number
    uint8_t hidden_columns[0x1762 - 0x171A];   // 0x171A one bit per column 1 to 256
    int16_t save_mode;                         // 0x1762 data files: 0, 1 or -1
    int16_t global_protection;                 // 0x1764 non-zero: on
    int16_t default_label_prefix;              // 0x1766 the prefix character in the low byte
    int16_t first_iteration_flag;              // 0x1768
    int16_t stop_cell_column;                  // 0x176A the recalculation's stop cell
    int16_t stop_cell_row;                     // 0x176C 0: no stop cell
    uint8_t recalc_settings[0x1960 - 0x176E];  // 0x176E
    int16_t combine_mode;                      // 0x1960 while a Combine runs
    int16_t link_list_end;                     // 0x1962 last row of the link list in column 536
    uint8_t reserved_1964[6];                  // 0x1964
    int16_t second_iteration_flag;             // 0x196A
    int16_t iteration_count;                   // 0x196C
};

static_assert(sizeof(WorksheetState) == kStateBlockBytes);
static_assert(offsetof(WorksheetState, range_name_count) == 0x0000);
static_assert(offsetof(WorksheetState, directory) + offsetof(ColumnDirectory, pages) == 0x0002);
static_assert(offsetof(WorksheetState, directory) + offsetof(ColumnDirectory, offsets) == 0x0644);
static_assert(offsetof(WorksheetState, pick_list_rows) == 0x0C86);
static_assert(offsetof(WorksheetState, graph_name_count) == 0x0C88);
static_assert(offsetof(WorksheetState, attributes) + offsetof(AttributeTable, highest) == 0x0C8A);
static_assert(offsetof(WorksheetState, attributes) + offsetof(AttributeTable, word1) == 0x0C8C);
static_assert(offsetof(WorksheetState, attributes) + offsetof(AttributeTable, word2) == 0x0E8C);
static_assert(offsetof(WorksheetState, attributes) + offsetof(AttributeTable, word3) == 0x108C);
static_assert(offsetof(WorksheetState, last_column) == 0x128C);
static_assert(offsetof(WorksheetState, last_row) == 0x128E);
static_assert(offsetof(WorksheetState, current_window) == 0x1290);
static_assert(offsetof(WorksheetState, pointer_column) == 0x1292);
static_assert(offsetof(WorksheetState, pointer_row) == 0x1294);
static_assert(offsetof(WorksheetState, window_attribute_word1) == 0x1296);
static_assert(offsetof(WorksheetState, window_attribute_word2) == 0x129C);
static_assert(offsetof(WorksheetState, window_attribute_word3) == 0x12A2);
static_assert(offsetof(WorksheetState, dialog_real_b) == 0x134A);
static_assert(offsetof(WorksheetState, dialog_real_a) == 0x1352);
static_assert(offsetof(WorksheetState, dialog_real_d) == 0x135A);
static_assert(offsetof(WorksheetState, dialog_real_c) == 0x1362);
static_assert(offsetof(WorksheetState, dialog_word_a) == 0x1378);
static_assert(offsetof(WorksheetState, dialog_texts) == 0x141A);
static_assert(offsetof(WorksheetState, dialog_word_b) == 0x1492);
static_assert(offsetof(WorksheetState, automatic_recalculation) == 0x1502);
static_assert(offsetof(WorksheetState, column_widths) == 0x1508);
static_assert(offsetof(WorksheetState, default_widths) == 0x1712);
static_assert(offsetof(WorksheetState, hidden_columns) == 0x171A);
static_assert(offsetof(WorksheetState, save_mode) == 0x1762);
static_assert(offsetof(WorksheetState, global_protection) == 0x1764);
static_assert(offsetof(WorksheetState, default_label_prefix) == 0x1766);
static_assert(offsetof(WorksheetState, first_iteration_flag) == 0x1768);
static_assert(offsetof(WorksheetState, stop_cell_column) == 0x176A);
static_assert(offsetof(WorksheetState, stop_cell_row) == 0x176C);
static_assert(offsetof(WorksheetState, combine_mode) == 0x1960);
static_assert(offsetof(WorksheetState, link_list_end) == 0x1962);
static_assert(offsetof(WorksheetState, second_iteration_flag) == 0x196A);
static_assert(offsetof(WorksheetState, iteration_count) == 0x196C);

extern WorksheetState g_state;

// Tests and start-up: all zero except an empty attribute table (highest -1), the full
// worksheet extent (256 columns, 32000 rows), window 1 and the apostrophe label prefix.
void ResetWorksheetState();

// The block as bytes, for saving and loading it whole.
inline uint8_t* StateBytes() {
    return reinterpret_cast<uint8_t*>(&g_state);
}

// Fields by offset, for the settings that other modules define inside the block.
// Offsets outside the block read 0 and are not written.
inline int16_t StateWord(int offset) {
    return RecordField<int16_t>(StateBytes(), kStateBlockBytes, offset);
}
inline void SetStateWord(int offset, int16_t value) {
    SetRecordField(StateBytes(), kStateBlockBytes, offset, value);
}
inline double StateReal(int offset) {
    return RecordField<double>(StateBytes(), kStateBlockBytes, offset);
}
inline void SetStateReal(int offset, double value) {
    SetRecordField(StateBytes(), kStateBlockBytes, offset, value);
}

// The hidden-column set: bit (c - 1) % 8 of byte (c - 1) / 8 stands for column c.
bool ColumnHidden(int column);
void SetColumnHidden(int column, bool hidden);

}  // namespace sheet
