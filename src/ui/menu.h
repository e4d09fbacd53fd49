// The menu presentation as start-up and the command loop set it, the menu bar line of the
// pull-down presentation, and what running the main menu ended with (the runner itself
// draws, so it lives in dialog/menu_runner.h).
#pragma once

#include <cstdint>
#include <string>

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

// Lays the main menu's shown items out on the menu bar (their columns recorded in their
// nodes) and hands the line to the control panel, whose line 1 shows it.
void BuildMenuBar();
// The bar line built last.
const std::string& MenuBar();

// What running the menu tree ended with.
struct MenuChoice {
    bool macro_item;        // a macro item (node type 2) was chosen
    sheet::CellRange cell;  // its macro's cell
};

}  // namespace ui
