// The harness itself, driving a tiny program that writes the keys it reads to the screen.
#include "support/harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/program_end.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace {

constexpr uint8_t kTyped = 0x1F;
bool g_exit_handler_ran = false;

void Text(int row, const std::string& s) {
    for (size_t c = 0; c < 80; ++c)
        pc::ScreenCell(row, static_cast<int>(c)) =
            static_cast<uint16_t>(0x0700 | (c < s.size() ? static_cast<uint8_t>(s[c]) : ' '));
}

// Characters go on the screen from the top left, Enter starts a new row, Esc rings the
// bell, "q" ends the program; other keys are shown on row 22, mouse events on row 20,
// Ctrl+Break on row 21 and the shift flags on row 23. The arguments are on row 24.
void Echo(std::vector<std::string> args) {
    core::RegisterExitHandler([] { g_exit_handler_ran = true; });
    std::string joined;
    for (const std::string& a : args) joined += (joined.empty() ? "" : " ") + a;
    Text(24, joined);
    pc::MouseReset();
    pc::MouseSetHandler(0x7F, [](uint16_t events, uint16_t buttons, int x, int y) {
        char line[64];
        std::snprintf(line, sizeof line, "mouse %02X %d %d %d", events, buttons, x, y);
        Text(20, line);
    });
    pc::g_vectors.ctrl_break = [] { Text(21, "break"); };
    int row = 0, column = 0;
    for (;;) {
        pc::g_video.cursor_row = row;
        pc::g_video.cursor_column = column;
        char flags[16];
        std::snprintf(flags, sizeof flags, "flags %02X", pc::BiosShiftFlags());
        Text(23, flags);
        if (!pc::BiosKeyReady()) {
            if (!pc::WaitForInput(-1)) core::EndProgram();
            continue;
        }
        const pc::BiosKey k = pc::BiosReadKey();
        if (k.ascii == 13) {
            ++row, column = 0;
        } else if (k.ascii == 27) {
            pc::Tone(1400, 85);
        } else if (k.ascii == 'q') {
            core::EndProgram();
        } else if (k.ascii >= 32) {
            pc::ScreenCell(row, column++) = static_cast<uint16_t>(kTyped << 8 | k.ascii);
        } else {
            char line[32];
            std::snprintf(line, sizeof line, "key %04X", k.word());
            Text(22, line);
        }
    }
}

TEST(Harness, TypedKeysReachTheProgramInOrder) {
    support::Harness h(Echo);
    h.Start({"APP", "DATA.WK1"});
    EXPECT_EQ(h.Row(24), "APP DATA.WK1");
    EXPECT_TRUE(h.Keys("ab~c\xC3\xA9"));
    EXPECT_EQ(h.Row(0), "ab");
    EXPECT_EQ(h.Row(1), "c\u00E9");
    EXPECT_EQ(h.Attribute(0, 0), kTyped);
    EXPECT_EQ(h.Attribute(0, 2), 0x07);
    const support::CursorPosition cursor = h.Cursor();
    EXPECT_EQ(cursor.row, 1);
    EXPECT_EQ(cursor.column, 2);
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(h.PendingKeys(), 0u);
    EXPECT_FALSE(h.Ended());
}

TEST(Harness, KeysArriveAsBiosPairs) {
    support::Harness h(Echo);
    h.Start();
    struct Case {
        const char* script;
        const char* row22;
    } cases[] = {
        {"{CTRL-LEFT}", "key 7300"},
        {"{F1}", "key 3B00"},
        {"{ALT-A}", "key 1E00"},
        {"{BTAB}", "key 0F00"},
        {"{CTRL-C}", "key 2E03"},
    };
    for (const Case& c : cases) {
        h.Keys(c.script);
        EXPECT_EQ(h.Row(22), c.row22) << c.script;
    }
}

TEST(Harness, BellsAndTypeAhead) {
    support::Harness h(Echo);
    h.Start();
    h.Keys("{ESC 3}");
    EXPECT_EQ(h.BellCount(), 3);
    EXPECT_EQ(h.ToneCount(), 3);
    // Type-ahead goes straight into the BIOS buffer and waits there until the program runs.
    h.PushBiosKey({'x', 0x2D});
    h.PushBiosKey({'y', 0x15});
    EXPECT_EQ(h.Row(0), "");
    h.RunUntilIdle();
    EXPECT_EQ(h.Row(0), "xy");
}

TEST(Harness, MouseBreakAndLockKeys) {
    support::Harness h(Echo);
    h.Start();
    h.Keys("{CLICK 3 2}");
    // The release comes with the press, at column 3 * 8 and row 2 * 16 pixels.
    EXPECT_EQ(h.Row(20), "mouse 04 0 24 32");
    h.Keys("{RCLICK 0 1}");
    EXPECT_EQ(h.Row(20), "mouse 10 0 0 16");
    h.Keys("{CTRL-BREAK}");
    EXPECT_EQ(h.Row(21), "break");
    EXPECT_EQ(h.Row(22), "");  // the break comes through the hook alone: no key follows it
    h.Keys("{SCROLLLOCK}");
    EXPECT_EQ(h.Row(23), "flags 10");
    h.Keys("{CAPSLOCK}{SCROLLLOCK}");
    EXPECT_EQ(h.Row(23), "flags 40");
}

TEST(Harness, TheProgramMayEndByItself) {
    support::Harness h(Echo);
    h.Start();
    h.Keys("aqbc");
    EXPECT_TRUE(h.Ended());
    EXPECT_EQ(h.ExitCode(), 0);
    EXPECT_EQ(h.Row(0), "a");
    EXPECT_EQ(h.PendingKeys(), 2u);  // never asked for
    h.Keys("z");                     // nothing runs any more
    EXPECT_EQ(h.Row(0), "a");
}

TEST(Harness, FinishEndsTheProgramNormally) {
    g_exit_handler_ran = false;
    support::Harness h(Echo);
    h.Start();
    h.Keys("a");
    EXPECT_FALSE(g_exit_handler_ran);
    h.Finish();
    EXPECT_TRUE(h.Ended());
    EXPECT_EQ(h.ExitCode(), 0);
    EXPECT_TRUE(g_exit_handler_ran);
    EXPECT_EQ(h.Row(0), "a");  // the screen stays readable
}

TEST(Harness, TheDestructorFinishes) {
    g_exit_handler_ran = false;
    {
        support::Harness h(Echo);
        h.Start();
        h.Keys("a");
    }
    EXPECT_TRUE(g_exit_handler_ran);
}

TEST(Harness, StartAgainResetsTheMachine) {
    support::Harness h(Echo);
    h.Start();
    h.Keys("ab{ESC}");
    ASSERT_EQ(h.BellCount(), 1);
    h.Start({"AGAIN"});
    EXPECT_EQ(h.Row(0), "");
    EXPECT_EQ(h.BellCount(), 0);
    EXPECT_EQ(h.Row(24), "AGAIN");
    h.Keys("c");
    EXPECT_EQ(h.Row(0), "c");
}

support::Harness* g_failing = nullptr;

TEST(Harness, ABadKeyScriptFailsTheTest) {
    support::Harness h(Echo);
    h.Start();
    g_failing = &h;
    EXPECT_NONFATAL_FAILURE(g_failing->Keys("a{NOSUCH}"), "no key {NOSUCH}");
    EXPECT_EQ(h.Row(0), "");  // nothing of it was queued
}

void Returns(std::vector<std::string>) {}

TEST(Harness, AProgramThatReturnsFailsTheTest) {
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            support::Harness h(Returns);
            h.Start();
        },
        "returned instead of ending");
}

}  // namespace
