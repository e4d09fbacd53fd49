// Writing an application source for the program's state: what `dump --source` prints for an
// application file, so that the file can be kept under version control and rebuilt.
//
// The source gives by name what names cover (settings, colours, the sheet's keys, range
// names, cells with their marks, formulas as text, menus, messages that differ from the
// standard table, add-in functions, the title screen); the bytes of the settings block and
// the worksheet state that no name reaches go into `raw` tables. Writing ends by reading
// the source back and comparing what it builds with what was there: `exact` says whether
// the worksheet sections come out the same, and the warnings name what the source format
// cannot carry (cells of the internal tables, code the parser does not make, ...).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "sheet/settings_fields.h"
#include "sheetbuild/source.h"

namespace sheetbuild {

// What an application holds besides the program's state.
struct ApplicationRecords {
    std::string name;  // 1 to 8 characters
    char mode_digit = '0';
    std::array<std::string, kTitleLines> title;  // code page, each with its "{n}" selector
    std::vector<NamedMenu> menus;                // the ring of roots from "/" on
    std::vector<MessageText> messages;           // ascending by number
    std::vector<AddInFunction> functions;        // ascending by code
};

struct WrittenSource {
    std::string text;
    std::vector<std::string> warnings;
    bool exact = false;          // the source rebuilds the same worksheet image and records
    ApplicationRecords rebuilt;  // the records the written source gives
};

// The cells of the program's state as listing lines ("B4   100000   | input currency:0"):
// the other cells row by row, and the formulas in calculation order.
struct CellListing {
    std::vector<std::string> cells;
    std::vector<std::string> formulas;
    std::vector<std::string> warnings;  // what a listing cannot say
};
CellListing ListCells();

// A setting's value as a source writes it ("true", "'EUR '", "{ scrambled = \"...\" }"),
// read from the program's settings block; empty for the colour tables.
std::string SettingText(const sheet::SettingsField& field);

// Code-page text as the source writes it (UTF-8, each byte as the glyph it shows).
std::string SourceText(std::string_view code_page);

// The records of what a source read (to write the source of the state it built).
ApplicationRecords RecordsOf(const Application& app);

// Writes the source. `about` is a line for the source's heading comment ("dumped from
// PLANNER.OVR"). The program's state is left as the written source builds it.
WrittenSource WriteSource(const ApplicationRecords& records, const std::string& about);

}  // namespace sheetbuild
