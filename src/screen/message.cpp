#include "screen/message.h"

#include <algorithm>

#include "core/key_reader.h"
#include "core/key_state.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "screen/video.h"
#include "screen/worksheet_screen.h"
#include "sheet/settings_block.h"

namespace screen {
namespace {

constexpr uint16_t kClearedCell = 0x0720;

void ClearScreen() {
    for (int r = 0; r < pc::g_video.rows; ++r)
        for (int c = 0; c < pc::g_video.columns; ++c) pc::ScreenCell(r, c) = kClearedCell;
}

int UsableWidth() {
    const int width = sheet::g_settings.usable_width;
    return width > 0 && width <= pc::g_video.columns ? width : pc::g_video.columns;
}

// Line 1, or the status line (drawn one row below the status row setting).
int MessageRow() {
    if (sheet::g_settings.messages_on_status_line == 0) return 0;
    const int row = sheet::g_settings.status_row;
    return row >= 0 && row < pc::g_video.rows ? row : pc::g_video.rows - 1;
}

void WriteLine(std::string_view text) {
    const int row = MessageRow();
    const uint16_t attribute = static_cast<uint16_t>(Colour(kColourError) << 8);
    const int width = UsableWidth();
    for (int c = 0; c < width; ++c) {
        const uint8_t ch = c < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[c]) : ' ';
        pc::ScreenCell(row, c) = static_cast<uint16_t>(attribute | ch);
    }
}

}  // namespace

void WriteMessageLine(std::string_view text) {
    if (!g_display.set_up) ClearScreen();
    if (!g_display.suspended) WriteLine(text);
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
