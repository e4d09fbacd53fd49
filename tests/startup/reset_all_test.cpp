// One reset of the whole program: a record of every floor, left changed by an earlier run,
// is fresh again; the shutdown steps are in their slots; the ports are installed.
#include "startup/reset_all.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "calc/parser.h"
#include "calc/recalc.h"
#include "commands/file_utils.h"
#include "commands/worksheet_commands.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "macro/engine.h"
#include "pc/dos_file.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/video.h"
#include "screen/mouse_events.h"
#include "screen/video.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/program.h"
#include "startup/read_key.h"
#include "files/app_file.h"
#include "ui/menu.h"
#include "ui/menu_tree.h"
#include "ui/message_table.h"
#include "ui/resources.h"
#include "vm/init.h"
#include "vm/virtual_store.h"

namespace {

// Set by the exit handler that the first test registers. It stays false if the reset dropped that
// handler.
bool g_handler_ran = false;

class ResetAllTest : public ::testing::Test {
protected:
    // Only the machine is reset here. The program's own records are left to each test, because
    // resetting them is what is being tested.
    void SetUp() override {
        pc::MachineConfig config;
        config.display = pc::Display::Headless;
        pc::ResetMachine(config);
        g_handler_ran = false;
    }
    // The records are global, so what a test changed would otherwise carry over into the next one.
    void TearDown() override { startup::ResetAll(); }

    // Ending the program is signalled by throwing core::ProgramEnd. Catching it here lets a test
    // go on and look at what the shutdown steps left behind.
    static void End() {
        try {
            core::EndProgram();
        } catch (const core::ProgramEnd&) {
        }
    }
};

// Each record gets a value that differs from its fresh one, then a single reset must bring all of
// them back. A record added to the reset needs a line in both halves: without the change
// beforehand, its check would pass even if the reset skipped it.
TEST_F(ResetAllTest, EveryFloorStartsFresh) {
    // What a run leaves behind, floor by floor.
    core::g_keys.mode = core::kModeMenu;
    ASSERT_TRUE(core::PushKey('a'));
    core::RegisterExitHandler([] { g_handler_ran = true; });
    // This source answers every message number with the same text. If it survived the reset, both
    // message checks below would read "table".
    core::SetMessageSource([](int, std::string& out) {
        out = "table";
        return true;
    });
    vm::g_startup_settings.swap_file = "C:\\BSC1";
    sheet::g_settings.break_off = -1;
    sheet::g_state.default_label_prefix = '^';
    ASSERT_EQ(sheet::PushInt16(1), sheet::StackStatus::kOk);
    calc::g_recalc.needed = true;
    calc::g_compile.fill = 12;
    screen::g_display.set_up = true;
    screen::g_mouse_events.present = true;
    ui::SetMenuPresentation(true);
    macro::g_engine.level = 2;
    commands::g_input_range.first_row = 3;
    commands::g_start_directory = "C:\\WORK";
    startup::g_paths.data_file = "C:\\WORK\\BUDGET.WK1";
    ui::g_message_table.entry_count = 5;
    // Zero counts as a changed value here, because the fresh state is -1.
    ui::g_menu_roots.root = 0;
    ui::g_resource_blocks.loaded = true;
    files::g_loaded_application.application_saving = 7;

    startup::ResetAll();

    EXPECT_EQ(core::g_keys.mode, core::kModeReady);
    EXPECT_TRUE(core::TypeAheadEmpty());
    EXPECT_TRUE(core::g_keys.break_permission);
    EXPECT_EQ(core::Message(core::kMessageEnterDataFile), "") << "no message table";
    // This message has a text of its own, so it can be shown even before a message table is
    // loaded.
    EXPECT_EQ(core::Message(core::kMessageCantOpen), "Can't open file");
    EXPECT_EQ(vm::g_startup_settings.swap_file, "");
    EXPECT_EQ(sheet::g_settings.break_off, 0);
    EXPECT_EQ(sheet::g_state.default_label_prefix, '\'');
    EXPECT_EQ(sheet::StackDepth(), 0);
    EXPECT_FALSE(calc::g_recalc.needed);
    EXPECT_EQ(calc::g_compile.fill, 0);
    EXPECT_FALSE(screen::g_display.set_up);
    EXPECT_FALSE(screen::g_mouse_events.present);
    EXPECT_EQ(ui::g_menu.presentation, ui::kRingMenu);
    EXPECT_EQ(macro::g_engine.level, 0);
    EXPECT_FALSE(commands::InputRangeActive());
    EXPECT_EQ(commands::g_start_directory, "");
    EXPECT_EQ(startup::g_paths.data_file, "");
    EXPECT_EQ(ui::g_message_table.entry_count, 0);
    EXPECT_EQ(ui::g_menu_roots.root, -1);
    EXPECT_FALSE(ui::g_resource_blocks.loaded);
    EXPECT_EQ(files::g_loaded_application.application_saving, 0);
    // Comes after the other checks because it runs the shutdown steps, which may change the
    // records being compared.
    End();
    EXPECT_FALSE(g_handler_ran) << "the exit handlers of the earlier run are forgotten";
}

TEST_F(ResetAllTest, TheShutdownStepsAreInTheirSlots) {
    startup::ResetAll();
    // Gives the shutdown something to undo: the vector checked below would be empty anyway without
    // this call.
    startup::HookCtrlBreak();
    // A folder of this run's own: test binaries may run side by side.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("sheetrun-reset-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_EQ(pc::DosMapDrive('D', folder.string()), pc::DosError::None);
    pc::DosHandle h = -1;
    // The file is left open on purpose. The test never closes the handle, so a count of zero
    // afterwards must come from the shutdown.
    ASSERT_EQ(pc::DosCreate("D:\\RESET", 0, h), pc::DosError::None);
    End();
    EXPECT_FALSE(static_cast<bool>(pc::g_vectors.ctrl_break)) << "Ctrl+Break unhooked";
    EXPECT_EQ(pc::DosOpenFileCount(), 0) << "every file closed";
    std::filesystem::remove_all(folder);
}

TEST_F(ResetAllTest, MessagesReachTheScreenAndAreAcknowledged) {
    startup::ResetAll();
    // Two bells are expected below: one when the message appears and one for this key. After it
    // the queue is empty, and the wait ends without a key.
    ASSERT_TRUE(pc::BiosPushKey({'x', 0x2D}));  // not an acknowledgement: beeps again
    core::ShowMessage(core::kMessageCantOpen, {"X"});
    std::string row;
    // The low byte of a screen cell is the character; the rest is masked off. The 18 columns read
    // are exactly the length of "Can't open file: X".
    for (int c = 0; c < 18; ++c) row += static_cast<char>(pc::ScreenCell(0, c) & 0xFF);
    EXPECT_EQ(row, "Can't open file: X");
    EXPECT_EQ(pc::ToneCount(screen::kBellFrequency, screen::kBellMilliseconds), 2);
    EXPECT_EQ(core::g_key_event.key, core::key::kNone) << "then no input came: the wait ended";
}

}  // namespace
