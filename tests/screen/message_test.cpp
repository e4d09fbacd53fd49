// The message display: where and how a message is shown, what acknowledges it, and what
// it does to the keys typed before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_state.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "pc/video.h"
#include "screen/video.h"
#include "screen/worksheet_screen.h"
#include "sheet/settings_block.h"
#include "startup/read_key.h"
#include "startup/reset_all.h"
#include "support/harness.h"

namespace {

// Runs a small program under a test harness: it applies the settings named by the arguments, marks
// row 5, shows a message, and marks row 10 once the message display has returned. A test starts
// it, sends keys and reads rows, attributes and the bell count while the program waits. Row 5 thus
// tells whether the screen was cleared, and row 10 whether the message was acknowledged. The marks
// must go in on either side of the message call, after any drawing asked for.
constexpr uint16_t kGrey = 0x0700;

// Shows "Disk full" with the settings the arguments name, then marks row 10 with "D" once
// the display has returned.
void ShowThenMark(std::vector<std::string> args) {
    startup::ResetAll();  // the message line and the key pipeline as core's ports
    startup::HookCtrlBreak();
    std::string text = "Disk full";
    for (const std::string& a : args) {
        if (a == "status") sheet::g_settings.messages_on_status_line = 1;
        if (a == "narrow") sheet::g_settings.usable_width = 40;
        if (a == "suspended") screen::g_display.suspended = true;
        if (a == "set-up") screen::g_display.set_up = true;
        if (a == "bell-off") sheet::g_settings.bell_off = 1;
        if (a == "enter-typed") core::PushKey(core::key::kEnter);
        if (a == "long") text = std::string(100, 'L');
        if (a == "drawn") screen::DrawWholeScreen();
    }
    pc::ScreenCell(5, 0) = kGrey | 'o';
    core::ShowText(text);
    pc::ScreenCell(10, 0) = kGrey | 'D';
    // Waits once more, so that the test can look at the marked screen before the program ends.
    startup::ReadKey();
    core::EndProgram();
}

class MessageTest : public ::testing::Test {
protected:
    bool Returned() const { return h_.Row(10) == "D"; }
    support::Harness h_{ShowThenMark};
};

TEST_F(MessageTest, ShownOnLineOneInTheErrorColourOnAClearedScreen) {
    h_.Start({});
    EXPECT_EQ(h_.Row(0), "Disk full");
    EXPECT_EQ(h_.Attribute(0, 0), 0xCF);
    EXPECT_EQ(h_.Attribute(0, 79), 0xCF);
    EXPECT_EQ(h_.Row(5), "") << "the screen was not set up: cleared first";
    EXPECT_EQ(h_.BellCount(), 1);
    EXPECT_FALSE(Returned());
}

TEST_F(MessageTest, OnlyEnterEscOrABreakAcknowledge) {
    struct Case {
        const char* keys;
        bool acknowledged;
    };
    const Case cases[] = {
        {"~", true}, {"{ESC}", true}, {"{CTRL-BREAK}", true}, {"x", false}, {"{F10}", false}, {"{DOWN}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        h_.Start({});
        h_.Keys(c.keys);
        EXPECT_EQ(Returned(), c.acknowledged);
        // The message itself beeps once, and a key that is not accepted adds one.
        EXPECT_EQ(h_.BellCount(), c.acknowledged ? 1 : 2) << "each other key beeps again";
    }
}

TEST_F(MessageTest, SettingsPlaceAndSizeTheLine) {
    h_.Start({"status", "narrow"});
    EXPECT_EQ(h_.Row(0), "");
    EXPECT_EQ(h_.Row(24), "Disk full");
    // A usable width of 40 colours columns 0 to 39 and leaves column 40 alone.
    EXPECT_EQ(h_.Attribute(24, 39), 0xCF);
    EXPECT_EQ(h_.Attribute(24, 40), 0x07);

    h_.Start({"long"});
    EXPECT_EQ(h_.Row(0), std::string(80, 'L'));
}

TEST_F(MessageTest, WrongKeysBeepEachTimeAndTheLineIsRepaired) {
    h_.Start({"drawn"});
    EXPECT_EQ(h_.Row(0), "Disk full");
    EXPECT_EQ(h_.Attribute(0, 20), 0xCF);
    h_.Keys("xy{F10}{DOWN}a");
    EXPECT_FALSE(Returned());
    // One beep for the message and one for each of the five keys; Esc adds none.
    EXPECT_EQ(h_.BellCount(), 6);
    h_.Keys("{ESC}");
    EXPECT_TRUE(Returned());
    EXPECT_EQ(h_.BellCount(), 6);
    EXPECT_EQ(h_.Row(0), "A1:") << "the control panel is drawn again";
    EXPECT_EQ(h_.Attribute(0, 20), 0x71);
}

TEST_F(MessageTest, KeysTypedBeforeAreDropped) {
    h_.Start({"enter-typed"});
    // The Enter was queued before the message appeared, so it must not acknowledge something the
    // user had not seen.
    EXPECT_FALSE(Returned());
    h_.Keys("~");
    EXPECT_TRUE(Returned());
}

TEST_F(MessageTest, SuspendedDisplayShowsNothingButStillWaits) {
    h_.Start({"suspended"});
    EXPECT_EQ(h_.Row(0), "");
    EXPECT_FALSE(Returned());
    h_.Keys("~");
    EXPECT_TRUE(Returned());
}

TEST_F(MessageTest, SetUpScreenIsKept) {
    h_.Start({"set-up", "bell-off"});
    EXPECT_EQ(h_.Row(5), "o");
    EXPECT_EQ(h_.BellCount(), 0);
}

TEST_F(MessageTest, EndOfInputLetsTheCallerFinish) {
    h_.Start({});
    // With no more input the wait has to give up by itself, otherwise the mark in row 10 would
    // never be written.
    h_.Finish();
    EXPECT_TRUE(Returned());
    EXPECT_EQ(h_.ExitCode(), 0);
}

}  // namespace
