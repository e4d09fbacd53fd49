#include "screen/message.h"

#include <algorithm>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "ui/messages.h"

namespace screen {
namespace {

// Colour entry 11 of the default colour table: "WAIT" and error messages.
constexpr uint8_t kErrorAttribute = 0xCF;

}  // namespace

// Interim form until the key pipeline exists: reads BIOS keys directly.
void ShowMessage(std::string_view text) {
    const int width = pc::g_video.columns;
    for (int c = 0; c < width; ++c) {
        uint8_t ch = c < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[c]) : ' ';
        pc::ScreenCell(0, c) = static_cast<uint16_t>(kErrorAttribute << 8 | ch);
    }
    while (pc::BiosKeyReady()) pc::BiosReadKey();
    for (;;) {
        while (!pc::BiosKeyReady())
            if (!pc::WaitForInput(-1)) return;
        pc::BiosKey k = pc::BiosReadKey();
        if (k.ascii == 13 || k.ascii == 27) return;
    }
}

void ShowMessageNumber(int n) { ShowMessage(ui::Message(n)); }

}  // namespace screen
