// Emulated text-mode video: screen memory of 80 columns and 25, 43 or 50 rows of 16-bit
// cells (low byte the code page 437 character, high byte the attribute), the cursor, and
// the BIOS video services and data-area values the program uses.
//
// The adapter class (g_config.adapter) decides what the BIOS and the ports answer, so that
// the program's adapter rules can be exercised for every class:
//   class      display-combination  EGA info  state info  scan lines      ROM fonts      start
//   MDA        no                   no        no          -               -              mode 7, 350 lines
//   Hercules   no                   no        no          -               -              mode 7, 350 lines
//   CGA        no                   no        no          -               -              mode 3, 200 lines
//   EGA        no                   yes       no          200, 350        8x8, 8x14      mode 3, 350 lines
//   MCGA       yes (0Ch)            no        yes         400             8x8, 8x16      mode 3, 400 lines
//   VGA        yes (08h)            yes       yes         200, 350, 400   all three      mode 3, 400 lines
// Rows are scan lines / character height (at most 50). The BIOS data area keeps the rows
// and the character height only on EGA and later adapters; on the others they read 0.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pc {

constexpr int kScreenColumns = 80;
constexpr int kMaxScreenRows = 50;

struct VideoMemory {
    uint16_t cells[kMaxScreenRows * kScreenColumns];
    int rows = 25;               // text rows in the current mode
    int columns = kScreenColumns;
    uint8_t mode = 3;            // BIOS video mode: 3 colour text, 7 monochrome text
    int cursor_row = 0;          // 0-based; may lie off the screen (a way to hide it)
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

constexpr uint16_t kBlankCell = 0x0720;  // a space in light grey on black
constexpr uint8_t kCursorHidden = 0x20;  // bit of the cursor start line that hides it

// Resets the adapter from g_config (adapter class, rows at start-up): the start-up mode,
// a blank screen, the cursor at the top left in its normal shape. Forgets a kept screen.
void ResetVideo();

// The screen dump shows the last screen the user saw: the program keeps it here before it
// gives the display back (a mode set clears the screen). ScreenForDump is the kept screen,
// or the current one when none was kept.
void KeepScreenForDump();
const VideoMemory& ScreenForDump();
// The text rows an adapter class starts with when `wanted` rows are asked for: 43 or 50
// where it has the scan lines and the 8x8 font for them, otherwise those of its start-up
// mode (25).
int StartRows(AdapterClass adapter, int wanted);

// ---- INT 10h services -----------------------------------------------------------------

// AH=00h: sets a text mode (2 or 3 on colour adapters, 7 on monochrome ones; others are
// ignored). The screen is cleared unless bit 7 of the mode is set. The mode uses the scan
// lines selected last (AH=12h BL=30h) with the adapter's font for them: 25 rows.
void BiosSetVideoMode(uint8_t mode);
// AH=0Fh: the current mode (columns in g_video.columns).
uint8_t BiosGetVideoMode();
// AH=01h: cursor shape, start line (bit 0x20 hides the cursor) and end line.
void BiosSetCursorShape(uint8_t start, uint8_t end);
// AH=02h: cursor position on page 0 (0-based); stored as given.
void BiosSetCursorPosition(int row, int column);
// AH=06h / 07h: scrolls the window (inclusive, 0-based corners) up or down by `lines`,
// filling the vacated lines with blanks in `attribute`; 0 lines (or more than the window
// holds) clears the window. Corners beyond the screen are cut to it.
void BiosScrollUp(int lines, uint8_t attribute, int top, int left, int bottom, int right);
void BiosScrollDown(int lines, uint8_t attribute, int top, int left, int bottom, int right);
// AH=0Eh: teletype output at the cursor: BEL sounds the BIOS beep, BS, CR and LF move the
// cursor, the last line scrolls up.
void BiosTeletype(uint8_t ch);
constexpr int kBiosBeepFrequency = 896;   // the BIOS bell
constexpr int kBiosBeepMilliseconds = 250;

// AX=1A00h: read display combination. AL is 0x1A when the BIOS has the call; `active` is
// the display combination code (08h VGA colour, 0Ch MCGA colour).
struct DisplayCombination {
    uint8_t al = 0;
    uint8_t active = 0;
    uint8_t alternate = 0;
};
DisplayCombination BiosDisplayCombination();

// AH=12h BL=10h: EGA information. BL stays 0x10 when no EGA BIOS answers; otherwise BH is
// 0 (colour display), BL the memory size code, CL the switch setting, CH feature bits.
struct EgaInformation {
    uint8_t bh = 0;
    uint8_t bl = 0x10;
    uint8_t ch = 0;
    uint8_t cl = 0;
};
EgaInformation BiosEgaInformation();

// AX=1B00h: functionality and state information. AL is 0x1B when the BIOS has the call.
struct VgaStateInformation {
    uint8_t al = 0;
    uint8_t mode = 0;
    uint16_t columns = 0;
    uint8_t rows = 0;            // rows on the screen (not minus one)
    uint16_t char_height = 0;
    uint8_t active_display = 0;  // display combination code
};
VgaStateInformation BiosVgaState();

// AH=12h BL=30h: selects the scan lines of the next mode set: AL 0 = 200, 1 = 350,
// 2 = 400. Returns AL as the BIOS leaves it: 0x12 when the adapter can, else unchanged.
uint8_t BiosSelectScanLines(uint8_t al);

// AH=11h: loads a ROM font and programs the rows: AL 11h (or 01h) 8x14, 12h (02h) 8x8,
// 14h (04h) 8x16. Ignored when the adapter has no such font.
void BiosLoadRomFont(uint8_t al);

// ---- BIOS data area ---------------------------------------------------------------------

uint8_t BiosDataRows();         // 0040:0084: rows - 1 (EGA and later, else 0)
uint16_t BiosDataColumns();     // 0040:004A
uint16_t BiosDataCharHeight();  // 0040:0085: character height (EGA and later, else 0)
uint16_t BiosDataCrtcPort();    // 0040:0063: 0x3D4 (colour) or 0x3B4 (monochrome)

// ---- Ports -----------------------------------------------------------------------------

// The CRT controller (index 0x3B4/0x3D4, data 0x3B5/0x3D5, present on the adapter's side
// only), the colour status port 0x3DA (bit 0 horizontal retrace, bit 3 vertical retrace,
// changing with every read) and the monochrome status port 0x3BA (bit 7 follows vertical
// sync on a Hercules card only). A port no adapter answers reads 0xFF.
uint8_t VideoPortIn(uint16_t port);
void VideoPortOut(uint16_t port, uint8_t value);

// The adapter identification service: BIOS display combination, else EGA information,
// else the CRT controller probe and the Hercules status-bit probe. Mono when nothing else.
AdapterClass IdentifyAdapter();

// ---- Retrace accounting -----------------------------------------------------------------
//
// Code that writes screen cells while it waits for retrace reports each cell here, so tests
// can tell whether it wrote outside retrace: one cell fits in each horizontal retrace seen
// on port 0x3DA, any number in a vertical retrace.
void VideoNoteCellWrite(int cells = 1);
struct RetraceCounts {
    uint64_t cells = 0;            // cells reported
    uint64_t outside_retrace = 0;  // of those, written while no retrace was seen
    uint64_t status_reads = 0;     // reads of port 0x3DA
};
RetraceCounts VideoRetraceCounts();

}  // namespace pc
