#include "dialog/help.h"

namespace dialog {

void OpenHelpFile() {
    // Searches and opens the help file and reads its index.
}

void OpenContextHelp(bool) {
    // Finds the context in the help table (or the menu item) and shows that page.
}

void OpenHelp(int) {
    // Shows the help page of the context until the user leaves.
}

}  // namespace dialog
