/*
 * Puts a line of text on the message row and holds the program until the user acknowledges it.
 * ShowMessage runs the two steps in order: writing covers whatever stood on the row, and the wait
 * ends by redrawing that part of a set-up screen. Text and keys are handled apart, so either step
 * also works alone.
 */
#include "screen/message.h"

#include <algorithm>
#include <string>

#include "core/key_reader.h"
#include "core/key_state.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "screen/drawing.h"
#include "screen/mouse_events.h"
#include "screen/video.h"
#include "screen/worksheet_screen.h"
#include "sheet/settings_block.h"

namespace screen {
namespace {

// A screen that was never set up is cleared to plain blanks.
void ClearToPlain() {
    MouseCursorHidden hidden;
    pc::BiosScrollUp(0, kPlainAttribute, 0, 0, ScreenRows() - 1, pc::kScreenColumns - 1);
}

// Line 1, or the status line (one row below the status row setting), 1-based.
int MessageRow() {
    // A status_row of 24 gives row 25; on a 25-row screen a setting of 25 would give 26, so the
    // last row is used.
    if (sheet::g_settings.messages_on_status_line == 0) return 1;
    const int row = sheet::g_settings.status_row + 1;
    return row >= 1 && row <= ScreenRows() ? row : ScreenRows();
}

void WriteLine(std::string_view text) {
    const int width = UsableWidth();
    std::string line(text.substr(0, static_cast<size_t>(width)));
    // The blanks overwrite what stood to the right of a short text.
    line.resize(static_cast<size_t>(width), ' ');
    PutText(1, MessageRow(), Colour(kColourError), line);
}

}  // namespace

void WriteMessageLine(std::string_view text) {
    if (!g_display.set_up) ClearToPlain();
    if (!g_display.suspended) WriteLine(text);
    // Noted even while the display is suspended, and with the uncut text.
    pc::NoteMessage(text);
}

void AwaitAcknowledgement() {
    core::FlushTypeAhead();
    for (bool waiting = true; waiting;) {
        Bell();
        for (;;) {
            if (!core::ReadKeyUnlessInputEnded()) {
                waiting = false;
                break;
            }
            const core::KeyCode k = core::g_key_event.key;
            if (k == core::key::kEnter || k == core::key::kEsc || core::g_keys.break_flag != 0) {
                waiting = false;
                break;
            }
            // kNone stays in the inner loop, so an event without a key does not beep.
            if (k != core::key::kNone) break;  // any other key: beep again
        }
    }
    if (g_display.set_up) {
        if (sheet::g_settings.messages_on_status_line != 0)
            RedrawStatusLine();
        else
            RefreshControlPanel();
    }
}

void ShowMessage(std::string_view text) {
    WriteMessageLine(text);
    AwaitAcknowledgement();
}

int MessageLineWidth() { return UsableWidth(); }

}  // namespace screen
