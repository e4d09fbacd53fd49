// The command loop: one key per turn, dispatched in the READY state.
#pragma once

namespace startup {

// One turn: checks the value stack, clears the command result and the break flag, reads a
// key and dispatches it. 1 when a restart took place, else 0.
int CommandLoopStep();

// The "/" key: runs the main menu. `restart` is set when a command asked for a restart
// (the menu tree and messages are released then).
void OpenMainMenu(bool& restart);

}  // namespace startup
