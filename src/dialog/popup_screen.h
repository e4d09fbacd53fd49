// The screen as the pop-up windows, menus and dialogs draw on it: 0-based cells, text in one
// attribute, attribute rectangles, the single frame, clearing. Every drawing runs inside a
// PopupScreenWrite, which keeps the mouse cursor off the screen while it writes.
#pragma once

#include <cstdint>
#include <string_view>

namespace dialog {

struct PopupScreen {
    int rows;
    int columns;
};
PopupScreen CurrentPopupScreen();

class PopupScreenWrite {
  public:
    PopupScreenWrite();
    ~PopupScreenWrite();
    PopupScreenWrite(const PopupScreenWrite&) = delete;
    PopupScreenWrite& operator=(const PopupScreenWrite&) = delete;
};

// n cells of a row between the screen and a buffer, cut at the screen's edges.
void CopyRowFromScreen(int column, int row, uint16_t* cells, int n);
void CopyRowToScreen(int column, int row, const uint16_t* cells, int n);
// Text from (column, row) in the attribute, cut at the screen's right edge; an attribute of
// 0xFF keeps the colours on the screen.
void WriteScreenText(int column, int row, uint8_t attribute, std::string_view text);
// `count` copies of a character.
void FillScreenText(int column, int row, uint8_t attribute, char ch, int count);
// The attributes of a rectangle (inclusive corners, cut to the screen); characters stay.
void FillScreenAttributes(int left, int top, int right, int bottom, uint8_t attribute);
// A rectangle cleared to blanks in the attribute; BlankScreenCharacters keeps the colours.
void ClearScreenRect(int left, int top, int right, int bottom, uint8_t attribute);
void BlankScreenCharacters(int left, int top, int right, int bottom);
// A single-line frame on the border of the box.
void DrawScreenFrame(int left, int top, int columns, int rows, uint8_t attribute);
// A separator across a box: 0xC3, 0xC4 ..., 0xB4 from `left` over `columns` cells.
void DrawScreenSeparator(int left, int row, int columns, uint8_t attribute);

// The hardware cursor: placed, shaped for the line editor's insert (lines 5-7, 9-12 on
// monochrome) or overwrite state (6-7, 10-12), hidden; CursorState and RestoreCursor keep
// and give back what a modal piece found.
void PlaceScreenCursor(int column, int row);
void EditCursorShape(bool insert);
void HideScreenCursor();
struct CursorState {
    int row;
    int column;
    uint8_t start;
    uint8_t end;
};
CursorState SaveCursor();
void RestoreCursor(const CursorState& state);

// The colour of shadows (colour entry 22).
uint8_t ShadowAttribute();

// The bytes of the screen-save heap.
uint8_t* SaveHeapBytes();

}  // namespace dialog
