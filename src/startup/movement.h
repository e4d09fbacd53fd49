// Cell pointer movement: where the pointer goes for each movement key in each state of the
// program, and the worksheet's mouse keys.
//
//   plain         READY or POINT: one step, End jumps, Home, PgUp/PgDn, Tab to the next
//                 cell open for entry, Scroll Lock moves the window instead
//   input range   the pointer walks over the range's cells open for entry, wrapping; none
//                 left: "No Input Cells in Input Range" and the range is left
//   drill-down    the pointer walks over the drill-down cells (flag 0x4000) of the area
//
// A key that cannot move the pointer beeps, and further copies of it typed ahead are
// dropped; runs of movement keys typed ahead (not PgUp, PgDn) are carried out without
// drawing in between.
#pragma once

#include <cstdint>
#include <optional>

#include "core/key_codes.h"
#include "screen/mouse_events.h"

namespace startup {

// Tab, Shift+Tab, F6, Home, Up, PgUp, Left, Right, End, Down and PgDn.
constexpr bool IsMovementKey(core::KeyCode k) {
    switch (k) {
        case core::key::kTab:
        case core::key::kShiftTab:
        case core::key::kF6:
        case core::key::kHome:
        case core::key::kUp:
        case core::key::kPgUp:
        case core::key::kLeft:
        case core::key::kRight:
        case core::key::kEnd:
        case core::key::kDown:
        case core::key::kPgDn:
            return true;
        default:
            return false;
    }
}

// The current window as movement sees it: the allowed area, the titles and what is shown.
struct PointerWindow {
    int16_t min_row, max_row, min_column, max_column;  // the allowed area
    int16_t title_row_last;                            // last title row, 0: none
    int16_t title_column_last;                         // last title column, 0: none
    int16_t top_row;                                   // first scrolling row shown
    int16_t first_column;                              // first scrolling column shown
    int16_t last_row;                                  // last row shown
    int16_t last_column;                               // last column shown
    int16_t height;                                    // rows, the border row included
};

// Drill-down restricted mode.
enum DrillMode : int16_t {
    kDrillOff = 0,
    kDrillSearching = 1,  // the search may wrap around the area
    kDrillNoWrap = -1,
    kDrillWrap = 99,
};

// A cell position; ordered row-major when searched by rows.
struct Spot {
    int16_t column;
    int16_t row;
    friend bool operator==(const Spot&, const Spot&) = default;
};

struct MovementState {
    int16_t drill_mode;         // DrillMode
    int16_t auto_title_column;  // AUTOTITLE, 0: none
    int16_t auto_title_row;
    bool no_input_cell;    // Tab found no open cell: Tab and Shift+Tab move by screens
    PointerWindow window;  // the current window's layout as movement works on it
    Spot remembered[3];    // where the pointer was when window 1 or 2 was left (row 0: nowhere)
};
extern MovementState g_movement;

// Restriction off, no automatic titles, a window over the whole sheet at A1.
void ResetMovement();

// The window movement works on (the current one).
PointerWindow& CurrentPointerWindow();

// Searches an area for the next cell a test accepts, strictly after `from` in the order
// asked: by rows (left to right, then the next row) or by columns (top to bottom, then the
// next column), forwards or backwards, with or without wrapping round. Hidden columns are
// skipped. After a full wrap the start itself may be the answer. Only existing records are
// visited, so an empty column costs nothing.
struct SearchArea {
    int16_t first_column, first_row, last_column, last_row;
};
using CellTest = bool (*)(uint16_t flags, uint8_t attribute_index);
enum class SearchOrder : uint8_t { kByRows, kByColumns };
std::optional<Spot> SearchCells(const SearchArea& area, Spot from, SearchOrder order, bool forward,
                                bool wrap, CellTest test);

// The End-arrow target from a position within the window's area.
Spot EndTarget(const PointerWindow& w, Spot from, core::KeyCode arrow, bool point_mode);

// Carries out one movement key and brings the screen up to date.
void MovePointer(core::KeyCode k);

// F5: asks "Enter address to go to" and moves the pointer there.
void GoToAddress();

// A left-button click on the worksheet in READY or POINT: the key it stands for (mouse
// bar arrows, window switch, cell selection), or 0.
core::KeyCode WorksheetMouseKey(const screen::MouseRecord& click);

}  // namespace startup
