/*
 * Draws text, frames and attribute fills for pop-ups cell by cell, and reads the BIOS keyboard
 * together with the mouse queue. InitPopupVideo must run first: until then the geometry is all
 * zero and Store drops every cell. Drawing goes through Store, which clips and waits for retrace,
 * while scrolling and the cursor go to the BIOS. PopupWaitKey is built on PopupPollKey, which in
 * turn uses PopupReadKey.
 */
#include "screen/popup_video.h"

#include <algorithm>

#include "core/key_state.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/video.h"
#include "screen/drawing.h"
#include "screen/mouse_events.h"
#include "screen/video.h"

namespace screen {

PopupVideo g_popup_video;

namespace {

constexpr uint8_t kKeepCell = 0x01;  // a text character that leaves the screen cell alone
constexpr core::KeyCode kMouseKey = 800;
constexpr int kMaxWrite = 80;

bool OnScreen(int column, int row) {
    // A cell must lie inside both the BIOS geometry taken at start and the current screen.
    return column >= 0 && column < g_popup_video.columns && row >= 0 && row < g_popup_video.rows &&
           column < pc::kScreenColumns && row < pc::g_video.rows;
}

// Clips each cell by itself, so text running past the right edge is cut and does not wrap into the
// next row.
void Store(int column, int row, uint16_t word, uint8_t retrace_bits = kHorizontalRetrace) {
    if (!OnScreen(column, row)) return;
    if (g_popup_video.snow) {
        WaitForRetrace(retrace_bits);
        pc::VideoNoteCellWrite(1);
    }
    pc::ScreenCell(row, column) = word;
}

}  // namespace

void InitPopupVideo() {
    PopupVideo v{};
    const uint8_t mode = pc::BiosGetVideoMode();
    v.monochrome_memory = mode == 7;
    const int rows = pc::BiosDataRows();
    // The BIOS keeps the number of the last row: 24 stands for 25 rows.
    v.rows = rows != 0 ? rows + 1 : 25;
    const int columns = pc::BiosDataColumns();
    v.columns = columns != 0 ? columns : pc::kScreenColumns;
    const int height = pc::BiosDataCharHeight();
    v.char_height = height != 0 ? height : 8;
    v.colour = mode != 7;
    v.black_white = mode == 0 || mode == 2 || mode == 7;
    // Reads g_detected, so the adapter must have been identified before this runs.
    v.snow = v.colour && g_detected.identified && g_detected.vga == 0 && g_detected.ega == 0;
    g_popup_video = v;
}

void PopupWrite(int column, int row, uint8_t attribute, char fill, std::string_view text, int length) {
    length = std::clamp(length, 0, kMaxWrite);
    MouseCursorHidden hidden;
    const uint16_t a = static_cast<uint16_t>(attribute << 8);
    for (int i = 0; i < length; ++i) {
        // The unsigned cast keeps characters from 0x80 up from spilling sign bits into the
        // attribute byte. The fill passes the same kKeepCell test as the text. "AB" with length 5
        // and a blank fill writes A, B and three blanks.
        const auto ch = static_cast<uint8_t>(i < static_cast<int>(text.size()) ? text[i] : fill);
        if (ch == kKeepCell) continue;
        Store(column + i, row, static_cast<uint16_t>(a | ch));
    }
}

void PopupFrame(int column, int row, int width, uint8_t attribute, int height) {
    // The size includes the border: column 10 with width 5 ends at column 14. Below 2 the corners
    // would fall on each other. The interior is left untouched.
    if (width < 2 || height < 2) return;
    MouseCursorHidden hidden;
    const uint16_t a = static_cast<uint16_t>(attribute << 8);
    const int right = column + width - 1;
    const int bottom = row + height - 1;
    Store(column, row, a | 0xDA);
    Store(right, row, a | 0xBF);
    Store(column, bottom, a | 0xC0);
    Store(right, bottom, a | 0xD9);
    for (int c = column + 1; c < right; ++c) {
        Store(c, row, a | 0xC4);
        Store(c, bottom, a | 0xC4);
    }
    for (int r = row + 1; r < bottom; ++r) {
        Store(column, r, a | 0xB3);
        Store(right, r, a | 0xB3);
    }
}

void PopupFillAttributes(int left, int top, int right, int bottom, uint8_t attribute) {
    // A cell still marked here would later get its saved attribute back, over the new one.
    MouseCursorHidden hidden;
    // OnScreen is tested here as well as in Store because the cell is read before Store is called.
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (OnScreen(c, r))
                Store(c, r, static_cast<uint16_t>((pc::ScreenCell(r, c) & 0x00FF) | attribute << 8),
                      kHorizontalRetrace | kVerticalRetrace);
}

void PopupScroll(int left, int top, int right, int bottom, int lines, uint8_t attribute) {
    MouseCursorHidden hidden;
    pc::BiosScrollUp(lines, attribute, top, left, bottom, right);
}

void PopupClearScreen(uint8_t attribute) {
    PopupScroll(0, 0, g_popup_video.columns - 1, g_popup_video.rows - 1, 0, attribute);
}

void PopupSetCursor(int column, int row) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    pc::BiosSetCursorPosition(std::clamp(row, 0, std::max(g_popup_video.rows - 1, 0)),
                              std::clamp(column, 0, std::max(g_popup_video.columns - 1, 0)));
}

void PopupEditCursor(bool insert) {
    if (g_popup_video.colour)
        pc::BiosSetCursorShape(insert ? 5 : 6, 7);
    else
        pc::BiosSetCursorShape(insert ? 9 : 10, 12);
}

core::KeyCode PopupReadKey() {
    const pc::BiosKey k = pc::BiosReadKey(core::g_keys.service);
    // F1, with scan code 59 and no character, gives 459.
    return k.ascii != 0 ? k.ascii : static_cast<core::KeyCode>(400 + k.scan);
}

core::KeyCode PopupPollKey() {
    // The event stays queued, so each poll returns 800 until TakeMouseEvent has emptied the ring.
    if (MouseEventWaiting()) return kMouseKey;
    if (!pc::BiosKeyReady(core::g_keys.service)) return 0;
    return PopupReadKey();
}

core::KeyCode PopupWaitKey() {
    core::KeyCode k = 0;
    // Sleeps until input arrives between polls; a failed wait means none will come.
    while ((k = PopupPollKey()) == 0)
        if (!pc::WaitForInput(-1)) return 0;
    // Every button up, then the mouse queue emptied.
    while (g_mouse_events.present && pc::MouseGetState().buttons != 0)
        if (!pc::WaitForInput(-1)) break;
    // The last event taken remains in g_mouse_events.current, where a caller given 800 can find
    // its position.
    while (TakeMouseEvent()) {
    }
    return k;
}

void PopupFlushKeys() {
    while (pc::BiosKeyReady(core::g_keys.service)) (void)pc::BiosReadKey(core::g_keys.service);
}

}  // namespace screen
