// The command loop in READY: what each key does, the overwrite flag, the value stack check,
// Ctrl+Break, the menu key and type-ahead, on a program that has reached the loop.
#include "commands/worksheet_commands.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "macro/engine.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "startup_fixture.h"
#include "ui/messages.h"

namespace startup_test {
namespace {

class CommandLoopTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        Write("APP.OVR", Build({}));
        Start({"D:\\APP"});
        ASSERT_EQ(h_.Row(0), kReadyLine1);
        ASSERT_FALSE(h_.Ended());
    }
};

TEST_F(CommandLoopTest, KeysWithoutAHandlerSoundTheBell) {
    struct Case {
        const char* keys;
        int bells;
    };
    const Case cases[] = {
        {"{F10}", 1},     // graphs are not in this program
        {"{F7}", 1},      // nor queries
        {"{F8}", 1},      // nor tables
        {"{ALT-F1}", 1},  // no command
        {"{SHIFT-F5}", 1},
        {"{ALT-B}", 1},   // no macro named "\B"
        {"{F6}", 1},      // one window: nothing to switch to
        {"{UP}", 1},      // A1: nothing above it
        {"a/<~", 0},      // a cell entry that takes "/" and "<" as text
        {"{F9}{F2}~{F5}{ESC}{DEL}{ESC}~", 0},
        {"{DOWN}{UP}{RIGHT}{LEFT}{PGDN}{PGUP}{HOME}{END}{DOWN}{TAB}{BTAB}", 0},
        {"{CTRL-C}{CTRL-BREAK}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const int before = h_.BellCount();
        h_.Keys(c.keys);
        EXPECT_EQ(h_.BellCount() - before, c.bells);
        EXPECT_FALSE(h_.Ended());
    }
}

TEST_F(CommandLoopTest, NonCharacterKeysClearTheOverwriteFlag) {
    h_.Keys("{INS}");
    EXPECT_EQ(core::g_key_event.overwrite, 1);
    h_.Keys("a");
    EXPECT_EQ(core::g_key_event.overwrite, 1) << "a character starts an entry that overwrites";
    h_.Keys("{DOWN}");
    EXPECT_EQ(core::g_key_event.overwrite, 0);
    h_.Keys("{INS}/");
    EXPECT_EQ(core::g_key_event.overwrite, 0) << "the menu key clears it too";
}

TEST_F(CommandLoopTest, KeysOtherThanMovementClearTheEndPrefix) {
    for (const char* keys : {"{END}{CALC}", "{END}{F10}", "{END}~", "{END}{EDIT}~"}) {
        SCOPED_TRACE(keys);
        h_.Keys(keys);
        EXPECT_EQ(core::g_key_event.end_prefix, 0);
    }
    h_.Keys("{END}");
    EXPECT_EQ(core::g_key_event.end_prefix, 1) << "End alone sets it";
    h_.Keys("{END}");
    EXPECT_EQ(core::g_key_event.end_prefix, 0) << "a second End toggles it off";
}

TEST_F(CommandLoopTest, ALeftOverValueStackLevelIsReportedAndReset) {
    ui::UseStandardMessages();
    ASSERT_EQ(sheet::PushInt16(1), sheet::StackStatus::kOk);
    h_.Keys("a~");  // an entry made and stored; the next turn finds the level
    EXPECT_EQ(h_.Row(0), "Internal Error -- Stack Level");
    h_.Keys("~");
    EXPECT_EQ(sheet::StackDepth(), 0);
    EXPECT_FALSE(h_.Ended());
    core::SetMessageSource({});
}

TEST_F(CommandLoopTest, CtrlBreakWithBreakOffRings) {
    sheet::g_settings.break_off = -1;
    h_.Keys("{CTRL-BREAK}");
    EXPECT_EQ(h_.BellCount(), 1);
    EXPECT_EQ(core::g_keys.break_flag, 0);
}

TEST_F(CommandLoopTest, MenuKeyRefusedWhileDisabledOrInAnInputRange) {
    core::g_keys.menu_key_disabled = true;
    h_.Keys("/");
    EXPECT_EQ(h_.BellCount(), 1);
    core::g_keys.menu_key_disabled = false;
    commands::g_input_range = {1, 1, 3, 3};
    h_.Keys("/");
    EXPECT_EQ(h_.BellCount(), 2);
    commands::ResetInputRange();
    h_.Keys("/");
    EXPECT_EQ(h_.BellCount(), 2);
    EXPECT_EQ(core::g_keys.mode, core::kModeReady) << "the mode comes back after the menu";
}

TEST_F(CommandLoopTest, TypeAheadLosesNoKey) {
    for (int i = 0; i < 60; ++i) h_.PushBiosKey({0x00, 0x44});  // F10 sixty times
    h_.RunUntilIdle();
    EXPECT_EQ(h_.BellCount(), 60);
}

}  // namespace
}  // namespace startup_test
