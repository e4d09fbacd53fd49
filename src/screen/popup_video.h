// The pop-up family of screen primitives, for dialogs, boxes and the line editor: the same
// screen memory as the worksheet family, but every position is 0-based (column 0, row 0 is
// the top-left cell) and every argument is given directly. The family keeps its own copy of
// the video geometry, taken from the BIOS by InitPopupVideo.
//
// Retrace rule: with the snow flag (a colour adapter older than the EGA) each cell waits for
// a horizontal retrace, whatever the direct-write flag says; the attribute-rectangle fill
// (pop-up shadows) also takes a vertical retrace as a moment to write. The software mouse
// cursor is hidden while the family writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/key_codes.h"

namespace screen {

struct PopupVideo {
    bool monochrome_memory;  // BIOS mode 7: screen memory at 0xB000
    int rows;                // BIOS rows on screen + 1, or 25 when the BIOS keeps none
    int columns;             // BIOS columns, or 80
    int char_height;         // BIOS points, or 8
    bool colour;             // the mode is not 7
    bool black_white;        // mode 0, 2 or 7
    bool snow;               // colour and older than the EGA: wait for retrace
};
extern PopupVideo g_popup_video;

void InitPopupVideo();

// The text cut to `length` (at most 80) and padded with `fill` to it, every cell in the
// attribute; a text character 0x01 leaves its screen cell as it is.
void PopupWrite(int column, int row, uint8_t attribute, char fill, std::string_view text, int length);

// A single-line frame: top-left corner at (column, row), `width` columns and `height` rows.
void PopupFrame(int column, int row, int width, uint8_t attribute, int height);

// The attributes of a rectangle (inclusive corners); characters stay.
void PopupFillAttributes(int left, int top, int right, int bottom, uint8_t attribute);

// BIOS scroll of a rectangle by n lines (0: clear it) with a fill attribute; the whole screen.
void PopupScroll(int left, int top, int right, int bottom, int lines, uint8_t attribute);
void PopupClearScreen(uint8_t attribute);

// The cursor, clamped to the screen; the line editor's shapes (insert: lines 5-7 on colour
// displays, 9-12 on monochrome; overwrite: 6-7 and 10-12).
void PopupSetCursor(int column, int row);
void PopupEditCursor(bool insert);

// The BIOS keyboard, straight: ReadKey waits and returns the character, or 400 + the scan
// code for a key without one; PollKey returns 800 when a mouse event is queued, 0 when no
// key waits, else reads the key; WaitKey polls until something arrives (0 when no input
// will ever come), then waits for every mouse button to be up and empties the mouse queue;
// FlushKeys drops every waiting key.
core::KeyCode PopupReadKey();
core::KeyCode PopupPollKey();
core::KeyCode PopupWaitKey();
void PopupFlushKeys();

}  // namespace screen
