#include "ui/menu.h"

#include "screen/status_line.h"
#include "ui/menu_items.h"

namespace ui {

MenuState g_menu;

namespace {

constexpr int16_t kRingWidth = 80;
constexpr int16_t kPullDownWidth = 72;

std::string g_bar;

}  // namespace

void ResetMenuState() {
    g_menu = MenuState{kRingMenu, kRingWidth, 1, kRingWidth};
}

void SetMenuPresentation(bool pull_down) {
    g_menu.presentation = pull_down ? kPullDownMenu : kRingMenu;
    g_menu.panel_width = pull_down ? kPullDownWidth : kRingWidth;
}

void BuildMenuBar() {
    g_bar = LayMenuBar();
    screen::SetMenuBar(g_bar);
}

const std::string& MenuBar() {
    return g_bar;
}

}  // namespace ui
