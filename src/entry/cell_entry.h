// Cell entry as the command loop starts it. Not built: nothing is entered.
#pragma once

#include "core/key_codes.h"

namespace entry {

// A character typed in READY starts an entry into the current cell with it. Not built.
void StartCellEntry(core::KeyCode first);

// F2: edits the current cell's contents. Not built.
void EditCurrentCell();

}  // namespace entry
