// The worksheet windows: one, or two side by side or one above the other. Each has a row of
// column letters (its border row), a column of row numbers, optional frozen title rows and
// title columns, the cells in their column widths and colours, and the highlighted cell
// pointer. The screen is kept up to date with as little drawing as possible: a full redraw,
// a BIOS scroll plus the rows it exposes, one row, or just the pointer.
//
// Screen rows and columns here are 1-based. A window, top to bottom:
//
//   border row      "    " then the letters of each shown column, centred in its width
//   title rows      first title row .. last title row (none when the last is 0)
//   scroll top ..   rows top row, top row + 1, ... down to the window's bottom
//
// and left to right: the row-number border (4 columns, or 0), the title columns, then the
// scrolling columns from the first column on, as many as fit before the right limit.
//
// The window records (WindowSet) are part of the worksheet state block, so an application
// carries its windows, titles and allowed areas; the display list, the header texts and the
// drawing state are the screen's own (ScreenLayout).
//
// Movement, cell entry and menus call: MovePointerTo / ScrollRows / ScrollColumns (the
// pointer and the origin), RemovePointer / DrawPointer, RedrawWindows, RedrawPointerRow,
// RedrawCell, PointerScreenPos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/address.h"
#include "sheet/worksheet_state.h"

namespace screen {

// One window (all 16-bit; screen positions 1-based).
struct WindowLayout {
    int16_t left;                  // screen columns of the window
    int16_t right;
    int16_t border_row;            // screen row of the column letters
    int16_t scroll_top;            // first screen row of the scrolling rows
    int16_t bottom;                // last screen row
    int16_t width;                 // columns, the row-number border included
    int16_t height;                // rows, the border row included
    int16_t default_width;         // width of a column whose own width is 0
    int16_t title_row_before;      // first title row - 1
    int16_t title_row_last;        // last title row; 0: none
    int16_t title_column_before;   // first title column - 1
    int16_t title_column_last;     // last title column; 0: none
    int16_t top_row;               // first scrolling worksheet row shown
    int16_t last_row;              // last worksheet row shown
    int16_t first_column;          // first scrolling column shown
    int16_t last_column;           // last column shown
    int16_t scroll_x;              // screen column where the scrolling columns begin
    int16_t min_row;               // the allowed area: rows beyond max_row are drawn blank
    int16_t max_row;
    int16_t min_column;
    int16_t max_column;
    int16_t drawn_first_column;    // first column and top row at the last redraw
    int16_t drawn_top_row;
    int16_t column_count;          // display-list entries of the window
    int16_t right_limit;           // left + width: one past the last screen column
    int16_t hidden_skipped;        // the last layout skipped a hidden column
    int16_t list_start;            // the window's first display-list entry
};
static_assert(sizeof(WindowLayout) == 54);

enum class Split : int16_t { kSideBySide = 1, kStacked = 2 };

// The windows as the worksheet state block keeps them, at offset 0x12A8.
struct WindowSet {
    int16_t count;          // 1 or 2
    Split split;
    int16_t synchronised;   // a side-by-side pair keeps the same rows, a stacked pair the same columns
    WindowLayout windows[2];
};
constexpr size_t kWindowSetOffset = 0x12A8;
static_assert(offsetof(sheet::WorksheetState, display_settings_a) == kWindowSetOffset);
static_assert(sizeof(WindowSet) <= sizeof(sheet::WorksheetState::display_settings_a));
static_assert(offsetof(WindowSet, windows) == 6);

WindowSet& Windows();
// Window 1 or 2 (anything else: window 1).
WindowLayout& Window(int w);
int CurrentWindow();
WindowLayout& CurrentLayout();

// A shown column: the display list holds window 1's entries first, then window 2's.
struct DisplayEntry {
    int16_t column;
    int16_t x;              // screen column
    int16_t width;          // columns shown (a column wider than the window is clipped)
    int16_t letters_x;      // where its letters stand in the border row
    int16_t letters;        // how many cells they take
};
constexpr int kDisplayEntries = 256;

struct ScreenLayout {
    int16_t first_window_row;     // border row of a window at the top of the worksheet area
    int16_t border_width;         // row-number border: 4, or 0
    int16_t margin;               // columns kept free at the right edge
    int16_t width;                // columns of the worksheet screen (all windows)
    bool force_full;              // the next redraw is a full one
    bool current_only;            // the next redraw needs only the current window
    uint32_t generation;          // layout changes; a window drawn at another one is drawn whole
    uint32_t drawn_generation[3];
    DisplayEntry list[kDisplayEntries];
    int16_t list_used;
    bool windows_off;             // WINDOWSOFF: no window drawing
    bool pointer_off;             // CELLPOINTEROFF: the pointer cells are saved but not coloured
    bool show_hidden;             // range entry: hidden columns are shown, marked "*"
    std::string headers[3];       // header texts of windows 1 and 2 (replace the letters)
    bool highlight;               // POINT and FIND with an anchor: this range is coloured
    sheet::CellRange highlight_range;
    // The pointer as drawn last.
    bool pointer_drawn;
    int16_t pointer_window;
    int16_t pointer_row;          // worksheet row
    int16_t pointer_screen_row;
    int16_t pointer_letters_x;
    int16_t pointer_letters;
};
extern ScreenLayout g_layout;

// One window over the whole sheet, nothing drawn, no headers.
void ResetWindows();

// The column widths: the column's own (state block), else the window's default width.
int ColumnWidth(int column, int window);
bool ColumnShown(int column);

// The allowed areas of both windows become the whole sheet (columns up to the last column,
// at most 256; rows up to the last row); origins and titles are put back inside them.
void SetWindowsToWholeSheet();

// Computes both windows' rectangles and the status row from the screen size and the
// settings, clears the screen (colour entry 0 when the worksheet screen covers
// the whole display, else 0x07), sets the mouse's vertical range, and redraws everything.
void LayoutScreen();
// The rectangles only (LayoutScreen without clearing and drawing).
void ComputeLayout();

// Redraws the current window, or both (synchronised windows, or when asked for); then the
// pointer. Nothing is drawn before the screen is set up, in EDIT mode with pull-down menus,
// while windows are off or the display is suspended.
void RedrawWindows(bool current_only = false);
// The force flag, then both windows.
void RedrawAllWindows();
// Redraws the pointer's row in every window that shows it (after a cell changed).
void RedrawPointerRow();
// Redraws one worksheet row (and the pointer when it was on it).
void RedrawRow(int row);

// The pointer: highlighted on its cell (and its border labels recoloured), or taken off.
void DrawPointer();
void RemovePointer();

// Where the pointer is on the screen (column, row); false when the current window does not
// show it.
bool PointerScreenPos(int& column, int& row);

// Moves the pointer of the current window to (column, row) and brings the screen up to date:
// only the pointer when the cell is shown and the origin is as drawn, else the window
// scrolled by exactly as many rows or columns as needed (a caller may move the origin first,
// as Page Down does).
void MovePointerTo(int column, int row);
// Moves the current window's origin by rows or columns (the pointer stays) and redraws.
void ScrollRows(int delta);
void ScrollColumns(int delta);

// Titles of the current window. False (with a beep, or message 254 for hidden columns in
// the title columns) when refused.
constexpr int kMessageHiddenInTitles = 254;
constexpr int kMessageAllColumnsHidden = 274;
bool SetHorizontalTitles();
bool SetVerticalTitles();
bool SetBothTitles();
void ClearTitles();

// Hides (or shows again) columns first..last, then redraws.
void HideColumns(int first, int last, bool hidden);

// The header text of window 1 or 2 (0: the current one), at most 80 characters; empty gives
// the letters back. Redraws.
void SetWindowHeader(int window, std::string_view text);

}  // namespace screen
