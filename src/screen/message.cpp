#include "screen/message.h"

#include "ui/messages.h"

namespace screen {

void ShowMessageNumber(int n) { ShowMessage(ui::Message(n)); }

}  // namespace screen
