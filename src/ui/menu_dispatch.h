// Running a chosen command item: the command code's thousands select a handler table (1:
// the program's own commands 1000-1999, 2 to 5: the series 2000 to 5999), and the handler
// answers what the menu does next.
//
// Every entry starts as the command table says (menu_commands.h): codes that answer a small
// menu or stay record themselves as the command result, the bell codes ring the bell, empty
// entries do nothing. A command the program carries out itself is run by the handler its
// owner installs (SetMenuHandler); until then its entry goes to CommandNotYetAvailable, the
// one place where a command that is still to come rings the bell.
#pragma once

#include <cstdint>

namespace ui {

// What a handler asks of the menu.
enum class MenuResult : int16_t {
    kDone = 0,     // close the menu
    kBack = 1,     // as if Esc had been pressed at this level
    kStay = 2,     // stay; an item with a submenu opens it
    kBackTwo = 3,  // as kBack, and one more level is closed
    kNothing = 4,  // stay, and nothing opens: the handler did nothing (or only rang)
    kAbandon = 5,  // leave the whole menu at once
};

using MenuHandler = MenuResult (*)(int code);

constexpr int kFirstCommandCode = 1000;
constexpr int kLastCommandCode = 5999;

// The entries of the command table, the handlers the menu floor itself installs (restart,
// the recalculation mode, the window titles) and no record of unavailable commands.
void ResetMenuHandlers();

// Installs the handler of codes first..last (within 1000-5999).
void SetMenuHandler(int first, int last, MenuHandler handler);
MenuHandler GetMenuHandler(int code);

// Runs the handler of a command item's code; codes outside 1000-5999 do nothing.
MenuResult DispatchMenuCommand(int code);

// The handler of a command that is still to come: the bell, and the code noted.
MenuResult CommandNotYetAvailable(int code);

struct UnavailableCommands {
    int count;      // how often one was chosen since the reset
    int last_code;  // the code chosen last, 0 none
};
extern UnavailableCommands g_unavailable_commands;

}  // namespace ui
