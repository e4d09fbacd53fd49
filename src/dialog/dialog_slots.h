// The variables dialog items are bound to. An item names its variable by a slot number
// (0 to 63) that the loaded menu tree carries, so the numbering is fixed: the slots lead
// to words, 20-byte texts and 8-byte reals of the settings block and the worksheet state
// block, to the work word of the dialog callbacks and to the 23 callback words.
//
// Words are 16-bit unless the item says otherwise: a byte number field uses the slot's
// first byte. Texts hold at most 19 characters and their terminating NUL. The two secrets
// of the settings block stay scrambled in place: SlotText and SetSlotText unscramble and
// scramble, and fields bound to them show their text masked.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dialog {

constexpr int kSlots = 64;
constexpr int kSlotTextBytes = 20;
constexpr int kCallbackWords = 23;  // slots 41 to 63

enum class SlotArea : uint8_t {
    kWork,           // the callbacks' work word
    kSettings,       // the settings block
    kState,          // the worksheet state block
    kCallbackWords,  // the words the settings callbacks keep
};

enum class SlotKind : uint8_t {
    kWord,
    kText,
    kSecret,  // a 20-byte text kept scrambled: items see it plain and show it masked
    kReal,
};

struct SlotPlace {
    SlotArea area;
    uint16_t offset;  // bytes into the area
    SlotKind kind;
};

// The slot's place; slots outside 0-63 have none (null).
const SlotPlace* FindSlot(int slot);
// The bytes of the slot's variable; null for a slot outside 0-63.
uint8_t* SlotBytes(int slot);
// Its size in bytes: 2, 20 or 8 (0 for a slot outside 0-63).
int SlotSize(int slot);
// The file encryption key and the application password.
bool SlotIsSecret(int slot);

// Reading and writing a slot as its items see it. A slot outside 0-63 reads 0 or empty
// and ignores writes.
int16_t SlotWord(int slot);
void SetSlotWord(int slot, int16_t value);
uint8_t SlotByte(int slot);
void SetSlotByte(int slot, uint8_t value);
std::string SlotText(int slot);
void SetSlotText(int slot, std::string_view text);

// The dialog records of their own: the work word and the callback words.
struct DialogWords {
    int16_t work;
    std::array<int16_t, kCallbackWords> callback;
};
extern DialogWords g_dialog_words;
void ResetDialogWords();

}  // namespace dialog
