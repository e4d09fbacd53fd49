#include "screen/worksheet_screen.h"

#include "screen/video.h"

namespace screen {

void SetWindowsToWholeSheet() {
    // Sets both windows' allowed areas and lays them out.
}

void DrawWholeScreen() {
    // The windows, the panel and the status line are drawn here once they exist.
    g_display.set_up = true;
    g_display.refresh_pending = false;
}

void RedrawStatusLine() {
    // Draws the mode word and the indicators.
}

void RefreshControlPanel() {
    // Shows the current cell's address and contents.
}

void UpdatePointerDisplay() {
    // Moves the highlighted pointer to the current cell.
    g_display.pointer_moved = false;
}

void PerformDelayedRefresh() { DrawWholeScreen(); }

}  // namespace screen
