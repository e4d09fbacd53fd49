// Prompts and POINT-mode ranges as start-up, the command loop and the key pipeline call
// them. Not built: prompts answer nothing.
#pragma once

#include <string>

namespace dialog {

// Asks for a file name with message `message`, offering the files with `extension`.
// Returns the answer, empty when the user gives none. Not built: answers empty.
std::string PromptFileName(int message, const std::string& extension);

// A right-button click: its cell becomes the start of a pointing range. Not built.
void NotePointingStart(int column, int row);

}  // namespace dialog
