/*
 * Checks the settings block, one global record that can be reached both by field and by byte
 * offset, together with the international settings derived from it. The tests have no fixture and
 * share these globals, so each starts with a reset. Changing a separator in the block takes effect
 * in g_international only after UpdateInternationalFromSettings, while a reset refreshes both.
 */
#include "sheet/settings_block.h"

#include <gtest/gtest.h>

#include "sheet/international.h"

namespace sheet {
namespace {

TEST(SettingsBlock, FreshMachineDefaults) {
    ResetSettingsBlock();
    // The block's first word holds its own length.
    EXPECT_EQ(SettingsWord(0), kSettingsBlockBytes);
    EXPECT_EQ(SettingsWord(38), 80);      // screen columns
    EXPECT_EQ(SettingsWord(40), 24);      // last row of a 25-row screen
    EXPECT_EQ(g_settings.colour_table[11], 0xCF);  // error messages
    EXPECT_EQ(g_settings.colour_table[0], 0x17);
    EXPECT_EQ(g_settings.mono_table[0], 0x05);
    EXPECT_EQ(g_settings.bw_table[22], g_settings.mono_table[22]);
    EXPECT_EQ(SettingsDataExtension(), "WK1");
    EXPECT_EQ(SettingsCurrency(), "$");
    EXPECT_EQ(SettingsWord(304), ',');
    EXPECT_EQ(SettingsWord(306), '.');
    EXPECT_EQ(SettingsBytes()[332], ',');
    EXPECT_EQ(g_international.Currency(), "$");
    for (int offset = 2; offset <= 10; offset += 2) EXPECT_EQ(SettingsWord(offset), 0) << offset;
}

TEST(SettingsBlock, FieldsByOffset) {
    ResetSettingsBlock();
    SetSettingsWord(192, -1);  // BREAKOFF
    EXPECT_EQ(g_settings.break_off, -1);
    g_settings.application_saving = 0;
    EXPECT_EQ(SettingsWord(222), 0);
    // A word takes two bytes, so one starting at the last byte would end outside the block; the
    // write is dropped and the read gives 0.
    SetSettingsWord(kSettingsBlockBytes - 1, 7);  // runs past the block: ignored
    EXPECT_EQ(SettingsWord(kSettingsBlockBytes - 1), 0);
    EXPECT_EQ(SettingsWord(-2), 0);
}

TEST(SettingsBlock, InternationalSettingsFollowTheBlock) {
    ResetSettingsBlock();
    g_settings.thousands_separator = '.';
    g_settings.decimal_point = ',';
    g_settings.argument_separator = ';';
    SetSettingsCurrency("DM-long-currency-text");  // cut to 15 characters
    UpdateInternationalFromSettings();
    EXPECT_EQ(g_international.thousands, '.');
    EXPECT_EQ(g_international.decimal, ',');
    EXPECT_EQ(g_international.argument, ';');
    EXPECT_EQ(g_international.Currency(), "DM-long-currenc");
    g_settings.argument_separator = 0;  // no character: the default
    UpdateInternationalFromSettings();
    EXPECT_EQ(g_international.argument, ',');
    // No update call is needed here, and the defaults are back for whatever test runs next.
    ResetSettingsBlock();
    EXPECT_EQ(g_international.decimal, '.');
}

TEST(SettingsBlock, SettingsStrings) {
    ResetSettingsStrings();
    // The explicit length of 12 carries the zero byte and "junk" into the call; a view made from
    // the literal alone would stop after "APP.HLP".
    SetSettingsString(kHelpFileString, std::string_view("APP.HLP\0junk", 12));
    EXPECT_EQ(SettingsString(6), "APP.HLP");
    SetSettingsString(8, "ignored");
    EXPECT_EQ(SettingsString(8), "");
    EXPECT_EQ(SettingsString(0), "");
    ResetSettingsStrings();
    EXPECT_EQ(SettingsString(kHelpFileString), "");
}

}  // namespace
}  // namespace sheet
