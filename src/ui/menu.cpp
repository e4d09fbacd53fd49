#include "ui/menu.h"

namespace ui {

MenuState g_menu;

namespace {

constexpr int16_t kRingWidth = 80;
constexpr int16_t kPullDownWidth = 72;

}  // namespace

void ResetMenuState() { g_menu = MenuState{kRingMenu, kRingWidth, 1, kRingWidth}; }

void SetMenuPresentation(bool pull_down) {
    g_menu.presentation = pull_down ? kPullDownMenu : kRingMenu;
    g_menu.panel_width = pull_down ? kPullDownWidth : kRingWidth;
}

void BuildMenuBar() {
    // Lays the top-level items out on the menu bar line.
}

MenuChoice RunMainMenu() {
    // Shows the main menu and runs it until a leaf is chosen or the user leaves.
    return MenuChoice{};
}

}  // namespace ui
