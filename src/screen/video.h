// The video layer as far as start-up, the key pipeline and the message display need it:
// the display state flags, the current colour table, the bell and the adapter steps of
// start-up and shutdown. Adapter identification, the display adjustment after the settings
// are loaded, the cursor and the restoring of the video mode come with the video layer;
// until then those calls do nothing.
#pragma once

#include <array>
#include <cstdint>

#include "sheet/settings_block.h"

namespace screen {

struct DisplayState {
    bool set_up;           // the worksheet screen has been drawn once
    bool suspended;        // the display is suspended: nothing is written
    bool refresh_pending;  // a delayed screen refresh waits
    bool pointer_moved;    // the cell pointer moved since the last redraw
};
extern DisplayState g_display;

// The colour table in force: 34 PC text attributes, one per screen element.
extern std::array<uint8_t, sheet::kColourEntries> g_colours;

// Colour entry 11: "WAIT" and error messages.
constexpr int kColourError = 11;

// Not set up, not suspended, the default colour table.
void ResetDisplay();

// The attribute of colour entry n (0 for entries outside the table).
uint8_t Colour(int entry);

// After the settings block is loaded: the monochrome table when the display is mono, the
// colour table on a colour monitor, else the black-and-white table.
void ChooseColourTable();

// The bell: 1,400 Hz for 85 ms, unless the bell-off setting is on.
constexpr int kBellFrequency = 1400;
constexpr int kBellMilliseconds = 85;
void Bell();

// Start-up: identifies the display adapter and keeps its machine flags. Not built.
void IdentifyDisplay();
// After the settings block is loaded: puts the detected machine flags back into it,
// chooses the colour table, limits the rows to the adapter's and hides the cursor. Only
// the colour table is chosen yet.
void AdjustDisplay();
// Shows the hardware cursor in the adapter's shape. Not built.
void ShowCursor();
// Shutdown: the video mode and screen the program found at start. Not built.
void RestoreVideo();

// Puts the screen's shutdown steps into their slots (core/program_end.h): the cursor, the
// mouse and the video mode.
void RegisterShutdownSteps();

}  // namespace screen
