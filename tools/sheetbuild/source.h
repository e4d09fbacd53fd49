// What reading an application source produces besides the program's own state.
//
// ReadSource (source_reader.h) fills the runtime's records directly: the settings block and
// settings strings, the worksheet state, the cell store with its attribute table and range
// names, and the formula chain in calculation order. The parts of an application file that
// the runtime only builds while loading (the title screen, the menu tree, the message table
// and the add-in function table) and the application record's name and mode are kept here,
// as plain records for the application file's writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sheetbuild {

// Where something was written: file, line and column, both counted from 1.
struct SourcePos {
    std::string file;
    int line = 0;
    int column = 0;
};

// A node of the menu tree, close to the runtime's menu node: the writer gives it its ring
// links and its place in the text pool.
struct MenuItem {
    int16_t type = 0;      // 0 submenu, 1 command item, 2 macro item, 4 dialog, 8 button, ...
    uint8_t access = 0;    // 0 enabled, 1 removed, 2 macro-only, 3 disabled, 4 never shown
    std::string text;      // code page; "&" before the hot-key character
    std::string description;  // code page; empty: none
    int16_t command = 0;   // type 1: the command code; type 2: the macro's column
    int16_t macro_row = 0;  // type 2: the macro's row
    char hot_key = 0;      // the character after "&" (else the first), upper case
    std::array<uint8_t, 4> box{};  // column, row, width, height; height 0: not boxed
    std::vector<MenuItem> children;
    SourcePos pos;
};

// A named menu: "/" (the main menu) or one of the small menus commands open by name.
struct NamedMenu {
    std::string name;
    std::vector<MenuItem> items;
    std::array<uint8_t, 4> box{};  // the root's placement: column, row, width, height
    bool standard = false;  // filled in from the default set (the source gave none)
};

struct MessageText {
    int number;
    std::string text;  // code page, at most 79 characters
    bool resident;
    bool overridden;  // the source changed or added it
};

struct AddInFunction {
    int code;          // 156 to 255: table entry + 156
    std::string name;  // upper case, with its "@"
};

constexpr int kTitleLines = 25;
constexpr int kApplicationNameLength = 8;

struct Application {
    SourcePos source;      // the file read
    std::string name;      // 1 to 8 characters, upper case
    char mode_digit = '0';  // the application record's mode digit for a standalone program
    std::array<std::string, kTitleLines> title;  // code page, each with its colour selector
    std::vector<NamedMenu> menus;                // "/" first
    std::vector<MessageText> messages;           // ascending by number
    std::vector<AddInFunction> functions;        // ascending by code

    // What the source held (for `check` and for tests).
    int cells = 0;       // worksheet cells created, formula cells included
    int formulas = 0;
    int labels = 0;
    int names = 0;       // range names defined, hidden ones and the builder's own included
    int macros = 0;      // [[macros]] entries
    int templates = 0;   // template table rows
    int menu_items = 0;  // items of every named menu, at every level
    int messages_overridden = 0;
};

}  // namespace sheetbuild
