// The menu runner: shows a menu of the tree, reads keys through ReadKey until an item is
// chosen or the menu is left, runs command items by their code, and keeps its levels.
//
//   presentation  the top level                 levels below it
//   ring          items on the panel's second   the same rows, replaced by each level;
//                 line, the description below   the current item's description below
//                 (items past the two rows: the pair of rows holding the highlight shows)
//   pull-down     the menu bar on row 0         boxes under the bar item (moved left at
//                                               the pop-up width), descriptions in windows
//
// A level whose first item carries a box (box height not 0) is a box menu in either
// presentation, placed by that item's column and row. A dialog node opens its dialog box
// (dialog_box.h): directly in the edit state when it is the menu's first item or the only
// item of its level, else in the view state beside its level's items, where F2 edits it.
//
// Levels: the top level and at most 12 below it. Choosing a macro item keeps a copy of the
// open levels, the re-entry record: a later run of the same menu whose first item carries
// the re-entry mark (ring position 2) opens them again; the mark and the record are spent.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/menu.h"

namespace dialog {

constexpr int kMenuLevels = 13;

struct MenuLevel {
    int16_t window;   // its pop-up window, 0 none
    int16_t first;    // the first item of its ring
    int16_t current;  // the highlighted item
};

struct ReentryRecord {
    std::array<MenuLevel, kMenuLevels> levels;
    int16_t count;  // open levels; 0: nothing kept
    int16_t menu_row;
};
extern ReentryRecord g_reentry;

// The sequence number of the highlighted submenu or command item, which F1 shows help for
// in MENU mode; 0 none.
extern int16_t g_menu_help_context;

// No re-entry record, no help context.
void ResetMenuRunner();

// Runs the menu whose first item is `first`: the chosen item (a macro item for the caller
// to start, or the command item that closed the menu), or -1 when the menu was left.
int32_t RunMenu(int32_t first);

// A named menu ("VQ", "FER", "RO", ...): in the pull-down presentation it opens as a box
// where its root places it ("VQ" at column 10 and "FER" at column 27 when the root places
// nothing); unboxed in the ring presentation. -1 when there is no such menu.
int32_t RunNamedMenu(std::string_view name);

// The main menu, from the first item of its root; a chosen macro item's cell for the caller.
ui::MenuChoice RunMainMenu();

// Installs the handlers of the commands the menus carry out themselves: quit.
void InstallMenuCommands();

}  // namespace dialog
