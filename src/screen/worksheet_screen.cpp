/*
 * Thin entry points that update the display flags where needed and leave the drawing to the window
 * and status-line code.
 */
#include "screen/worksheet_screen.h"

#include "screen/status_line.h"
#include "screen/video.h"
#include "screen/window.h"
#include "sheet/worksheet_state.h"

namespace screen {

void DrawWholeScreen() {
    // Set before the layout, because window drawing is skipped until then.
    g_display.set_up = true;
    g_display.refresh_pending = false;
    LayoutScreen();
}

void RedrawStatusLine() { DrawStatusLine(); }

void RefreshControlPanel() {
    UpdateCellLine();
    DrawPanel();
}

void UpdatePointerDisplay() {
    g_display.pointer_moved = false;
    MovePointerTo(sheet::g_state.pointer_column, sheet::g_state.pointer_row);
}

void PerformDelayedRefresh() { DrawWholeScreen(); }

}  // namespace screen
