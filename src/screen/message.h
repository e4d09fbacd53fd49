// Error and information messages on the control panel, acknowledged by the user.
#pragma once

#include <string_view>

namespace screen {

// Shows the text in the error colour on line 1 (padded to the width), empties the key
// buffer, then beeps and waits until the user presses Enter or Esc; any other key beeps
// again. Without any more input it returns.
void ShowMessage(std::string_view text);

// Shows message number n the same way.
void ShowMessageNumber(int n);

}  // namespace screen
