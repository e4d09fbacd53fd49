// Cell pointer movement as the command loop and the key pipeline call it. The movement
// rules (READY, End prefix, Scroll Lock, input ranges, drill-down, POINT mode) and the
// worksheet's mouse handling come with the pointer movement module; until then
// MovePointer, GoToAddress and WorksheetMouseKey do nothing.
#pragma once

#include "core/key_codes.h"
#include "screen/mouse_events.h"

namespace startup {

// Tab, Shift+Tab, F6, Home, Up, PgUp, Left, Right, End, Down and PgDn.
constexpr bool IsMovementKey(core::KeyCode k) {
    switch (k) {
        case core::key::kTab: case core::key::kShiftTab: case core::key::kF6: case core::key::kHome: case core::key::kUp:
        case core::key::kPgUp: case core::key::kLeft: case core::key::kRight: case core::key::kEnd: case core::key::kDown:
        case core::key::kPgDn:
            return true;
        default:
            return false;
    }
}

// Carries out one movement key and brings the screen up to date. Not built.
void MovePointer(core::KeyCode k);

// F5: asks "Enter address to go to" and moves the pointer there. Not built.
void GoToAddress();

// A left-button click on the worksheet in READY or POINT: the key it stands for (mouse
// bar arrows, window switch, cell selection), or 0. Not built: 0.
core::KeyCode WorksheetMouseKey(const screen::MouseRecord& click);

}  // namespace startup
