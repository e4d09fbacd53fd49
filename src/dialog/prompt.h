// POINT-mode ranges as the key pipeline calls them. Not built. (File-name prompts are
// commands::FileNamePrompt.)
#pragma once

namespace dialog {

// A right-button click: its cell becomes the start of a pointing range. Not built.
void NotePointingStart(int column, int row);

}  // namespace dialog
