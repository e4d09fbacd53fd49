// The settings block's fields by name: one table row per field the designer may set, with
// its offset, its kind and what it means. The application builder reads settings by these
// names and tools that list a block print them; the runtime itself reaches the fields
// through the SettingsBlock record.
//
// Kinds:
//   kNumber   a signed word (or byte) taken as it is
//   kFlag     on/off: `on` when set, `off` when clear; any other stored value is shown as
//             a number
//   kBit      one bit (or bit group) `mask` of a word or byte
//   kChoice   one of the named values in `choices`
//   kChar     one character held in a word or a byte
//   kText     NUL-terminated text in `bytes` bytes (at most bytes - 1 characters)
//   kSecret   20 bytes kept scrambled (sheet/scrambled_text.h)
//   kColours  a 34-entry colour table
//
// Not in the table: the block's length word and the five machine display flags (offsets
// 2-10), which start-up replaces with the detected values and which are saved as zeros.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "sheet/settings_block.h"

namespace sheet {

enum class FieldKind : uint8_t {
    kNumber,
    kFlag,
    kBit,
    kChoice,
    kChar,
    kText,
    kSecret,
    kColours,
};

struct FieldChoice {
    const char* name;
    int16_t value;
};

struct SettingsField {
    const char* name;
    int16_t offset;
    FieldKind kind;
    uint8_t bytes;  // 1 or 2 for numbers, flags, bits, choices and characters; the field's
                    // size for texts, secrets and colour tables
    int16_t on;     // kFlag: the value that means on; kBit: the mask
    int16_t off;    // kFlag: the value that means off
    std::span<const FieldChoice> choices;  // kChoice
    const char* meaning;
};

// Every named field, in offset order.
std::span<const SettingsField> SettingsFields();

// The field of that name, or null.
const SettingsField* FindSettingsField(std::string_view name);

// The field's value as a number (kNumber, kFlag, kBit, kChoice, kChar): a word read
// signed, a byte or a character unsigned; a bit field gives 1 or 0.
int ReadSettingsNumber(const SettingsField& field);
// Stores a number into the field (a bit field sets its mask for any non-zero value). The
// caller checks the range (SettingsFieldRange).
void WriteSettingsNumber(const SettingsField& field, int value);

struct FieldRange {
    int low;
    int high;
};
// The values a kNumber or kChar field can hold: -32768..32767 for words, 0..255 for
// bytes.
FieldRange SettingsFieldRange(const SettingsField& field);

// --- Colour tables ------------------------------------------------------------------------

// The screen element each colour-table entry serves, as a short name ("cells", "pointer",
// ..., "unused_33"), by entry number 0 to 33.
std::span<const char* const> ColourEntryNames();
// The entry of that name, or -1.
int FindColourEntry(std::string_view name);

}  // namespace sheet
