#include "dialog/prompt.h"

namespace dialog {

void NotePointingStart(int, int) {
    // Anchors the range being pointed at the clicked cell.
}

}  // namespace dialog
