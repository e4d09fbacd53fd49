// Command dispatch: what each kind of table entry does, installed handlers, and the one path
// of the commands still to come.
#include "ui/menu_dispatch.h"

#include <gtest/gtest.h>

#include "core/key_state.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "screen/video.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"

namespace ui {
namespace {

int Bells() {
    return pc::ToneCount(screen::kBellFrequency, screen::kBellMilliseconds);
}

class MenuDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::ResetMachine(pc::MachineConfig{});
        core::ResetKeyState();
        sheet::g_settings = {};
        sheet::g_state = {};
        ResetMenuHandlers();
    }
    void TearDown() override { ResetMenuHandlers(); }
};

TEST_F(MenuDispatch, TableEntries) {
    struct Case {
        int code;
        MenuResult result;
        int16_t command_result;  // left in the key record
        int bells;
        int unavailable;
    };
    const Case cases[] = {
        {1000, MenuResult::kStay, 1000, 0, 0},
        {1047, MenuResult::kStay, 1047, 0, 0},
        {1020, MenuResult::kStay, 1020, 0, 0},
        {1044, MenuResult::kDone, 1044, 0, 0},  // an answer of a small menu
        {1139, MenuResult::kDone, 1139, 0, 0},
        {1001, MenuResult::kNothing, 0, 1, 0},  // the bell command
        {1137, MenuResult::kNothing, 0, 1, 0},  // no shell in this program
        {5026, MenuResult::kNothing, 0, 1, 0},  // the 5000 series only rings
        {3002, MenuResult::kNothing, 0, 1, 0},
        {1100, MenuResult::kNothing, 0, 0, 0},  // an empty entry
        {1500, MenuResult::kNothing, 0, 0, 0},  // beyond the table
        {999, MenuResult::kNothing, 0, 0, 0},
        {1141, MenuResult::kBack, 0, 0, 0},
        {1142, MenuResult::kBackTwo, 0, 0, 0},
        {2000, MenuResult::kDone, 2000, 0, 0},  // restart, once the menu is closed
        {1028, MenuResult::kNothing, 0, 1, 1},  // still to come
        {1048, MenuResult::kNothing, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(DispatchMenuCommand(c.code), c.result) << c.code;
        EXPECT_EQ(core::g_key_event.command_result, c.command_result) << c.code;
        EXPECT_EQ(Bells(), c.bells) << c.code;
        EXPECT_EQ(g_unavailable_commands.count, c.unavailable) << c.code;
    }
    EXPECT_EQ(g_unavailable_commands.last_code, 1048);
}

TEST_F(MenuDispatch, TheBellSettingSilencesIt) {
    sheet::g_settings.bell_off = 1;
    EXPECT_EQ(DispatchMenuCommand(5026), MenuResult::kNothing);
    EXPECT_EQ(Bells(), 0);
}

TEST_F(MenuDispatch, RecalculationMode) {
    EXPECT_EQ(DispatchMenuCommand(1003), MenuResult::kDone);
    EXPECT_EQ(sheet::g_state.automatic_recalculation, 0);
    EXPECT_EQ(DispatchMenuCommand(1002), MenuResult::kDone);
    EXPECT_NE(sheet::g_state.automatic_recalculation, 0);
}

MenuResult Abandon(int code) {
    core::g_key_event.command_result = static_cast<int16_t>(code + 1);
    return MenuResult::kAbandon;
}

TEST_F(MenuDispatch, InstalledHandlersTakeOver) {
    SetMenuHandler(1028, 1029, Abandon);
    EXPECT_EQ(DispatchMenuCommand(1029), MenuResult::kAbandon);
    EXPECT_EQ(core::g_key_event.command_result, 1030);
    EXPECT_EQ(g_unavailable_commands.count, 0);
    EXPECT_EQ(GetMenuHandler(1030), &CommandNotYetAvailable);  // its neighbour is not touched
    ResetMenuHandlers();
    EXPECT_EQ(GetMenuHandler(1028), &CommandNotYetAvailable);
}

}  // namespace
}  // namespace ui
