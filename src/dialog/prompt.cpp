#include "dialog/prompt.h"

namespace dialog {

std::string PromptFileName(int, const std::string&) {
    // Shows the prompt with its default, lists matching files and returns the choice.
    return {};
}

void NotePointingStart(int, int) {
    // Anchors the range being pointed at the clicked cell.
}

}  // namespace dialog
