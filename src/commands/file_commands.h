// File commands and choosers as the command loop calls them. Not built.
#pragma once

#include <string>

namespace commands {

// Lets the user choose a range name (names starting with "!" are not listed), under
// message `message`. Returns the name, empty when none was chosen. Not built: answers
// empty.
std::string ChooseRangeName(int message);

}  // namespace commands
