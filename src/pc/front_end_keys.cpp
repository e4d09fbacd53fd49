#include "pc/front_end_keys.h"

#include <array>
#include <cstddef>

#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/video.h"

namespace pc {
namespace {

constexpr BiosKey Pair(uint16_t word) {
    return BiosKey{static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
}

// BIOS words (scan << 8 | ASCII) of each key, in the order of enum Key.
struct KeyRow {
    uint16_t plain, shift, ctrl, alt;
};
constexpr std::array<KeyRow, 26> kKeyRows = {{
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter: Ctrl gives line feed
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace: Ctrl gives DEL
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab: Shift+Tab is scan 0x0F with ASCII 0
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left: Ctrl+Left is scan 0x73
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right: Ctrl+Right is scan 0x74
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11 (enhanced keyboard)
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12 (enhanced keyboard)
}};
static_assert(kKeyRows.size() == static_cast<size_t>(Key::F12) + 1);

// The US keyboard's character keys: the character without and with Shift, the key's scan
// code, its Alt word and its Ctrl word (0: none).
struct CharacterRow {
    char plain, shifted;
    uint8_t scan;
    uint16_t alt, ctrl;
};
constexpr CharacterRow kCharacterRows[] = {
    {'1', '!', 0x02, 0x7800, 0},       // digits: Alt gives scans 0x78-0x81
    {'2', '@', 0x03, 0x7900, 0x0300},  // Ctrl+2 is the NUL key
    {'3', '#', 0x04, 0x7A00, 0},
    {'4', '$', 0x05, 0x7B00, 0},
    {'5', '%', 0x06, 0x7C00, 0},
    {'6', '^', 0x07, 0x7D00, 0x071E},  // Ctrl+6 is RS
    {'7', '&', 0x08, 0x7E00, 0},
    {'8', '*', 0x09, 0x7F00, 0},
    {'9', '(', 0x0A, 0x8000, 0},
    {'0', ')', 0x0B, 0x8100, 0},
    {'-', '_', 0x0C, 0x8200, 0x0C1F},  // Ctrl+- is US
    {'=', '+', 0x0D, 0x8300, 0},
    {'q', 'Q', 0x10, 0x1000, 0},       // top letter row: Alt+Q ... Alt+P are scans 0x10-0x19
    {'w', 'W', 0x11, 0x1100, 0},
    {'e', 'E', 0x12, 0x1200, 0},
    {'r', 'R', 0x13, 0x1300, 0},
    {'t', 'T', 0x14, 0x1400, 0},
    {'y', 'Y', 0x15, 0x1500, 0},
    {'u', 'U', 0x16, 0x1600, 0},
    {'i', 'I', 0x17, 0x1700, 0},
    {'o', 'O', 0x18, 0x1800, 0},
    {'p', 'P', 0x19, 0x1900, 0},
    {'[', '{', 0x1A, 0x1A00, 0x1A1B},  // Ctrl+[ is ESC
    {']', '}', 0x1B, 0x1B00, 0x1B1D},  // Ctrl+] is GS
    {'a', 'A', 0x1E, 0x1E00, 0},       // middle letter row: Alt+A ... Alt+L are 0x1E-0x26
    {'s', 'S', 0x1F, 0x1F00, 0},
    {'d', 'D', 0x20, 0x2000, 0},
    {'f', 'F', 0x21, 0x2100, 0},
    {'g', 'G', 0x22, 0x2200, 0},
    {'h', 'H', 0x23, 0x2300, 0},
    {'j', 'J', 0x24, 0x2400, 0},
    {'k', 'K', 0x25, 0x2500, 0},
    {'l', 'L', 0x26, 0x2600, 0},
    {';', ':', 0x27, 0x2700, 0},
    {'\'', '"', 0x28, 0x2800, 0},
    {'`', '~', 0x29, 0x2900, 0},
    {'\\', '|', 0x2B, 0x2B00, 0x2B1C},  // Ctrl+\ is FS
    {'z', 'Z', 0x2C, 0x2C00, 0},        // bottom letter row: Alt+Z ... Alt+M are 0x2C-0x32
    {'x', 'X', 0x2D, 0x2D00, 0},
    {'c', 'C', 0x2E, 0x2E00, 0},
    {'v', 'V', 0x2F, 0x2F00, 0},
    {'b', 'B', 0x30, 0x3000, 0},
    {'n', 'N', 0x31, 0x3100, 0},
    {'m', 'M', 0x32, 0x3200, 0},
    {',', '<', 0x33, 0x3300, 0},
    {'.', '>', 0x34, 0x3400, 0},
    {'/', '?', 0x35, 0x3500, 0},
    {' ', ' ', 0x39, 0x3920, 0x3920},  // space: Alt and Ctrl leave it a space
};

std::function<void(const InputEvent&)> g_input_observer;

const CharacterRow* FindCharacterRow(uint8_t c) {
    for (const CharacterRow& row : kCharacterRows)
        if (static_cast<uint8_t>(row.plain) == c || static_cast<uint8_t>(row.shifted) == c) return &row;
    return nullptr;
}

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

Modifier PickModifier(bool shift, bool ctrl, bool alt) {
    if (alt) return Modifier::Alt;
    if (ctrl) return Modifier::Ctrl;
    if (shift) return Modifier::Shift;
    return Modifier::None;
}

BiosKey KeyToBios(Key key, Modifier modifier) {
    const KeyRow& row = kKeyRows[static_cast<size_t>(key)];
    switch (modifier) {
        case Modifier::None: return Pair(row.plain);
        case Modifier::Shift: return Pair(row.shift);
        case Modifier::Ctrl: return Pair(row.ctrl);
        case Modifier::Alt: return Pair(row.alt);
    }
    return Pair(row.plain);
}

std::optional<BiosKey> CharacterToBios(uint8_t c, Modifier modifier) {
    const CharacterRow* row = FindCharacterRow(c);
    switch (modifier) {
        case Modifier::None:
        case Modifier::Shift:
            if (row != nullptr) return BiosKey{c, row->scan};
            if (c >= 0x80 || (c >= 0x20 && c < 0x7F)) return BiosKey{c, 0};
            return std::nullopt;
        case Modifier::Ctrl:
            if (row == nullptr) return std::nullopt;
            if (IsLetter(c)) return BiosKey{static_cast<uint8_t>((c | 0x20) - 'a' + 1), row->scan};
            if (row->ctrl != 0) return Pair(row->ctrl);
            return std::nullopt;
        case Modifier::Alt:
            if (row == nullptr) return std::nullopt;
            return Pair(row->alt);
    }
    return std::nullopt;
}

InputEvent MakeKeyInput(BiosKey key) {
    InputEvent e;
    e.kind = InputKind::Key;
    e.key = key;
    return e;
}

InputEvent MakeMouseInput(int column, int row, uint16_t buttons) {
    InputEvent e;
    e.kind = InputKind::Mouse;
    e.column = column;
    e.row = row;
    e.buttons = buttons;
    return e;
}

bool DeliverInput(const InputEvent& event) {
    switch (event.kind) {
        case InputKind::Key:
            if (!BiosPushKey(event.key)) return false;
            break;
        case InputKind::CtrlBreak: BiosCtrlBreak(); break;
        case InputKind::Lock: BiosToggleShiftFlags(static_cast<uint8_t>(event.lock)); break;
        case InputKind::Mouse:
            // The driver counts in pixels of the text mode's character cells.
            MouseInput(event.column * 8, event.row * g_video.char_height, event.buttons);
            break;
    }
    if (g_input_observer) g_input_observer(event);
    return true;
}

void SetInputObserver(std::function<void(const InputEvent&)> observer) { g_input_observer = std::move(observer); }

}  // namespace pc
