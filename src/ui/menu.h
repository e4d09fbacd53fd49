// The menu tree's runner and presentation as the command loop uses them. The presentation
// is a real record; running the tree and drawing the menu bar come with the menu runner.
#pragma once

#include <cstdint>

#include "sheet/address.h"

namespace ui {

enum MenuPresentation : int16_t {
    kRingMenu = 1,
    kPullDownMenu = 2,
};

struct MenuState {
    int16_t presentation;  // MenuPresentation
    int16_t panel_width;   // 80 for the ring, 72 for pull-down menus
    int16_t menu_row;      // the menu panel's first screen row, below the panel's first line
    int16_t menu_width;    // the menu panel's width: the screen's
};
extern MenuState g_menu;

// Ring presentation, full width.
void ResetMenuState();

// Pull-down (width 72) or ring (width 80) presentation.
void SetMenuPresentation(bool pull_down);

// Builds the menu bar line from the top-level items. Not built.
void BuildMenuBar();

// What running the menu tree ended with.
struct MenuChoice {
    bool macro_item;         // a macro item (node type 2) was chosen
    sheet::CellRange cell;   // its macro's cell
};
// Runs the menu tree from the first child of the main menu's root; command items run their
// handler and may set the command result. Not built: leaves at once with nothing chosen.
MenuChoice RunMainMenu();

}  // namespace ui
