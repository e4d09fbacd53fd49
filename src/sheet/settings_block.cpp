#include "sheet/settings_block.h"

#include <algorithm>

#include "sheet/international.h"

namespace sheet {

SettingsBlock g_settings;
SettingsStrings g_settings_strings;

const std::array<uint8_t, kColourEntries> kDefaultColourTable = {
    0x17,  //  0 worksheet cells, blank areas
    0x1F,  //  1 unprotected cells
    0x31,  //  2 cell pointer
    0x3F,  //  3 cell pointer on an unprotected cell
    0x07,  //  4 highlighted menu item
    0x71,  //  5 control panel lines 1-3
    0x71,  //  6 pop-up prompt and edit box
    0x31,  //  7 borders
    0x71,  //  8 status line
    0x47,  //  9 mode indicator
    0x74,  // 10 hot key letter of a menu item
    0xCF,  // 11 WAIT and error messages
    0x70,  // 12 menu items and rows
    0x71,  // 13 menu item descriptions
    0x1E,  // 14 overridden formula values
    0x1C,  // 15 highlighted cells
    0x13,  // 16 drill-down cells
    0x3F,  // 17 rows 10000 and above
    0xCF,  // 18 loading message
    0x70,  // 19 help window
    0x74,  // 20 help lines with a link
    0x07,  // 21 selected help link
    0x07,  // 22 drop shadows
    0x0E,  // 23 hot key of the highlighted menu item
    0x30,  // 24 dialog body
    0x17,  // 25 highlighted dialog item
    0x3E,  // 26 hot key in a dialog
    0x1E,  // 27 hot key of the highlighted dialog item
    0x07,  // 28 dialog titles and buttons
    0x0E,  // 29 hot key of a button
    0x30,  // 30 mouse bar
    0x3E,  // 31 unused
    0x00,  // 32 unused
    0x00,  // 33 unused
};

const std::array<uint8_t, kColourEntries> kDefaultMonoTable = {
    0x05,  //  0 worksheet cells, blank areas
    0x0F,  //  1 unprotected cells
    0x70,  //  2 cell pointer
    0x70,  //  3 cell pointer on an unprotected cell
    0x07,  //  4 highlighted menu item
    0x70,  //  5 control panel lines 1-3
    0x70,  //  6 pop-up prompt and edit box
    0x70,  //  7 borders
    0x70,  //  8 status line
    0x70,  //  9 mode indicator
    0x74,  // 10 hot key letter of a menu item
    0xF0,  // 11 WAIT and error messages
    0x70,  // 12 menu items and rows
    0x70,  // 13 menu item descriptions
    0x8F,  // 14 overridden formula values
    0x0F,  // 15 highlighted cells
    0x0F,  // 16 drill-down cells
    0x74,  // 17 rows 10000 and above
    0xF0,  // 18 loading message
    0x70,  // 19 help window
    0x74,  // 20 help lines with a link
    0x07,  // 21 selected help link
    0x17,  // 22 drop shadows
    0x08,  // 23 hot key of the highlighted menu item
    0x30,  // 24 dialog body
    0x18,  // 25 highlighted dialog item
    0x3E,  // 26 hot key in a dialog
    0x1E,  // 27 hot key of the highlighted dialog item
    0x08,  // 28 dialog titles and buttons
    0x0E,  // 29 hot key of a button
    0x70,  // 30 mouse bar
    0x08,  // 31 unused
    0x00,  // 32 unused
    0x00,  // 33 unused
};

void ResetSettingsBlock() {
    std::memset(&g_settings, 0, sizeof g_settings);
    SettingsBlock& s = g_settings;
    s.length = kSettingsBlockBytes;
    s.colour_monitor = 1;
    s.usable_width = 80;
    s.status_row = 24;
    s.screen_columns = 80;
    s.last_row = 24;
    std::copy(kDefaultColourTable.begin(), kDefaultColourTable.end(), s.colour_table);
    std::copy(kDefaultMonoTable.begin(), kDefaultMonoTable.end(), s.bw_table);
    std::copy(kDefaultMonoTable.begin(), kDefaultMonoTable.end(), s.mono_table);
    s.edit_box_left = 4;
    s.edit_box_top = 10;
    s.edit_box_right = 76;
    s.edit_box_bottom = 13;
    s.ask_before_quit = 1;
    s.popup_column = 2;
    s.popup_row = 3;
    s.application_saving = -1;  // /File Save writes the data file only
    SetSettingsCurrency("$");
    std::memcpy(s.data_extension, "WK1", 4);
    s.mouse = 100;
    s.currency_position = -1;
    s.thousands_separator = ',';
    s.decimal_point = '.';
    s.argument_separator = ',';
    UpdateInternationalFromSettings();
}

namespace {

std::string_view Field(const char* text, size_t capacity) {
    return std::string_view(text, std::find(text, text + capacity, '\0') - text);
}

}  // namespace

std::string_view SettingsCurrency() { return Field(g_settings.currency, sizeof g_settings.currency); }

std::string_view SettingsDataExtension() {
    return Field(g_settings.data_extension, sizeof g_settings.data_extension);
}

void SetSettingsCurrency(std::string_view currency) {
    const size_t n = std::min(currency.size(), sizeof g_settings.currency - 1);
    std::memset(g_settings.currency, 0, sizeof g_settings.currency);
    std::memcpy(g_settings.currency, currency.data(), n);
}

const std::string& SettingsString(int n) {
    static const std::string kNone;
    if (n < 1 || n > kSettingsStrings) return kNone;
    return g_settings_strings.texts[n - 1];
}

void SetSettingsString(int n, std::string_view text) {
    if (n < 1 || n > kSettingsStrings) return;
    g_settings_strings.texts[n - 1] = std::string(text.substr(0, text.find('\0')));
}

void ResetSettingsStrings() {
    for (auto& t : g_settings_strings.texts) t.clear();
}

}  // namespace sheet
