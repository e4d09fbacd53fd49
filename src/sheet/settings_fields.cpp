/*
 * Ties names to places in the global settings block and moves numbers between the two. A lookup by
 * name yields a constant row, whose offset, width and kind then steer ReadSettingsNumber and
 * WriteSettingsNumber; both work directly on g_settings, so a write shows in the next read. Rows
 * for texts, secrets and colour tables give only place and size, and their bytes are not converted
 * here. A second table names the colour entries by index, which is added to a colour row's offset:
 * "pointer" is entry 2, so in the table at offset 62 it is byte 64.
 */
#include "sheet/settings_fields.h"

#include <array>
#include <cstring>

namespace sheet {
namespace {

// The stored word for "before" is -1, so the setting cannot be handled as a 0/1 switch; go through
// the choice values. ResetSettingsBlock starts with -1, the first entry. The currency_position row
// holds a span over this array, which therefore has to keep static storage.
constexpr FieldChoice kCurrencyPositions[] = {
    {"before", -1},  // currency string in front of the number
    {"after", 0},
};

// A block cleared to zero selects "zeros", which is why ResetSettingsBlock does not set this field
// itself.
constexpr FieldChoice kZeroDisplays[] = {
    {"zeros", 0},  // zero values show as 0
    {"blank", 1},  // as blanks
    {"text", 2},   // as the zero text (settings string 7)
};

using K = FieldKind;

// name, offset, kind, bytes, on / mask, off, choices, meaning
constexpr SettingsField kFields[] = {
    {"colour_monitor", 12, K::kFlag, 2, 1, 0, {}, "colour adapters use the colour table, not the black-and-white one"},
    {"dialog_text", 14, K::kText, 20, 0, 0, {}, "text that dialogs show and edit"},
    {"usable_width", 34, K::kNumber, 2, 0, 0, {}, "columns of the worksheet screen"},
    {"status_row", 36, K::kNumber, 2, 0, 0, {}, "the status line is drawn one row below it"},
    {"screen_columns", 38, K::kNumber, 2, 0, 0, {}, "screen columns, 80"},
    {"screen_last_row", 40, K::kNumber, 2, 0, 0, {}, "text rows - 1: 24, 42 or 49"},
    {"compress_data_files", 48, K::kBit, 2, 0x0001, 0, {}, "data files are written compressed"},
    {"mask_data_files", 48, K::kBit, 2, 0x0002, 0, {}, "data files are masked with the encryption key"},
    {"security", 50, K::kNumber, 1, 0, 0, {}, "entry security bits (low four: every entry, high four: the user's)"},
    {"hidden_columns_stay_hidden", 51, K::kBit, 1, 0x0080, 0, {}, "hidden columns stay hidden during range entry"},
    {"colour", 62, K::kColours, kColourEntries, 0, 0, {}, "colour table for colour displays"},
    {"black_and_white", 96, K::kColours, kColourEntries, 0, 0, {}, "black-and-white table"},
    {"monochrome", 130, K::kColours, kColourEntries, 0, 0, {}, "monochrome table"},
    {"title_pause", 164, K::kNumber, 2, 0, 0, {}, "2: wait for a key after the title screen"},
    {"title_message_column", 166, K::kNumber, 2, 0, 0, {}, "column of the title screen's messages"},
    {"title_message_row", 168, K::kNumber, 2, 0, 0, {}, "row of the title screen's messages"},
    {"mode_on_line1", 170, K::kFlag, 2, 1, 0, {}, "the mode word on line 1 instead of the status line"},
    {"edit_box_left", 172, K::kNumber, 2, 0, 0, {}, "pop-up prompt and edit box: left column"},
    {"edit_box_top", 174, K::kNumber, 2, 0, 0, {}, "top row"},
    {"edit_box_right", 176, K::kNumber, 2, 0, 0, {}, "right column"},
    {"edit_box_bottom", 178, K::kNumber, 2, 0, 0, {}, "bottom row (top + 3)"},
    {"messages_on_status_line", 180, K::kFlag, 2, 1, 0, {}, "messages on the status line instead of line 1"},
    {"full_width", 182, K::kFlag, 2, 1, 0, {}, "pop-up width 80 instead of 72"},
    {"pull_down_menus", 184, K::kFlag, 2, 1, 0, {}, "menu bar on line 1, pull-down menus, prompts in the pop-up box"},
    {"boxed_macro_menus", 186, K::kNumber, 2, 0, 0, {}, "macro menus boxed: 0 no, 1 yes, 2 without shadow, colours kept"},
    {"esc_cancel_line", 190, K::kFlag, 2, 1, 0, {}, "\"Esc=Cancel\" line in box menus"},
    {"break_off", 192, K::kFlag, 2, -1, 0, {}, "Ctrl+Break does not interrupt"},
    {"ask_before_quit", 208, K::kFlag, 2, 1, 0, {}, "ask before quitting when changes are unsaved"},
    {"popup_column", 210, K::kNumber, 2, 0, 0, {}, "pop-up column of macro menus"},
    {"popup_row", 212, K::kNumber, 2, 0, 0, {}, "pop-up row of macro menus"},
    {"in_cell_editing", 214, K::kFlag, 2, 1, 0, {}, "entries are edited inside the cell"},
    {"labels_hidden", 216, K::kFlag, 2, 1, 0, {}, "no row numbers and no column letters"},
    {"dialog_display", 218, K::kFlag, 2, 1, 0, {}, "dialog nodes open as dialog boxes"},
    {"settings_locked", 220, K::kFlag, 2, 1, 0, {}, "F2 does not open a dialog's edit state"},
    {"save_rewrites_application", 222, K::kFlag, 2, 0, -1, {}, "/File Save also rewrites the application file"},
    {"currency", 224, K::kText, 16, 0, 0, {}, "currency string"},
    {"data_extension", 240, K::kText, 4, 0, 0, {}, "default data-file extension"},
    {"read_only_when_in_use", 244, K::kFlag, 2, 1, 0, {}, "a data file in use elsewhere loads read-only without asking"},
    {"encryption_key", 246, K::kSecret, 20, 0, 0, {}, "file encryption key, kept scrambled"},
    {"password", 268, K::kSecret, 20, 0, 0, {}, "application password, kept scrambled"},
    {"mouse_delay", 290, K::kNumber, 2, 0, 0, {}, "-1: no mouse; else ms between repeats of a held mouse-bar button"},
    {"mouse_bar", 292, K::kFlag, 2, 1, 0, {}, "the mouse bar is shown"},
    {"side_step", 296, K::kFlag, 2, 1, 0, {}, "Left and Right step between menu-bar items"},
    {"currency_position", 302, K::kChoice, 2, 0, 0, kCurrencyPositions, "currency string before or after the number"},
    {"thousands_separator", 304, K::kChar, 2, 0, 0, {}, "thousands separator"},
    {"decimal_point", 306, K::kChar, 2, 0, 0, {}, "decimal point"},
    {"negative_parentheses", 308, K::kFlag, 2, 1, 0, {}, "negative values may show in parentheses"},
    {"bell_off", 310, K::kFlag, 2, 1, 0, {}, "the bell is silent"},
    {"zero_display", 312, K::kChoice, 2, 0, 0, kZeroDisplays, "how zero values show"},
    {"international_date", 314, K::kNumber, 2, 0, 0, {}, "date setting: 1 M/D, 2 D/M, 3 D.M, 4 Y-M-D"},
    {"international_time", 316, K::kNumber, 2, 0, 0, {}, "time setting: 1 \":\", 2 \".\", 3 \",\", 4 h m s"},
    {"option_word_1", 318, K::kNumber, 2, 0, 0, {}, "option word that dialog callbacks copy"},
    {"option_word_2", 322, K::kNumber, 2, 0, 0, {}, "option word"},
    {"option_word_3", 324, K::kNumber, 2, 0, 0, {}, "option word"},
    {"option_word_4", 326, K::kNumber, 2, 0, 0, {}, "option word"},
    {"argument_separator", 332, K::kChar, 1, 0, 0, {}, "formula and macro argument separator"},
};

// The screen element of each colour-table entry.
constexpr std::array<const char*, kColourEntries> kColourEntryNames = {
    "cells",                     //  0 worksheet cells, blank areas
    "unprotected",               //  1 unprotected cells
    "pointer",                   //  2 cell pointer
    "pointer_unprotected",       //  3 cell pointer on an unprotected cell
    "menu_highlight",            //  4 highlighted menu item
    "panel",                     //  5 control panel lines 1-3
    "edit_box",                  //  6 pop-up prompt and edit box
    "borders",                   //  7 row numbers and column letters
    "status_line",               //  8 status line
    "mode",                      //  9 mode indicator
    "menu_hot_key",              // 10 hot key letter of a menu item
    "error",                     // 11 WAIT and error messages
    "menu",                      // 12 menu items and rows
    "menu_description",          // 13 menu item descriptions
    "overridden",                // 14 overridden formula values
    "highlighted",               // 15 highlighted cells
    "drill_down",                // 16 drill-down cells
    "high_rows",                 // 17 rows 10000 and above
    "loading",                   // 18 loading message
    "help",                      // 19 help window
    "help_link",                 // 20 help lines with a link
    "help_link_selected",        // 21 selected help link
    "shadow",                    // 22 drop shadows
    "menu_highlight_hot_key",    // 23 hot key of the highlighted menu item
    "dialog",                    // 24 dialog body
    "dialog_highlight",          // 25 highlighted dialog item
    "dialog_hot_key",            // 26 hot key in a dialog
    "dialog_highlight_hot_key",  // 27 hot key of the highlighted dialog item
    "dialog_title",              // 28 dialog titles and buttons
    "button_hot_key",            // 29 hot key of a button
    "mouse_bar",                 // 30 mouse bar
    "unused_31",                 // 31
    "unused_32",                 // 32
    "unused_33",                 // 33
};

}  // namespace

// The span views the table itself and nothing is copied, so row pointers stay valid for the whole
// run and equal those that FindSettingsField returns.
std::span<const SettingsField> SettingsFields() { return kFields; }

// Scans the rows in order and compares whole names, case included: "Colour" finds nothing although
// "colour" is a row. Should two rows share a name, the later one could not be reached from here.
const SettingsField* FindSettingsField(std::string_view name) {
    for (const SettingsField& f : kFields)
        if (name == f.name) return &f;
    return nullptr;
}

// Meant for the numeric kinds only, as the kind is not checked: the "currency" row, 16 bytes wide,
// would take the word branch and return its first two characters as one number.
int ReadSettingsNumber(const SettingsField& field) {
    const uint8_t* block = SettingsBytes();
    int value;
    if (field.bytes == 1) {
        // The byte is indexed directly, without the bounds check that SettingsWord makes for
        // words, so a one-byte row must have an offset inside the block.
        value = block[field.offset];
    } else {
        value = SettingsWord(field.offset);
    }
    // The stored bits are reduced to 1 or 0 whatever the mask. With 3 in the word at offset 48,
    // mask_data_files computes 3 & 2 = 2 and returns 1.
    if (field.kind == FieldKind::kBit) return (value & field.on) != 0;
    // Words arrive sign-extended, so the mask brings a character back to its unsigned value: a
    // stored 0xFFFE is read as -2 and returned as 65534.
    if (field.kind == FieldKind::kChar) return value & (field.bytes == 1 ? 0xFF : 0xFFFF);
    // Flags come back as stored, not as 1 or 0. For save_rewrites_application a result of 0 means
    // on and -1 means off, so compare with the row's `on` and `off`.
    return value;
}

// Apart from bit fields the value is stored as given, cut to the field's width: 300 written to a
// one-byte field becomes 44. For a flag, pass the row's `on` or `off` rather than true or false;
// break_off, for instance, is on at -1.
void WriteSettingsNumber(const SettingsField& field, int value) {
    uint8_t* block = SettingsBytes();
    // Rows may share a word, as compress_data_files and mask_data_files do at offset 48, so the
    // other bits must survive. Setting the mask bit in a word of 1 gives 1 | 2 = 3; clearing the
    // compress bit then gives 3 & ~1 = 2.
    if (field.kind == FieldKind::kBit) {
        // Taking the word unsigned keeps the bits above 15 clear while the mask is merged in; the
        // cast on storing restores the signed form.
        const int word = field.bytes == 1 ? block[field.offset]
                                          : static_cast<uint16_t>(SettingsWord(field.offset));
        value = value ? (word | field.on) : (word & ~field.on);
    }
    // For a bit field, `value` is by now the whole merged byte or word, so both cases share this
    // store.
    if (field.bytes == 1)
        block[field.offset] = static_cast<uint8_t>(value);
    else
        SetSettingsWord(field.offset, static_cast<int16_t>(value));
}

// Only the width decides, not the kind. A flag or choice word also gets the full signed range,
// although few of those numbers have a meaning for it.
FieldRange SettingsFieldRange(const SettingsField& field) {
    if (field.bytes == 1) return {0, 255};
    return {-32768, 32767};
}

// The position in the span is the entry number, so the order of the names must match the order of
// the bytes in the three colour tables.
std::span<const char* const> ColourEntryNames() { return kColourEntryNames; }

// The result serves all three tables alike: "pointer" gives 2, which is byte 98 in the
// black-and-white table at 96 and byte 132 in the monochrome one at 130. Test for -1 before adding
// it to an offset, or it would address the byte in front of the table.
int FindColourEntry(std::string_view name) {
    for (int i = 0; i < kColourEntries; ++i)
        if (name == kColourEntryNames[i]) return i;
    return -1;
}

}  // namespace sheet
