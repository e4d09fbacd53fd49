// Cell pointer movement as the command loop and the key pipeline call it. The movement
// rules (READY, End prefix, Scroll Lock, input ranges, drill-down, POINT mode) and the
// worksheet's mouse handling come with the pointer movement module; until then
// MovePointer, GoToAddress and WorksheetMouseKey do nothing.
#pragma once

#include "screen/mouse_events.h"
#include "startup/key_codes.h"

namespace startup {

// Tab, Shift+Tab, F6, Home, Up, PgUp, Left, Right, End, Down and PgDn.
constexpr bool IsMovementKey(KeyCode k) {
    switch (k) {
        case key::kTab: case key::kShiftTab: case key::kF6: case key::kHome: case key::kUp:
        case key::kPgUp: case key::kLeft: case key::kRight: case key::kEnd: case key::kDown:
        case key::kPgDn:
            return true;
        default:
            return false;
    }
}

// Carries out one movement key and brings the screen up to date. Not built.
void MovePointer(KeyCode k);

// F5: asks "Enter address to go to" and moves the pointer there. Not built.
void GoToAddress();

// A left-button click on the worksheet in READY or POINT: the key it stands for (mouse
// bar arrows, window switch, cell selection), or 0. Not built: 0.
KeyCode WorksheetMouseKey(const screen::MouseRecord& click);

}  // namespace startup
