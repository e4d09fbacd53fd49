#include "entry/cell_entry.h"

namespace entry {

void StartCellEntry(core::KeyCode) {
    // Opens the line editor with the character and stores the accepted value.
}

void EditCurrentCell() {
    // Opens the line editor on the cell's contents.
}

}  // namespace entry
