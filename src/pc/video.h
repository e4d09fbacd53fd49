// Emulated text-mode video: screen memory of 80 columns and 25, 43 or 50 rows of 16-bit
// cells (low byte the code page 437 character, high byte the attribute), the cursor, and
// the BIOS video services and data-area values the program uses.
#pragma once

#include <cstdint>

namespace pc {

constexpr int kScreenColumns = 80;
constexpr int kMaxScreenRows = 50;

struct VideoMemory {
    uint16_t cells[kMaxScreenRows * kScreenColumns];
    int rows = 25;               // text rows in the current mode
    int columns = kScreenColumns;
    uint8_t mode = 3;            // BIOS video mode: 3 colour text, 7 monochrome text
    int cursor_row = 0;          // 0-based
    int cursor_column = 0;
    uint8_t cursor_start = 6;    // scan lines of the cursor shape; bit 0x20 of start hides it
    uint8_t cursor_end = 7;
    uint8_t char_height = 16;    // scan lines per character (BIOS points)
};

// The machine's one screen. Front ends render it; the program writes it.
extern VideoMemory g_video;

// Cell at a 0-based row and column.
inline uint16_t& ScreenCell(int row, int column) {
    return g_video.cells[row * kScreenColumns + column];
}

}  // namespace pc
