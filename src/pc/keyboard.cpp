/*
 * Queues keys as an enhanced keyboard stores them and converts them only when they are read, so
 * one buffer serves both BIOS service sets. BiosPushKey fills the queue; the ready test and the
 * read both look at its front through Peek, and only the read removes the key it returns. All
 * state sits in g_keyboard, which ResetKeyboard rebuilds from g_config, so the configuration must
 * be set first.
 */
#include "pc/keyboard.h"

#include <cstddef>
#include <deque>

#include "pc/machine.h"

namespace pc {
namespace {

struct Keyboard {
    std::deque<BiosKey> buffer;
    uint8_t shift_flags = 0;
    uint8_t status = kEnhancedKeyboardBit;
    bool break_flag = false;
    int dropped = 0;
};

Keyboard g_keyboard;

constexpr uint8_t kInsScan = 0x52;
constexpr uint8_t kPrefixE0 = 0xE0;     // ASCII byte of the grey keys; scan of keypad Enter and "/"
constexpr uint8_t kEnhancedOnly = 0xF0; // ASCII byte of Alt combinations the old keyboard lacked
constexpr uint8_t kLastStandardScan = 0x84;

// What the enhanced services deliver for a stored key.
BiosKey EnhancedServiceKey(BiosKey k) {
    // The scan test keeps a genuine character 0xF0, stored with scan 0, from being turned into a
    // null key.
    if (k.ascii == kEnhancedOnly && k.scan != 0) return BiosKey{0, k.scan};
    return k;
}

// Front of the buffer as the service sees it; drops what the standard service skips.
bool Peek(KeyService service, BiosKey& key) {
    while (!g_keyboard.buffer.empty()) {
        const BiosKey stored = g_keyboard.buffer.front();
        if (service == KeyService::Enhanced) {
            key = EnhancedServiceKey(stored);
            return true;
        }
        if (StandardServiceKey(stored, key)) return true;
        // A key the standard service cannot deliver is lost for good, even when the caller only
        // asked whether one is ready.
        g_keyboard.buffer.pop_front();
    }
    return false;
}

}  // namespace

bool StandardServiceKey(BiosKey stored, BiosKey& delivered) {
    // Must precede the range test below, because 0xE0 is above 0x84 and these keys would be
    // skipped. Enter stored as 0D/E0 comes out as 0D/1C.
    if (stored.scan == kPrefixE0) {
        // Keypad Enter (also Ctrl+Enter) and keypad "/".
        delivered = BiosKey{stored.ascii, static_cast<uint8_t>(stored.ascii == '/' ? 0x35 : 0x1C)};
        return true;
    }
    if (stored.scan > kLastStandardScan) return false;                 // F11, F12, Ctrl/Alt cursor keys
    if (stored.ascii == kEnhancedOnly && stored.scan != 0) return false;  // new Alt combinations
    if (stored.ascii == kPrefixE0 && stored.scan != 0) {
        delivered = BiosKey{0, stored.scan};                           // grey cursor keys
        return true;
    }
    delivered = stored;
    return true;
}

bool BiosPushKey(BiosKey key) {
    if (g_keyboard.buffer.size() >= kBiosKeyBufferSize) {
        ++g_keyboard.dropped;
        return false;
    }
    // Runs after the full-buffer test, so a dropped Ins leaves the Insert bit alone.
    if (key.scan == kInsScan && (key.ascii == 0 || key.ascii == kPrefixE0))
        g_keyboard.shift_flags ^= kShiftInsert;
    g_keyboard.buffer.push_back(key);
    return true;
}

bool BiosKeyReady() { return BiosKeyReady(KeyService::Enhanced); }

BiosKey BiosReadKey() { return BiosReadKey(KeyService::Enhanced); }

bool BiosKeyReady(KeyService service, BiosKey* key) {
    BiosKey k{0, 0};
    if (!Peek(service, k)) return false;
    if (key != nullptr) *key = k;
    return true;
}

BiosKey BiosReadKey(KeyService service) {
    BiosKey k{0, 0};
    while (!Peek(service, k))
        if (!WaitForInput(-1)) return BiosKey{0, 0};
    // Peek has already discarded skipped keys, so the front is exactly the key held in k.
    g_keyboard.buffer.pop_front();
    return k;
}

uint8_t BiosShiftFlags() { return g_keyboard.shift_flags; }
void BiosSetShiftFlags(uint8_t flags) { g_keyboard.shift_flags = flags; }
void BiosToggleShiftFlags(uint8_t bits) { g_keyboard.shift_flags ^= bits; }

uint16_t BiosExtendedShiftFlags() {
    const uint8_t low = g_keyboard.shift_flags;
    uint8_t high = 0;
    if ((low & kShiftCtrl) != 0) high |= 0x01;  // left Ctrl
    if ((low & kShiftAlt) != 0) high |= 0x02;   // left Alt
    return static_cast<uint16_t>(high << 8 | low);
}

uint8_t BiosKeyboardStatus() { return g_keyboard.status; }
bool BiosEnhancedKeyboard() { return (g_keyboard.status & kEnhancedKeyboardBit) != 0; }

void BiosCtrlBreak() {
    g_keyboard.buffer.clear();
    g_keyboard.break_flag = true;
    // Called last, so the hook finds the flag set and the old keys gone.
    if (g_vectors.ctrl_break) g_vectors.ctrl_break();
}

bool BiosBreakFlag() { return g_keyboard.break_flag; }
void BiosClearBreakFlag() { g_keyboard.break_flag = false; }

int BiosDroppedKeys() { return g_keyboard.dropped; }

void ResetKeyboard() {
    g_keyboard = Keyboard{};
    if (!g_config.enhanced_keyboard) g_keyboard.status &= static_cast<uint8_t>(~kEnhancedKeyboardBit);
}

}  // namespace pc
