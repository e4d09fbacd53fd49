// Error and information messages on the control panel, acknowledged by the user.
#pragma once

#include <string_view>

namespace screen {

// Shows the text in the error colour (entry 11) on line 1, or on the status line when the
// messages-on-status-line setting is on, padded or cut to the usable width; empties the
// type-ahead buffer; then beeps and waits until the user presses Enter or Esc (any other
// key beeps again; a Ctrl+Break also ends the wait). The line is repaired afterwards. A
// running macro's error handling may take the message instead: nothing is shown then.
// When no input will ever come it returns; the program ends at its next key request.
void ShowMessage(std::string_view text);

// Shows message number n the same way.
void ShowMessageNumber(int n);

// The characters a message line holds: the usable-width setting, else the screen's width.
int MessageLineWidth();

}  // namespace screen
