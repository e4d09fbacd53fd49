#include "commands/file_commands.h"

namespace commands {

std::string ChooseRangeName(int) {
    // Shows the pick list of range names and returns the one chosen.
    return {};
}

}  // namespace commands
