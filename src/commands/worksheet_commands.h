// The working range and worksheet commands as the command loop and the key pipeline use
// them: the input range record, leaving it, and the Del key.
#pragma once

#include <cstdint>

namespace commands {

// The range that confines the pointer to its unprotected cells; not in force while its
// first row is 0.
struct InputRange {
    int16_t first_column;
    int16_t first_row;
    int16_t last_column;
    int16_t last_row;
};
extern InputRange g_input_range;

void ResetInputRange();
inline bool InputRangeActive() {
    return g_input_range.first_row != 0;
}

// Leaves the input range: the pointer is free again; the screen is redrawn.
void LeaveInputRange();

// Del in READY: erases the cell under the pointer through the entry rules (a fixed label
// first becomes a text cell unless label security or protection keeps it); the cell keeps
// its format and flags and goes blank. A refusal shows its message.
void EraseCurrentCell();

}  // namespace commands
