// The settings block: the 494-byte record of application-wide settings the designer chose
// (display geometry and colours, menus, messages, data files, international punctuation,
// mouse, bell). One global instance, g_settings; loading an application copies the block
// from the application file over it whole, saving writes it back whole. Bytes that no
// field names are carried unchanged.
//
// Beside the block travel the seven settings strings (g_settings_strings): 1 to 5 are
// carried unchanged, 6 is the help file name, 7 the text shown for zero values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sheet/record_fields.h"

namespace sheet {

constexpr int kSettingsBlockBytes = 494;
constexpr int kColourEntries = 34;

struct SettingsBlock {
    int16_t length;                   //   0 length of the block, 494
    int16_t vga;                      //   2 machine display flags: detected after loading,
    int16_t ega;                      //   4   saved as zeros
    int16_t direct_write;             //   6
    int16_t mono;                     //   8
    int16_t hercules;                 //  10
    int16_t colour_monitor;           //  12 non-zero: colour table, zero: black-and-white
    char dialog_text[20];             //  14 shown and edited by dialogs only
    int16_t usable_width;             //  34 columns of the worksheet screen
    int16_t status_row;               //  36 the status line is drawn one row below it
    int16_t screen_columns;           //  38 80
    int16_t last_row;                 //  40 text rows - 1: 24, 42 or 49
    uint8_t reserved_42[6];           //  42
    int16_t data_file_flags;          //  48 bit 0 compress, bit 1 mask with the file key
    uint8_t security;                 //  50
    uint8_t range_entry_columns;      //  51 bit 7: hidden columns stay hidden in range entry
    uint8_t reserved_52[10];          //  52
    uint8_t colour_table[kColourEntries];  //  62 colour displays
    uint8_t bw_table[kColourEntries];      //  96 black-and-white
    uint8_t mono_table[kColourEntries];    // 130 monochrome
    int16_t title_pause;              // 164 2: wait for a key after the title screen
    int16_t title_message_column;     // 166 position of the title screen's messages
    int16_t title_message_row;        // 168
    int16_t mode_on_line1;            // 170 mode word on line 1 instead of the status line
    int16_t edit_box_left;            // 172 pop-up prompt and edit box
    int16_t edit_box_top;             // 174
    int16_t edit_box_right;           // 176
    int16_t edit_box_bottom;          // 178 top + 3
    int16_t messages_on_status_line;  // 180
    int16_t full_width;               // 182 pop-up width 80 instead of 72
    int16_t pull_down_menus;          // 184
    int16_t boxed_macro_menus;        // 186 0 no, else yes; 2 no shadow, colours kept
    uint8_t reserved_188[2];          // 188
    int16_t esc_cancel_line;          // 190 "Esc=Cancel" line in box menus
    int16_t break_off;                // 192 BREAKOFF -1, BREAKON 0
    uint8_t reserved_194[14];         // 194
    int16_t ask_before_quit;          // 208 when changes are unsaved
    int16_t popup_column;             // 210 pop-up position of macro menus
    int16_t popup_row;                // 212
    int16_t in_cell_editing;          // 214
    int16_t labels_hidden;            // 216 no row numbers, no column letters
    int16_t dialog_display;           // 218 dialog nodes open as dialog boxes
    int16_t settings_locked;          // 220 F2 does not open the edit state
    int16_t application_saving;       // 222 0: /File Save rewrites the application file
    char currency[16];                // 224 currency string, NUL-padded
    char data_extension[4];           // 240 default data-file extension, NUL-terminated
    int16_t read_only_when_in_use;    // 244 load a file in use elsewhere read-only
    uint8_t encryption_key[20];       // 246 file encryption key, scrambled
    uint8_t reserved_266[2];          // 266
    uint8_t password[20];             // 268 application password, scrambled
    uint8_t reserved_288[2];          // 288
    int16_t mouse;                    // 290 -1 no mouse, else repeat delay in ms
    int16_t mouse_bar;                // 292 mouse bar shown
    uint8_t reserved_294[2];          // 294
    int16_t side_step;                // 296 Left and Right step between bar items
    uint8_t reserved_298[4];          // 298
    int16_t currency_position;        // 302 -1 before the number, 0 after it
    int16_t thousands_separator;      // 304 character
    int16_t decimal_point;            // 306 character
    int16_t negative_parentheses;     // 308 parentheses for negative values allowed
    int16_t bell_off;                 // 310
    int16_t zero_display;             // 312 0 zeros, 1 blank, 2 the zero text
    int16_t date_setting;             // 314 international date
    int16_t time_setting;             // 316 international time
    int16_t option_word_1;            // 318 option words dialog callbacks copy
    uint8_t reserved_320[2];          // 320
    int16_t option_word_2;            // 322
    int16_t option_word_3;            // 324
    int16_t option_word_4;            // 326
    uint8_t reserved_328[4];          // 328
    uint8_t argument_separator;       // 332 formula and macro argument separator
    uint8_t reserved_333[161];        // 333
};

static_assert(sizeof(SettingsBlock) == kSettingsBlockBytes);
static_assert(offsetof(SettingsBlock, length) == 0);
static_assert(offsetof(SettingsBlock, vga) == 2);
static_assert(offsetof(SettingsBlock, ega) == 4);
static_assert(offsetof(SettingsBlock, direct_write) == 6);
static_assert(offsetof(SettingsBlock, mono) == 8);
static_assert(offsetof(SettingsBlock, hercules) == 10);
static_assert(offsetof(SettingsBlock, colour_monitor) == 12);
static_assert(offsetof(SettingsBlock, dialog_text) == 14);
static_assert(offsetof(SettingsBlock, usable_width) == 34);
static_assert(offsetof(SettingsBlock, status_row) == 36);
static_assert(offsetof(SettingsBlock, screen_columns) == 38);
static_assert(offsetof(SettingsBlock, last_row) == 40);
static_assert(offsetof(SettingsBlock, data_file_flags) == 48);
static_assert(offsetof(SettingsBlock, security) == 50);
static_assert(offsetof(SettingsBlock, range_entry_columns) == 51);
static_assert(offsetof(SettingsBlock, colour_table) == 62);
static_assert(offsetof(SettingsBlock, bw_table) == 96);
static_assert(offsetof(SettingsBlock, mono_table) == 130);
static_assert(offsetof(SettingsBlock, title_pause) == 164);
static_assert(offsetof(SettingsBlock, title_message_column) == 166);
static_assert(offsetof(SettingsBlock, title_message_row) == 168);
static_assert(offsetof(SettingsBlock, mode_on_line1) == 170);
static_assert(offsetof(SettingsBlock, edit_box_left) == 172);
static_assert(offsetof(SettingsBlock, edit_box_top) == 174);
static_assert(offsetof(SettingsBlock, edit_box_right) == 176);
static_assert(offsetof(SettingsBlock, edit_box_bottom) == 178);
static_assert(offsetof(SettingsBlock, messages_on_status_line) == 180);
static_assert(offsetof(SettingsBlock, full_width) == 182);
static_assert(offsetof(SettingsBlock, pull_down_menus) == 184);
static_assert(offsetof(SettingsBlock, boxed_macro_menus) == 186);
static_assert(offsetof(SettingsBlock, esc_cancel_line) == 190);
static_assert(offsetof(SettingsBlock, break_off) == 192);
static_assert(offsetof(SettingsBlock, ask_before_quit) == 208);
static_assert(offsetof(SettingsBlock, popup_column) == 210);
static_assert(offsetof(SettingsBlock, popup_row) == 212);
static_assert(offsetof(SettingsBlock, in_cell_editing) == 214);
static_assert(offsetof(SettingsBlock, labels_hidden) == 216);
static_assert(offsetof(SettingsBlock, dialog_display) == 218);
static_assert(offsetof(SettingsBlock, settings_locked) == 220);
static_assert(offsetof(SettingsBlock, application_saving) == 222);
static_assert(offsetof(SettingsBlock, currency) == 224);
static_assert(offsetof(SettingsBlock, data_extension) == 240);
static_assert(offsetof(SettingsBlock, read_only_when_in_use) == 244);
static_assert(offsetof(SettingsBlock, encryption_key) == 246);
static_assert(offsetof(SettingsBlock, password) == 268);
static_assert(offsetof(SettingsBlock, mouse) == 290);
static_assert(offsetof(SettingsBlock, mouse_bar) == 292);
static_assert(offsetof(SettingsBlock, side_step) == 296);
static_assert(offsetof(SettingsBlock, currency_position) == 302);
static_assert(offsetof(SettingsBlock, thousands_separator) == 304);
static_assert(offsetof(SettingsBlock, decimal_point) == 306);
static_assert(offsetof(SettingsBlock, negative_parentheses) == 308);
static_assert(offsetof(SettingsBlock, bell_off) == 310);
static_assert(offsetof(SettingsBlock, zero_display) == 312);
static_assert(offsetof(SettingsBlock, date_setting) == 314);
static_assert(offsetof(SettingsBlock, time_setting) == 316);
static_assert(offsetof(SettingsBlock, option_word_1) == 318);
static_assert(offsetof(SettingsBlock, option_word_2) == 322);
static_assert(offsetof(SettingsBlock, option_word_3) == 324);
static_assert(offsetof(SettingsBlock, option_word_4) == 326);
static_assert(offsetof(SettingsBlock, argument_separator) == 332);

extern SettingsBlock g_settings;

// The default colour-display and monochrome colour tables (the black-and-white table
// holds the monochrome values).
extern const std::array<uint8_t, kColourEntries> kDefaultColourTable;
extern const std::array<uint8_t, kColourEntries> kDefaultMonoTable;

// Start-up and tests: the settings of a fresh machine (length 494, an 80 x 25 screen, the
// default colour tables, "$" before numbers, "," and ".", data files "WK1", no mouse
// bar). Also resets the international settings from the new block.
void ResetSettingsBlock();

// The block as bytes, for loading and saving it whole.
inline uint8_t* SettingsBytes() { return reinterpret_cast<uint8_t*>(&g_settings); }

// Fields by offset, for the macro commands and dialog fields that address them so.
// Offsets outside the block read 0 and are not written.
inline int16_t SettingsWord(int offset) {
    return RecordField<int16_t>(SettingsBytes(), kSettingsBlockBytes, offset);
}
inline void SetSettingsWord(int offset, int16_t value) {
    SetRecordField(SettingsBytes(), kSettingsBlockBytes, offset, value);
}

// The currency string and the data-file extension up to their NUL.
std::string_view SettingsCurrency();
std::string_view SettingsDataExtension();
// Stores a currency string (cut to 15 characters, NUL-padded).
void SetSettingsCurrency(std::string_view currency);

// --- Settings strings ---------------------------------------------------------------------

constexpr int kSettingsStrings = 7;
constexpr int kHelpFileString = 6;  // numbered from 1
constexpr int kZeroTextString = 7;

struct SettingsStrings {
    std::array<std::string, kSettingsStrings> texts;
};

extern SettingsStrings g_settings_strings;

// String n, 1 to 7 (empty for other numbers).
const std::string& SettingsString(int n);
// Stores string n, cut at its first NUL; other numbers are ignored.
void SetSettingsString(int n, std::string_view text);
void ResetSettingsStrings();

}  // namespace sheet
