// The settings block's fields by name: the names find the record's own fields, no two
// fields share bytes (except bits of one word), and numbers go in and out by width.
#include "sheet/settings_fields.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "sheet/scrambled_text.h"
#include "sheet/settings_block.h"

namespace sheet {
namespace {

// Ties the name table to the compiled record: each listed name must give the offset the compiler
// assigns to its field, so moving a field without updating the table fails here. Some names differ
// from the members they reach, such as "monochrome" for mono_table.
TEST(SettingsFields, NamesReachTheRecordsFields) {
    struct Case {
        const char* name;
        size_t offset;
    };
    const Case cases[] = {
        {"colour_monitor", offsetof(SettingsBlock, colour_monitor)},
        {"security", offsetof(SettingsBlock, security)},
        {"monochrome", offsetof(SettingsBlock, mono_table)},
        {"break_off", offsetof(SettingsBlock, break_off)},
        {"save_rewrites_application", offsetof(SettingsBlock, application_saving)},
        {"data_extension", offsetof(SettingsBlock, data_extension)},
        {"password", offsetof(SettingsBlock, password)},
        {"mouse_delay", offsetof(SettingsBlock, mouse)},
        {"bell_off", offsetof(SettingsBlock, bell_off)},
        {"argument_separator", offsetof(SettingsBlock, argument_separator)},
    };
    for (const Case& c : cases) {
        const SettingsField* f = FindSettingsField(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(static_cast<size_t>(f->offset), c.offset) << c.name;
    }
    EXPECT_EQ(FindSettingsField("no_such_setting"), nullptr);
}

// Relies on the fields being listed in ascending offset order. Each new field must start at or
// after the end of the one before: a one-byte field at offset 50 sets end to 51, so the next may
// not start below 51.
TEST(SettingsFields, FieldsDoNotOverlap) {
    std::set<std::string> names;
    int end = 2;  // the length word
    int last_offset = -1;
    for (const SettingsField& f : SettingsFields()) {
        EXPECT_TRUE(names.insert(f.name).second) << "twice: " << f.name;
        EXPECT_LE(f.offset + f.bytes, kSettingsBlockBytes) << f.name;
        // Several bit fields may share a word, so only the first at an offset is held against the
        // previous end.
        if (f.kind == FieldKind::kBit && f.offset == last_offset) continue;  // bits of one word
        EXPECT_GE(f.offset, end) << f.name << " overlaps the field before it";
        end = f.offset + f.bytes;
        last_offset = f.offset;
    }
}

TEST(SettingsFields, NumbersByWidth) {
    ResetSettingsBlock();
    const SettingsField& security = *FindSettingsField("security");  // a byte
    // 0xF1 has its top bit set, so reading it back as 241 and not -15 shows that byte fields are
    // unsigned.
    WriteSettingsNumber(security, 0xF1);
    EXPECT_EQ(ReadSettingsNumber(security), 0xF1);
    EXPECT_EQ(SettingsBytes()[51], 0);  // the next byte is untouched
    const SettingsField& compress = *FindSettingsField("compress_data_files");
    const SettingsField& mask = *FindSettingsField("mask_data_files");
    // Both flags live in data_file_flags. Setting both and then clearing the mask must leave 1,
    // the compress bit alone, so a write may change only its own bit.
    WriteSettingsNumber(mask, 1);
    WriteSettingsNumber(compress, 1);
    WriteSettingsNumber(mask, 0);
    EXPECT_EQ(g_settings.data_file_flags, 1);
    EXPECT_EQ(ReadSettingsNumber(compress), 1);
    EXPECT_EQ(ReadSettingsNumber(mask), 0);
    const SettingsField& stay = *FindSettingsField("hidden_columns_stay_hidden");  // bit 7 of a byte
    // The number written is the bit's value, not the byte's: 1 is shifted up to bit 7 and stored
    // as 0x80.
    WriteSettingsNumber(stay, 1);
    EXPECT_EQ(g_settings.range_entry_columns, 0x80);
    const SettingsField& mouse = *FindSettingsField("mouse_delay");
    // Word fields are signed, unlike byte fields, so -1 comes back as -1.
    WriteSettingsNumber(mouse, -1);
    EXPECT_EQ(ReadSettingsNumber(mouse), -1);
    EXPECT_EQ(g_settings.mouse, -1);
}

// The result is an index into the colour tables. Since 0 is a valid entry, a miss is -1, and
// callers must compare with that instead of testing for zero. Unused entries have names too, so
// the list of names is as long as the tables.
TEST(SettingsFields, ColourEntriesByName) {
    EXPECT_EQ(FindColourEntry("cells"), 0);
    EXPECT_EQ(FindColourEntry("mouse_bar"), 30);
    EXPECT_EQ(FindColourEntry("unused_33"), 33);
    EXPECT_EQ(FindColourEntry("nothing"), -1);
    EXPECT_EQ(ColourEntryNames().size(), static_cast<size_t>(kColourEntries));
}

TEST(ScrambledText, RoundTripAndEmptySecret) {
    const SecretField key = ScrambleSecret("Open Sesame");
    // Only the first 11 bytes are compared, the length of the plain text, because the field has a
    // fixed size and goes on after it.
    EXPECT_NE(std::string(key.begin(), key.begin() + 11), "Open Sesame");
    EXPECT_EQ(UnscrambleSecret(key.data()), "Open Sesame");
    // Trailing blanks do not survive the round trip, so a secret cannot depend on them.
    EXPECT_EQ(UnscrambleSecret(ScrambleSecret("TRAIL   ").data()), "TRAIL");
    const SecretField full = ScrambleSecret("ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // cut to 20
    EXPECT_EQ(UnscrambleSecret(full.data()), "ABCDEFGHIJKLMNOPQRST");
    // An empty secret is not twenty zero bytes: those would read back as the table itself.
    const SecretField empty = ScrambleSecret("");
    EXPECT_EQ(UnscrambleSecret(empty.data()), "");
    const uint8_t zeros[kSecretBytes] = {};
    EXPECT_NE(UnscrambleSecret(zeros), "");
}

}  // namespace
}  // namespace sheet
