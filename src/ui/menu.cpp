#include "ui/menu.h"

#include "pc/video.h"
#include "screen/video.h"
#include "ui/menu_items.h"

namespace ui {

MenuState g_menu;

namespace {

constexpr int16_t kRingWidth = 80;
constexpr int16_t kPullDownWidth = 72;
constexpr int kPanelColour = 5;

std::string g_bar;

}  // namespace

void ResetMenuState() { g_menu = MenuState{kRingMenu, kRingWidth, 1, kRingWidth}; }

void SetMenuPresentation(bool pull_down) {
    g_menu.presentation = pull_down ? kPullDownMenu : kRingMenu;
    g_menu.panel_width = pull_down ? kPullDownWidth : kRingWidth;
}

void BuildMenuBar() {
    g_bar = LayMenuBar();
    if (screen::g_display.suspended) return;
    const uint8_t colour = screen::Colour(kPanelColour);
    for (int c = 0; c < pc::g_video.columns; ++c) {
        const auto ch = static_cast<unsigned char>(c < static_cast<int>(g_bar.size()) ? g_bar[static_cast<size_t>(c)] : ' ');
        pc::ScreenCell(0, c) = static_cast<uint16_t>(colour << 8 | ch);
    }
}

const std::string& MenuBar() { return g_bar; }

}  // namespace ui
