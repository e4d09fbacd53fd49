// The command codes a menu item may carry, as the menu runner dispatches them: the
// thousands select a handler table (1: the program's own commands, 2 to 5: the further
// series, of which this program runs only 2000, restart; the others sound the bell).
// Codes outside 1000-1142 and 2000-5999 have no table and are unknown.
//
// The commands that do something of their own have names, for the application builder's
// sources and for listings; every other known code is written as its number.
#pragma once

#include <span>
#include <string_view>

namespace ui {

enum class CommandAction : unsigned char {
    kStay,     // remember the code as the command result, keep the menu open
    kAnswer,   // remember the code as the command result, close the menu
    kBell,     // a feature this program does not have
    kNothing,  // an empty table entry
    kRun,      // a command of the program's own
    kBack,     // leave one level (1141) or two (1142)
};

struct MenuCommand {
    int first;  // codes first..last
    int last;
    CommandAction action;
    const char* name;  // null: written as its number
};

// The program's table and the further series, in code order.
std::span<const MenuCommand> MenuCommands();

// The row holding the code, or null for an unknown code.
const MenuCommand* FindMenuCommand(int code);
inline bool KnownMenuCommand(int code) { return FindMenuCommand(code) != nullptr; }

// The code of a command name ("save", "quit", ...), or -1.
int MenuCommandCode(std::string_view name);
// The name of a code, or null when the code has none.
const char* MenuCommandName(int code);

}  // namespace ui
