// A restart releases the menu tree and messages and runs start-up again from the resource
// block on: the tables come back from the file, the cache starts empty, and the worksheet
// is the application's again. Start-up runs here without a front end (no key is ever read),
// with the data-file reader's stand-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/messages.h"
#include "core/program_end.h"
#include "pc/dos_memory.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "startup/program.h"
#include "startup/program_file.h"
#include "startup/reset_all.h"
#include "startup_fixture.h"
#include "ui/menu_tree.h"
#include "ui/message_table.h"
#include "vm/init.h"
#include "vm/virtual_store.h"

namespace startup_test {
namespace {

std::string Label(int column, int row) {
    if (!sheet::Find(column, row)) return "(none)";
    std::string text(static_cast<size_t>(sheet::TextLength()), '\0');
    sheet::ReadText(text.data(), static_cast<int>(text.size()));
    return text;
}

TEST(RestartTest, ReloadsTheResourceBlockAndTheWorksheet) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "sheetrun-restart-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;

    support::TestApplication app;
    app.labels = {{1, 1, "loaded"}};
    app.extra_messages = {{1500, "first text", false}};
    const files::ApplicationImage image = support::MakeTestApplication(app);
    ASSERT_FALSE(image.main.empty());
    {
        std::ofstream f(folder / "APP.OVR", std::ios::binary);
        f.write(reinterpret_cast<const char*>(image.main.data()),
                static_cast<std::streamsize>(image.main.size()));
    }

    pc::MachineConfig config = support::HarnessConfig();
    config.drives = {{'D', folder.string()}};
    pc::ResetMachine(config);
    startup::ResetAll();
    startup::g_loaders = {ui::LoadResources, files::LoadApplicationSections, LoadEmptyDataFile};
    vm::g_startup_settings.ems_disabled = true;
    sheet::InitCellStore();
    startup::g_program_file.path = "D:\\APP.OVR";
    startup::g_paths.data_file = "D:\\DATA";
    ASSERT_EQ(startup::OpenProgramFile(false), startup::OpenStatus::kOk);
    startup::InitialiseApplication();

    EXPECT_EQ(core::Message(1500), "first text");
    EXPECT_NE(ui::FindMessageEntry(1500)->slot, ui::kNotInMemory) << "cached";
    EXPECT_EQ(Label(1, 1), "loaded");
    const int blocks = pc::DosBlocksInUse();
    const int open = pc::DosOpenFileCount();

    // The session changes the sheet and the menu tree; the file's pool text changes on disk
    // (same length, so the block stays where it is).
    ASSERT_EQ(sheet::PushString("changed"), sheet::StackStatus::kOk);
    ASSERT_EQ(sheet::StoreCompactLabel(1, 1, 0), sheet::StoreStatus::kOk);
    ASSERT_EQ(sheet::PushString("new"), sheet::StackStatus::kOk);
    ASSERT_EQ(sheet::StoreCompactLabel(3, 3, 0), sheet::StoreStatus::kOk);
    ui::NodeAt(static_cast<uint32_t>(ui::g_menu_roots.first_item))->access = ui::kDisabled;
    std::vector<uint8_t> changed = image.main;
    const std::string old_text = "first text";
    auto at = std::search(changed.begin(), changed.end(), old_text.begin(), old_text.end());
    ASSERT_NE(at, changed.end());
    *at = 'F';
    {
        std::ofstream f(folder / "APP.OVR", std::ios::binary);
        f.write(reinterpret_cast<const char*>(changed.data()),
                static_cast<std::streamsize>(changed.size()));
    }

    startup::Restart();
    EXPECT_EQ(ui::FindMessageEntry(1500)->slot, ui::kNotInMemory) << "the cache starts empty";
    EXPECT_EQ(core::Message(1500), "First text") << "read from the file again";
    EXPECT_EQ(Label(1, 1), "loaded");
    EXPECT_EQ(Label(3, 3), "(none)");
    EXPECT_EQ(ui::NodeAt(static_cast<uint32_t>(ui::g_menu_roots.first_item))->access, ui::kEnabled);
    EXPECT_EQ(sheet::CheckCellStore(), "");
    EXPECT_EQ(vm::CheckStore(), "");
    EXPECT_EQ(pc::DosBlocksInUse(), blocks) << "what the first start-up took is given back";
    EXPECT_EQ(pc::DosOpenFileCount(), open);

    ui::ReleaseResources();
    startup::CloseProgramFiles();
    startup::ResetLoaders();
    vm::ReleaseAll();
    core::ResetExitHandlers();
    pc::ResetMachine(support::HarnessConfig());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace startup_test
