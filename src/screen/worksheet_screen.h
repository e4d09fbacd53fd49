// The worksheet windows, the control panel and the status line, as start-up and the command
// loop call them. They are drawn by the worksheet window and status line modules, which
// are not built yet: until then these calls draw nothing. DrawWholeScreen marks the screen
// as set up, which the message display relies on.
#pragma once

namespace screen {

// Movement bounds of both windows: the whole sheet (columns 1 to the column count, rows 1
// to the row count); both windows laid out again. Not built.
void SetWindowsToWholeSheet();

// Draws the windows, the control panel and the status line.
void DrawWholeScreen();

// Redraws the status line (mode, indicators, "OVR", "END", "CAP", "NUM", "SCR"). Not built.
void RedrawStatusLine();

// Refreshes the control panel (the current cell's address and contents). Not built.
void RefreshControlPanel();

// Brings the pointer display up to date when the pointer moved since the last redraw.
// Not built.
void UpdatePointerDisplay();

// Performs a delayed screen refresh and clears its flag.
void PerformDelayedRefresh();

}  // namespace screen
