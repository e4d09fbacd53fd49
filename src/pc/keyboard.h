// Emulated BIOS keyboard: the BIOS key buffer of (ASCII, scan code) pairs, the shift-flag
// byte at 0040:0017 and the enhanced-keyboard flag at 0040:0096.
//
// The buffer holds keys as an enhanced keyboard's BIOS stores them: the grey cursor keys
// with ASCII 0xE0, keypad Enter and "/" with scan code 0xE0, F11 and F12 as scan codes
// 0x85/0x86 (and their shifted forms up to 0x8C), the Ctrl/Alt cursor combinations above
// 0x84. The enhanced services (10h/11h) deliver them as stored; the standard services
// (00h/01h) translate them the way the BIOS does for programs written for the old
// keyboard: 0xE0 becomes 0, keypad Enter and "/" get their main-keyboard scan codes, and
// keys the old keyboard did not have are skipped.
//
// Ctrl+Break (BiosCtrlBreak, from the front end) empties the buffer, sets the break bit and
// calls the 1Bh slot (g_vectors.ctrl_break). It stores no key: the program learns of the
// break through its hook alone, and a 0x0000 key would only ring its bell for an unknown
// key (and clear the break it has just noted). No BIOS service delivers 0xFFFF.
#pragma once

#include <cstdint>

namespace pc {

// A key as the BIOS delivers it: scan code in the high byte, ASCII in the low byte.
struct BiosKey {
    uint8_t ascii;
    uint8_t scan;
    uint16_t word() const { return static_cast<uint16_t>(scan << 8 | ascii); }
};

constexpr int kBiosKeyBufferSize = 256;

// Appends a key to the BIOS buffer; false when the buffer is full (the key is dropped and
// counted, see BiosDroppedKeys). The Ins key (scan 0x52 with ASCII 0 or 0xE0) also toggles
// the Insert bit of the shift flags, as the keyboard interrupt does.
bool BiosPushKey(BiosKey key);

// Service 11h: true when a key is waiting (left in the buffer).
bool BiosKeyReady();

// Service 10h: takes the next key. With an empty buffer it waits for input through the
// front end (WaitForInput); when no input will ever come it returns the key 0x0000.
BiosKey BiosReadKey();

// The two service sets: standard (00h/01h/02h) and enhanced (10h/11h/12h).
enum class KeyService : uint8_t { Standard, Enhanced };

// Service 01h/11h: true when a key is waiting; `key` (if given) receives it, left in the
// buffer. The standard service drops the keys it cannot deliver on the way.
bool BiosKeyReady(KeyService service, BiosKey* key = nullptr);
// Service 00h/10h: as BiosReadKey, through the given service set.
BiosKey BiosReadKey(KeyService service);

// The standard services' view of a stored key: false when they skip it.
bool StandardServiceKey(BiosKey stored, BiosKey& delivered);

// Shift-flag byte at 0040:0017 (service 02h).
enum ShiftFlag : uint8_t {
    kShiftRight = 0x01,
    kShiftLeft = 0x02,
    kShiftCtrl = 0x04,
    kShiftAlt = 0x08,
    kShiftScrollLock = 0x10,
    kShiftNumLock = 0x20,
    kShiftCapsLock = 0x40,
    kShiftInsert = 0x80,
};
uint8_t BiosShiftFlags();
void BiosSetShiftFlags(uint8_t flags);
void BiosToggleShiftFlags(uint8_t bits);
// Service 12h: the shift flags in the low byte; the high byte tells left Ctrl (bit 0) and
// left Alt (bit 1) from the low byte's Ctrl and Alt.
uint16_t BiosExtendedShiftFlags();

// Keyboard status byte at 0040:0096; bit 4 is set for an enhanced keyboard (the default;
// the setting g_config.enhanced_keyboard clears it).
constexpr uint8_t kEnhancedKeyboardBit = 0x10;
uint8_t BiosKeyboardStatus();
bool BiosEnhancedKeyboard();

// The front end's Ctrl+Break (see the top of this file).
void BiosCtrlBreak();
// Bit 7 of 0040:0071: set by Ctrl+Break, cleared only by the program.
bool BiosBreakFlag();
void BiosClearBreakFlag();

// Keys dropped because the buffer was full, since the reset.
int BiosDroppedKeys();

// Empties the buffer and resets flags from g_config (ResetMachine calls it).
void ResetKeyboard();

}  // namespace pc
