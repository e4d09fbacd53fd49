// The worksheet family of screen primitives: text, attribute runs and rectangles, frames,
// drop shadows, saved rectangles and the pointer's save slot, BIOS scrolling, the cursor.
//
// Positions are 1-based (row 1, column 1 is the top-left cell); the cell at (row, column)
// is word (row - 1) * 80 + (column - 1) of screen memory, character in the low byte,
// attribute in the high byte. Writes go straight into screen memory, never through the BIOS
// character services; only scrolling, the cursor and mode changes use the BIOS.
//
// Retrace rule: on a colour adapter whose direct-write flag is not 1 (a CGA after Ctrl+F10)
// every cell waits for a horizontal retrace on port 0x3DA before it is written; monochrome
// adapters and direct-write 1 write at once. Each primitive hides the software mouse cursor
// while it writes, so the cursor never leaves a stale colour behind.
//
// The primitives of the family proper take their arguments from g_drawing (output position
// and attribute, run, rectangle, shadow flag) and their text from the top of the string
// stack; the Put... helpers take them directly, for the drawing code of this floor.
#pragma once

#include <cstdint>
#include <string_view>

namespace screen {

struct DrawingState {
    int16_t column;     // output position: where the next text starts
    int16_t row;
    uint8_t attribute;  // current attribute
    int16_t run_column; // attribute run: origin and length in cells
    int16_t run_row;
    int16_t run_length;
    int16_t left;       // rectangle, inclusive
    int16_t top;
    int16_t right;
    int16_t bottom;
    int16_t width;      // right - left + 1
    bool shadow;        // saved rectangles take in the drop shadow
    bool save_failed;   // a saved rectangle would have passed byte 8000 of the text buffer
};
extern DrawingState g_drawing;

// Everything zero, no saved run.
void ResetDrawing();

// Sets the rectangle (and its width).
void SetRectangle(int left, int top, int right, int bottom);

// --- The family proper --------------------------------------------------------------------

// Pops the top string of the string stack and writes it at the output position with the
// current attribute; the position does not advance. Nothing happens when the top is no
// string. Text past the end of the screen is dropped.
void WriteText();

// The run's attributes become the current attribute (characters stay); nothing is written
// while the display is suspended. The rectangle variant does every row of the rectangle;
// the pointer variant uses colour entry 2.
void FillAttr();
void FillAttrRect();
void FillPointerAttr();

// A frame on the border of the rectangle in the current attribute.
enum class FrameKind : uint8_t { kSingle, kDouble };
void DrawFrame(FrameKind kind);

// Darkens with colour entry 22 the two columns right of the rectangle (its top row + 1 to
// its bottom row) and the row below it (its left column + 2 to its right column + 2).
void DrawShadow();

// The save stack: SaveRect pushes the rectangle (widened by the shadow's two columns and one
// row when the shadow flag is set) as one string level: a width byte, then each row as its
// screen offset (word index * 2, 16-bit) and its cells, then 0xFFFF. A row that would pass
// byte 8000 of the text buffer sets save_failed and ends the save: the rows before it are
// kept. False when nothing could be pushed at all. RestoreRect writes the top entry back
// and pops it; false when the top is no saved rectangle.
constexpr int kSaveLimit = 8000;
bool SaveRect();
bool RestoreRect();

// A pop-up box on the rectangle (1-based, inclusive): SaveBoxWithShadow sets the rectangle
// and saves it with its shadow (SaveRect's result); DrawBoxWithShadow draws its single
// frame in the attribute and its drop shadow.
bool SaveBoxWithShadow(int left, int top, int right, int bottom);
void DrawBoxWithShadow(uint8_t attribute);

// The single save slot for one run of at most 80 cells (the cell pointer): SaveRun keeps the
// run's cells unless the slot is busy; RestoreRun writes them back and frees the slot;
// FreeRun frees it without writing.
void SaveRun();
void RestoreRun();
void FreeRun();
bool RunSaved();

// n cells between a buffer and screen memory at a word index (cut at the screen's end).
void CopyToScreen(int index, const uint16_t* cells, int n);
void CopyFromScreen(int index, uint16_t* cells, int n);

// BIOS scroll of the rectangle by n lines; the vacated lines take attribute 0x07.
void ScrollUp(int n);
void ScrollDown(int n);

// The BIOS cursor on page 0 at the output position.
void SetCursorPosition();

// BIOS scroll of the whole screen, filled with colour entry 0.
void ClearScreen();

// --- Direct helpers -----------------------------------------------------------------------

// Writes the text from (column, row) in the attribute, cut at the screen's end.
void PutText(int column, int row, uint8_t attribute, std::string_view text);
// `count` copies of a character in the attribute.
void PutFill(int column, int row, uint8_t attribute, char ch, int count);
// Sets the attribute of `count` cells, characters unchanged.
void PutAttribute(int column, int row, uint8_t attribute, int count);
// A screen cell, as the program sees it (0 outside the screen).
uint16_t CellAt(int column, int row);

// Waits until the colour status port 0x3DA shows one of the bits (after a read that showed
// none of them); a port that never changes does not hang the program.
constexpr uint8_t kHorizontalRetrace = 0x01;
constexpr uint8_t kVerticalRetrace = 0x08;
void WaitForRetrace(uint8_t bits);

}  // namespace screen
