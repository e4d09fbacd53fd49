// The screen as start-up and the command loop call it: the windows' bounds, the whole screen,
// the status line, the control panel, the pointer and the delayed refresh. The drawing itself
// lives in window.h (worksheet windows) and status_line.h (panel, status line, mode word).
#pragma once

namespace screen {

// Movement bounds of both windows: the whole sheet (columns 1 to the column count, rows 1
// to the row count); both windows laid out again (window.cpp).
void SetWindowsToWholeSheet();

// Marks the screen as set up, lays it out (text rows, windows, status row), clears it and
// draws the windows, the control panel and the status line.
void DrawWholeScreen();

// Redraws the status line (indicators or status text, mode word).
void RedrawStatusLine();

// Refreshes the control panel: the current cell's line, the application lines, the mode
// word when it lives on line 1.
void RefreshControlPanel();

// Brings the pointer display up to date when the pointer moved since the last redraw: the
// window scrolls when the pointer left it, else only the pointer is drawn again.
void UpdatePointerDisplay();

// Performs a delayed screen refresh and clears its flag.
void PerformDelayedRefresh();

}  // namespace screen
