// The video layer's adapter side: which display adapter the machine has, how many text rows
// it shows, the colour table in force, the hardware cursor, the bell, and giving the display
// back at the end.
//
// The display configuration lives in words of the settings block (vga, ega, direct-write,
// mono, hercules, colour monitor, last row, screen columns, usable width, status row): the
// application carries them, but the five machine flags are always the ones detected here
// (g_detected), put back after every load.
//
//   start-up        IdentifyDisplay     class, flags, start-up mode, default rows
//   settings load   AdjustDisplay       flags back, colour table, rows clamped and set, cursor off
//   shutdown        RestoreVideo        start-up mode and rows (the screen kept for the dump)
#pragma once

#include <array>
#include <cstdint>

#include "pc/machine.h"
#include "screen/colours.h"
#include "sheet/settings_block.h"

namespace screen {

struct DisplayState {
    bool set_up;           // the worksheet screen has been drawn once
    bool suspended;        // the display is suspended: nothing is written
    bool refresh_pending;  // a delayed screen refresh waits
    bool pointer_moved;    // the cell pointer moved since the last redraw
};
extern DisplayState g_display;

// What identification found; kept for the whole run.
struct DetectedDisplay {
    bool identified;
    pc::AdapterClass adapter;
    int16_t vga;           // 1: VGA or MCGA (50 rows allowed)
    int16_t ega;           // -1: EGA with a colour display, 1: EGA in BIOS mode 2
    int16_t direct_write;  // 1: write at once, -1: wait for horizontal retrace
    int16_t mono;          // screen memory at 0xB000
    int16_t hercules;
    uint8_t start_mode;    // the BIOS mode found at start-up, restored at the end
    int16_t default_rows;  // rows in use at start-up (VGA), else 25
};
extern DetectedDisplay g_detected;

// The colour table in force: 34 PC text attributes, one per screen element (colours.h).
extern std::array<uint8_t, sheet::kColourEntries> g_colours;

// Not set up, not suspended, the default colour table, nothing identified.
void ResetDisplay();

// The attribute of colour entry n (0 for entries outside the table).
uint8_t Colour(int entry);

// After the settings block is loaded: the monochrome table when the display is mono, the
// colour table on a colour monitor, else the black-and-white table.
void ChooseColourTable();

// A tone on the PC speaker (0 Hz only pauses). The front end decides how long it takes.
void Tone(int frequency, int milliseconds);
// The bell: 1,400 Hz for 85 ms, unless the bell-off setting is on.
constexpr int kBellFrequency = 1400;
constexpr int kBellMilliseconds = 85;
void Bell();

// Start-up: identifies the adapter (class 2 CGA, 3 EGA, 4 MCGA, 5 VGA, 16 Hercules, else
// monochrome), sets the machine flags in g_detected and in the settings block, reads the
// default rows (VGA) and the BIOS mode.
void IdentifyDisplay();

// After the settings block is loaded: the detected flags back into it, the colour table
// chosen, the last row clamped (42 without VGA, 24 without EGA or VGA) and the rows set
// (25 rows when that fails), the pop-up family's geometry taken, the cursor hidden.
void AdjustDisplay();

// Sets n text rows (0: the default rows) where the adapter allows: 43 on EGA and VGA, 50
// on VGA, 25 everywhere. Returns the rows set; 0 when the request cannot be met (the mode
// is then untouched). Adapters older than the EGA answer 25 without a BIOS call.
int SetTextRows(int n);

// The screen as the program uses it: text rows on the screen; the last row, text rows - 1
// (the settings block's, cut to the screen: with 1-based rows the status line comes below
// it, on row LastRow() + 1); the usable width.
int ScreenRows();
int LastRow();
int UsableWidth();

// The hardware cursor: shown in the normal shape (lines 6-7), or hidden.
void ShowCursor();
void HideCursor();

// Shutdown (and before another program gets the display): keeps the screen for the dump,
// then the start-up mode (mode 7 on monochrome and Hercules adapters) with the default
// rows. Nothing happens when the adapter was never identified.
void RestoreVideo();
// Full re-initialisation after the screen was used for something else: the mode again with
// the current last row + 1, the cursor hidden.
void ReinitialiseVideo();

// DOS date and time, taken when asked for: application texts and the date functions read it.
struct DateTimeSnapshot {
    int16_t year, month, day, hour, minute, second;
};
DateTimeSnapshot TakeDateTime();

// Puts the screen's shutdown steps into their slots (core/program_end.h): the cursor, the
// mouse and the video mode.
void RegisterShutdownSteps();

}  // namespace screen
