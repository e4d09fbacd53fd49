// Emulated BIOS keyboard: the BIOS key buffer of (ASCII, scan code) pairs, the shift-flag
// byte at 0040:0017 and the enhanced-keyboard flag at 0040:0096.
#pragma once

#include <cstdint>

namespace pc {

// A key as the BIOS delivers it: scan code in the high byte, ASCII in the low byte.
struct BiosKey {
    uint8_t ascii;
    uint8_t scan;
    uint16_t word() const { return static_cast<uint16_t>(scan << 8 | ascii); }
};

// Appends a key to the BIOS buffer; false when the buffer is full (the BIOS then beeps).
bool BiosPushKey(BiosKey key);

// Service 01h/11h: true when a key is waiting (left in the buffer).
bool BiosKeyReady();

// Service 00h/10h: takes the next key. Only call when BiosKeyReady() is true.
BiosKey BiosReadKey();

}  // namespace pc
