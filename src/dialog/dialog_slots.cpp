/*
 * Turns a dialog item's slot number into the bytes of a program variable and reads or writes them
 * as a word, a byte or text. A constant table gives each slot an area, a byte offset and a kind.
 * FindSlot checks the number, AreaBytes supplies the start of the area, and the accessors work on
 * the resulting address. That address lies in the live settings, state or dialog words, so a write
 * takes effect at once and nothing has to be committed. A slot number outside the table reads as
 * zero or empty, and writing to it does nothing.
 */
#include "dialog/dialog_slots.h"

#include <algorithm>
#include <cstring>

#include "sheet/scrambled_text.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"

namespace dialog {

// Backs slot 0 through its work word and the slots after the fixed table through its callback
// array.
DialogWords g_dialog_words;

namespace {

using A = SlotArea;
using K = SlotKind;

// Slots 0 to 40; 41 to 63 are the callback words in order.
constexpr SlotPlace kSlotTable[] = {
    {A::kWork, 0, K::kWord},          //  0 work word of the callbacks
    {A::kSettings, 2, K::kWord},      //  1 vga flag
    {A::kSettings, 4, K::kWord},      //  2 ega flag
    {A::kSettings, 166, K::kWord},    //  3 title message column
    {A::kSettings, 168, K::kWord},    //  4 title message row
    {A::kSettings, 170, K::kWord},    //  5 mode word on line 1
    {A::kSettings, 172, K::kWord},    //  6 edit box left
    {A::kSettings, 174, K::kWord},    //  7 edit box top
    {A::kSettings, 176, K::kWord},    //  8 edit box right
    {A::kSettings, 178, K::kWord},    //  9 edit box bottom
    {A::kSettings, 180, K::kWord},    // 10 messages on the status line
    {A::kSettings, 182, K::kWord},    // 11 full width
    {A::kSettings, 184, K::kWord},    // 12 pull-down menus
    {A::kSettings, 186, K::kWord},    // 13 macro menu boxes
    {A::kSettings, 188, K::kWord},    // 14 a word nothing reads
    {A::kSettings, 192, K::kWord},    // 15 break-off switch
    {A::kSettings, 208, K::kWord},    // 16 quit confirmation
    {A::kSettings, 210, K::kWord},    // 17 pop-up column
    {A::kSettings, 212, K::kWord},    // 18 pop-up row
    {A::kSettings, 222, K::kWord},    // 19 application saving
    {A::kSettings, 246, K::kSecret},  // 20 file encryption key
    {A::kSettings, 268, K::kSecret},  // 21 application password
    {A::kSettings, 14, K::kText},     // 22 the dialogs' own text
    {A::kSettings, 218, K::kWord},    // 23 dialog display
    {A::kSettings, 220, K::kWord},    // 24 settings locked
    {A::kSettings, 214, K::kWord},    // 25 in-cell editing
    {A::kSettings, 216, K::kWord},    // 26 labels hidden
    {A::kState, 0x1352, K::kReal},    // 27
    {A::kState, 0x134A, K::kReal},    // 28
    {A::kState, 0x1378, K::kWord},    // 29
    {A::kSettings, 50, K::kWord},     // 30 security byte
    {A::kState, 0x141A, K::kText},    // 31
    {A::kState, 0x142E, K::kText},    // 32
    {A::kState, 0x1442, K::kText},    // 33
    {A::kState, 0x1456, K::kText},    // 34
    {A::kState, 0x146A, K::kText},    // 35
    {A::kState, 0x147E, K::kText},    // 36
    {A::kState, 0x1362, K::kReal},    // 37
    {A::kState, 0x135A, K::kReal},    // 38
    {A::kState, 0x1492, K::kWord},    // 39
    {A::kSettings, 164, K::kWord},    // 40 title pause
};
constexpr int kFixedSlots = static_cast<int>(std::size(kSlotTable));
// Adding a row to the table without adjusting the slot counts stops the build here, since every
// callback slot number would otherwise shift.
static_assert(kFixedSlots + kCallbackWords == kSlots);

// Copies the fixed rows, then computes the rest: each callback word takes 2 bytes, so slot 41 gets
// offset 0 and slot 45 gets (45 - 41) * 2 = 8.
constexpr std::array<SlotPlace, kSlots> MakeSlots() {
    std::array<SlotPlace, kSlots> all{};
    for (int i = 0; i < kFixedSlots; ++i) all[i] = kSlotTable[i];
    for (int i = kFixedSlots; i < kSlots; ++i)
        all[i] = {A::kCallbackWords, static_cast<uint16_t>((i - kFixedSlots) * 2), K::kWord};
    return all;
}
constexpr std::array<SlotPlace, kSlots> kAllSlots = MakeSlots();

// The size follows from the kind alone; plain and secret text take the same room.
int KindSize(SlotKind kind) {
    switch (kind) {
        case K::kWord:
            return 2;
        case K::kText:
        case K::kSecret:
            return kSlotTextBytes;
        case K::kReal:
            return 8;
    }
    return 0;
}

// The table's offsets count bytes from these addresses, so moving a field within the settings or
// state structure means changing its row too.
uint8_t* AreaBytes(SlotArea area) {
    switch (area) {
        case A::kWork:
            return reinterpret_cast<uint8_t*>(&g_dialog_words.work);
        case A::kSettings:
            return reinterpret_cast<uint8_t*>(&sheet::g_settings);
        case A::kState:
            return reinterpret_cast<uint8_t*>(&sheet::g_state);
        case A::kCallbackWords:
            return reinterpret_cast<uint8_t*>(g_dialog_words.callback.data());
    }
    return nullptr;
}

}  // namespace

// Settings and state slots keep their values; only the words held in this module start afresh.
void ResetDialogWords() {
    g_dialog_words = DialogWords{};
}

const SlotPlace* FindSlot(int slot) {
    if (slot < 0 || slot >= kSlots) return nullptr;
    return &kAllSlots[static_cast<size_t>(slot)];
}

// The pointer carries no length, so a caller must stay within SlotSize bytes.
uint8_t* SlotBytes(int slot) {
    const SlotPlace* p = FindSlot(slot);
    return p ? AreaBytes(p->area) + p->offset : nullptr;
}

int SlotSize(int slot) {
    const SlotPlace* p = FindSlot(slot);
    return p ? KindSize(p->kind) : 0;
}

// The kind is not checked: on a text slot this gives the first two bytes as a number. memcpy
// avoids any demand on the alignment of the offset.
int16_t SlotWord(int slot) {
    const uint8_t* b = SlotBytes(slot);
    if (!b) return 0;
    int16_t v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

void SetSlotWord(int slot, int16_t value) {
    if (uint8_t* b = SlotBytes(slot)) std::memcpy(b, &value, sizeof value);
}

uint8_t SlotByte(int slot) {
    const uint8_t* b = SlotBytes(slot);
    return b ? *b : 0;
}

// Changes the first byte only; the second byte of a word slot keeps its value.
void SetSlotByte(int slot, uint8_t value) {
    if (uint8_t* b = SlotBytes(slot)) *b = value;
}

std::string SlotText(int slot) {
    const SlotPlace* p = FindSlot(slot);
    if (!p) return {};
    const uint8_t* b = SlotBytes(slot);
    if (p->kind == K::kSecret) return sheet::UnscrambleSecret(b);
    const auto* c = reinterpret_cast<const char*>(b);
    // The length is bounded by the slot's size, so text that fills it without a NUL does not read
    // on into the next field.
    return std::string(c, strnlen(c, static_cast<size_t>(KindSize(p->kind))));
}

// Text that is too long is cut to one byte less than the slot's size.
void SetSlotText(int slot, std::string_view text) {
    const SlotPlace* p = FindSlot(slot);
    if (!p) return;
    uint8_t* b = SlotBytes(slot);
    const size_t size = static_cast<size_t>(KindSize(p->kind));
    if (p->kind == K::kSecret) {
        const sheet::SecretField field = sheet::ScrambleSecret(text.substr(0, size - 1));
        std::memcpy(b, field.data(), field.size());
        return;
    }
    const size_t n = std::min(text.size(), size - 1);
    // Clearing the whole slot first supplies the closing NUL and removes the tail of a longer old
    // text. For the same reason `text` must not point into this slot.
    std::memset(b, 0, size);
    std::memcpy(b, text.data(), n);
}

bool SlotIsSecret(int slot) {
    const SlotPlace* p = FindSlot(slot);
    return p && p->kind == K::kSecret;
}

}  // namespace dialog
