#include "ui/menu_dispatch.h"

#include <array>

#include "core/key_state.h"
#include "screen/video.h"
#include "screen/window.h"
#include "sheet/worksheet_state.h"
#include "ui/menu_commands.h"

namespace ui {

UnavailableCommands g_unavailable_commands;

namespace {

constexpr int kCodes = kLastCommandCode - kFirstCommandCode + 1;
std::array<MenuHandler, kCodes> g_handlers;

bool InRange(int code) {
    return code >= kFirstCommandCode && code <= kLastCommandCode;
}

MenuResult RecordAndStay(int code) {
    core::g_key_event.command_result = static_cast<int16_t>(code);
    return MenuResult::kStay;
}

MenuResult RecordAndClose(int code) {
    core::g_key_event.command_result = static_cast<int16_t>(code);
    return MenuResult::kDone;
}

MenuResult RingBell(int) {
    screen::Bell();
    return MenuResult::kNothing;
}

MenuResult DoNothing(int) {
    return MenuResult::kNothing;
}

MenuResult GoBack(int code) {
    return code == 1141 ? MenuResult::kBack : MenuResult::kBackTwo;
}

// 2000: the command loop restarts the application once the menu is closed.
MenuResult Restart(int) {
    core::g_key_event.command_result = core::kRestartRequest;
    return MenuResult::kDone;
}

// 1002 automatic, 1003 manual recalculation.
MenuResult RecalculationMode(int code) {
    sheet::g_state.automatic_recalculation = code == 1002 ? 1 : 0;
    return MenuResult::kDone;
}

// 1014 both, 1015 horizontal, 1016 vertical titles of the current window, 1017 none.
MenuResult Titles(int code) {
    switch (code) {
        case 1014:
            screen::SetBothTitles();
            break;
        case 1015:
            screen::SetHorizontalTitles();
            break;
        case 1016:
            screen::SetVerticalTitles();
            break;
        default:
            screen::ClearTitles();
            break;
    }
    return MenuResult::kDone;
}

MenuHandler DefaultHandler(CommandAction action) {
    switch (action) {
        case CommandAction::kStay:
            return RecordAndStay;
        case CommandAction::kAnswer:
            return RecordAndClose;
        case CommandAction::kBell:
            return RingBell;
        case CommandAction::kNothing:
            return DoNothing;
        case CommandAction::kRun:
            return CommandNotYetAvailable;
        case CommandAction::kBack:
            return GoBack;
    }
    return DoNothing;
}

}  // namespace

void ResetMenuHandlers() {
    g_handlers.fill(nullptr);
    for (const MenuCommand& c : MenuCommands())
        for (int code = c.first; code <= c.last; ++code)
            if (InRange(code))
                g_handlers[static_cast<size_t>(code - kFirstCommandCode)] =
                    DefaultHandler(c.action);
    SetMenuHandler(2000, 2000, Restart);
    SetMenuHandler(1002, 1003, RecalculationMode);
    SetMenuHandler(1014, 1017, Titles);
    g_unavailable_commands = {};
}

void SetMenuHandler(int first, int last, MenuHandler handler) {
    for (int code = first; code <= last; ++code)
        if (InRange(code)) g_handlers[static_cast<size_t>(code - kFirstCommandCode)] = handler;
}

MenuHandler GetMenuHandler(int code) {
    return InRange(code) ? g_handlers[static_cast<size_t>(code - kFirstCommandCode)] : nullptr;
}

MenuResult DispatchMenuCommand(int code) {
    const MenuHandler handler = GetMenuHandler(code);
    return handler ? handler(code) : MenuResult::kNothing;
}

MenuResult CommandNotYetAvailable(int code) {
    ++g_unavailable_commands.count;
    g_unavailable_commands.last_code = code;
    screen::Bell();
    return MenuResult::kNothing;
}

}  // namespace ui
