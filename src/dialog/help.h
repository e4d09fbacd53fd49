// The help viewer as start-up and the key pipeline call it. Not built: the help file is not
// opened and no help is shown.
#pragma once

namespace dialog {

// Start-up: opens the application's help file (the sixth settings string), searched like
// the program file. Not built.
void OpenHelpFile();

// F1: help at the current cell's context, or in MENU mode, when the cell has none, at the
// current menu item's. Not built.
void OpenContextHelp(bool menu_mode);

// Help at a given context (Ctrl+F1: context 1). Not built.
void OpenHelp(int context);

}  // namespace dialog
