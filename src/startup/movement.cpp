#include "startup/movement.h"

namespace startup {

using core::KeyCode;
namespace key = core::key;

void MovePointer(KeyCode) {
    // Moves the pointer of the current window by the key's rule and redraws.
}

void GoToAddress() {
    // Prompts for a cell or range name, checks it and moves the pointer there.
}

KeyCode WorksheetMouseKey(const screen::MouseRecord&) {
    // Turns a click on the mouse bar, a window or a cell into movement keys.
    return key::kNone;
}

}  // namespace startup
