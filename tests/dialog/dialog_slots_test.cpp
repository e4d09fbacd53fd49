// Dialog slots: each number leads to its variable, with its size and kind.
#include "dialog/dialog_slots.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sheet/scrambled_text.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"

namespace dialog {
namespace {

// Pins the map from slot numbers to memory: the first test compares the address and size for
// chosen slots, the others write through the slot functions and look at the named variable behind
// them. All slots lead into global storage, so SetUp resets the settings, the state and the dialog
// words before each test; otherwise a value written by one test would reach the next.
class DialogSlots : public ::testing::Test {
  protected:
    void SetUp() override {
        sheet::g_settings = {};
        sheet::g_state = {};
        ResetDialogWords();
    }
};

TEST_F(DialogSlots, NumbersLeadToTheirVariables) {
    // Byte pointers make the numbers in the table byte offsets, so a member that shifts inside its
    // struct shows up as a wrong address.
    auto* settings = reinterpret_cast<uint8_t*>(&sheet::g_settings);
    auto* state = reinterpret_cast<uint8_t*>(&sheet::g_state);
    struct Case {
        int slot;
        const uint8_t* bytes;
        int size;
    };
    // Slots 41 and 63 are callback words 0 and 22, so the index is the slot minus 41; 64 and -1
    // lie just outside the table and give null with size 0.
    const Case cases[] = {
        {0, reinterpret_cast<uint8_t*>(&g_dialog_words.work), 2},
        {1, settings + 2, 2},
        {12, reinterpret_cast<uint8_t*>(&sheet::g_settings.pull_down_menus), 2},
        {14, settings + 188, 2},
        {15, settings + 192, 2},
        {19, settings + 222, 2},
        {20, settings + 246, 20},
        {22, settings + 14, 20},
        {23, settings + 218, 2},
        {26, settings + 216, 2},
        {27, state + 0x1352, 8},
        {28, state + 0x134A, 8},
        {29, state + 0x1378, 2},
        {30, settings + 50, 2},
        {36, state + 0x147E, 20},
        {38, state + 0x135A, 8},
        {39, state + 0x1492, 2},
        {40, settings + 164, 2},
        {41, reinterpret_cast<uint8_t*>(&g_dialog_words.callback[0]), 2},
        {63, reinterpret_cast<uint8_t*>(&g_dialog_words.callback[22]), 2},
        {64, nullptr, 0},
        {-1, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlotBytes(c.slot), c.bytes) << c.slot;
        EXPECT_EQ(SlotSize(c.slot), c.size) << c.slot;
    }
}

TEST_F(DialogSlots, WordsBytesAndTexts) {
    SetSlotWord(16, -1);
    EXPECT_EQ(sheet::g_settings.ask_before_quit, -1);
    // Slot 30 is two bytes wide in the table above, but two separate settings share it, so a word
    // write here would overwrite both.
    SetSlotByte(30, 7);
    EXPECT_EQ(sheet::g_settings.security, 7);
    EXPECT_EQ(sheet::g_settings.range_entry_columns, 0);  // the byte beside it is left alone

    SetSlotText(31, "Header");
    EXPECT_STREQ(sheet::g_state.dialog_texts[0], "Header");
    EXPECT_EQ(SlotText(31), "Header");
    SetSlotText(22, "a text longer than twenty");
    EXPECT_EQ(SlotText(22), "a text longer than ");  // 19 characters and the NUL
    EXPECT_EQ(sheet::g_settings.dialog_text[19], '\0');

    // outside the table: reads nothing, writes nowhere
    SetSlotWord(64, 5);
    EXPECT_EQ(SlotWord(64), 0);
    EXPECT_EQ(SlotText(99), "");
}

TEST_F(DialogSlots, SecretsStayScrambled) {
    EXPECT_TRUE(SlotIsSecret(20));
    EXPECT_TRUE(SlotIsSecret(21));
    EXPECT_FALSE(SlotIsSecret(22));
    SetSlotText(21, "opensesame");
    // The stored bytes are compared over their full size with memcmp, because a string comparison
    // would stop at the first zero byte. Reading the slot back gives the plain text again.
    const sheet::SecretField expected = sheet::ScrambleSecret("opensesame");
    EXPECT_EQ(std::memcmp(sheet::g_settings.password, expected.data(), expected.size()), 0);
    EXPECT_EQ(SlotText(21), "opensesame");
}

}  // namespace
}  // namespace dialog
