// The acknowledgement display: error and information messages on the control panel, which
// the user acknowledges. Start-up installs it as core's notice port (core/notices.h),
// through which every floor shows its messages; nothing else calls it directly.
#pragma once

#include <string_view>

namespace screen {

// Shows the text in the error colour (entry 11) on line 1, or on the status line when the
// messages-on-status-line setting is on, padded or cut to the usable width. A screen that
// was never set up is cleared first; a suspended display shows nothing.
void WriteMessageLine(std::string_view text);

// Empties the type-ahead buffer, then beeps and waits until the user presses Enter or Esc
// (any other key beeps again; a Ctrl+Break also ends the wait); the line is repaired
// afterwards. Keys come through core's key reader. When no input will ever come it
// returns; the program ends at its next key request.
void AwaitAcknowledgement();

// Both: the text, shown and acknowledged.
void ShowMessage(std::string_view text);

// The characters a message line holds: the usable-width setting, else the screen's width.
int MessageLineWidth();

}  // namespace screen
