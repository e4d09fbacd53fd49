#include "commands/worksheet_commands.h"

namespace commands {

InputRange g_input_range;

void ResetInputRange() { g_input_range = InputRange{}; }

void LeaveInputRange() {
    // Ends the input range, restores the window and redraws.
}

void EraseCurrentCell() {
    // Erases the current cell's value, keeping its format and protection.
}

}  // namespace commands
