#include "startup/key_test.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/key_state.h"
#include "core/program_end.h"
#include "pc/cp437.h"
#include "pc/front_end_keys.h"
#include "pc/key_script.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/speaker.h"
#include "pc/video.h"
#include "screen/video.h"
#include "startup/read_key.h"
#include "startup/reset_all.h"

namespace startup {

using core::EndProgram;
using core::KeyCode;
using core::g_keys;
namespace key = core::key;

namespace {

constexpr uint8_t kFrameColour = 0x1F;   // bright white on blue
constexpr uint8_t kTextColour = 0x1E;    // yellow on blue
constexpr uint8_t kLogColour = 0x17;     // grey on blue
constexpr uint8_t kBadgeColour = 0xCF;   // bright white on bright red

void Put(int row, int column, std::string_view text, uint8_t colour) {
    for (char c : text) {
        if (column >= pc::kScreenColumns - 1) break;
        pc::ScreenCell(row, column++) = static_cast<uint16_t>(colour << 8 | static_cast<uint8_t>(c));
    }
}

void DrawFrame() {
    const int rows = pc::g_video.rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < pc::kScreenColumns; ++c) {
            uint8_t ch = ' ';
            const bool top = r == 0, bottom = r == rows - 1, left = c == 0, right = c == pc::kScreenColumns - 1;
            if (top) ch = left ? 0xC9 : right ? 0xBB : 0xCD;
            else if (bottom) ch = left ? 0xC8 : right ? 0xBC : 0xCD;
            else if (left || right) ch = 0xBA;
            pc::ScreenCell(r, c) = static_cast<uint16_t>((top || bottom || left || right ? kFrameColour : kLogColour) << 8 | ch);
        }
    }
    Put(1, 2, "Sheetrun key test: type keys; Esc rings the bell, Ctrl+C ends.", kTextColour);
    pc::g_video.cursor_start = 0x20;  // no cursor
}

// The key and mouse log inside the frame, newest line at the bottom.
struct Log {
    int first_row;
    int last_row;
    int next_row;

    void Add(const char* line) {
        if (next_row > last_row) {
            for (int r = first_row; r < last_row; ++r)
                for (int c = 1; c < pc::kScreenColumns - 1; ++c) pc::ScreenCell(r, c) = pc::ScreenCell(r + 1, c);
            next_row = last_row;
        }
        for (int c = 1; c < pc::kScreenColumns - 1; ++c) pc::ScreenCell(next_row, c) = kLogColour << 8 | ' ';
        Put(next_row++, 2, line, kLogColour);
    }
};

// The key's name in the key-script notation, turned back into the code page for the
// screen (the notation's characters all come from it).
std::string KeyName(pc::BiosKey key) {
    std::string text = pc::KeyNotation(key);
    if (text.empty()) return "(no key name)";
    std::string shown;
    for (std::string_view rest = text; !rest.empty();) {
        const pc::Utf8Step step = pc::DecodeUtf8(rest);
        if (step.status != pc::Utf8Status::Ok || step.length <= 0) break;
        const std::optional<uint8_t> byte = step.code_point < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(step.code_point))
                                                                   : pc::UnicodeToCp437(step.code_point);
        if (byte) shown += static_cast<char>(*byte);
        rest.remove_prefix(static_cast<size_t>(step.length));
    }
    return shown;
}

}  // namespace

void RunKeyTest() {
    ResetAll();
    g_keys.service = pc::BiosEnhancedKeyboard() ? pc::KeyService::Enhanced : pc::KeyService::Standard;
    DrawFrame();
    Log log{3, pc::g_video.rows - 3, 3};
    if (pc::MouseReset() > 0) {
        // Presses and releases of every button, reported in text cells.
        pc::MouseSetHandler(0x7E, [&log](uint16_t events, uint16_t buttons, int x, int y) {
            char line[80];
            std::snprintf(line, sizeof line, "Mouse events 0x%02X  buttons %d  column %d  row %d", events, buttons,
                          x / 8, y / pc::g_video.char_height);
            log.Add(line);
        });
    }
    // Ctrl+Break and the lock keys put no key in the buffer: they are shown as they arrive.
    pc::SetInputObserver([&log](const pc::InputEvent& event) {
        if (event.kind == pc::InputKind::CtrlBreak) {
            log.Add("Ctrl+Break (the BIOS break, no key)  {CTRL-BREAK}");
        } else if (event.kind == pc::InputKind::Lock) {
            const auto bit = static_cast<uint8_t>(event.lock);
            const bool scroll = event.lock == pc::LockKey::ScrollLock, num = event.lock == pc::LockKey::NumLock;
            char line[80];
            std::snprintf(line, sizeof line, "%s Lock, now %s  {%s}", scroll ? "Scroll" : num ? "Num" : "Caps",
                          (pc::BiosShiftFlags() & bit) != 0 ? "on" : "off",
                          scroll ? "SCROLLLOCK" : num ? "NUMLOCK" : "CAPSLOCK");
            log.Add(line);
        }
    });
    // The observer goes with the log when the key test ends.
    struct ObserverGuard {
        ~ObserverGuard() { pc::SetInputObserver(nullptr); }
    } guard;
    int count = 0;
    for (;;) {
        char badge[32];
        std::snprintf(badge, sizeof badge, " keys: %d ", count);
        Put(pc::g_video.rows - 2, 2, badge, kBadgeColour);
        pc::BiosKey key{};
        if (!pc::BiosKeyReady(g_keys.service, &key)) {
            if (!pc::WaitForInput(-1)) EndProgram();
            continue;
        }
        // The program's own translation (it sounds the bell for keys it cannot use).
        const KeyCode code = TranslateBiosKey();
        ++count;
        char line[96];
        std::snprintf(line, sizeof line, "ASCII 0x%02X  scan 0x%02X  KeyCode %d%s  %s", key.ascii, key.scan, code,
                      code == 0 ? " (bell)" : "", KeyName(key).c_str());
        log.Add(line);
        if (code == key::kEsc) screen::Bell();
        if (code == key::kBreak) EndProgram();
    }
}

}  // namespace startup
