/*
 * Checks how the startup settings are derived from TMP, VMPATH and NOEMS: the swap directory, the
 * swap file's name and drive, and whether EMS is disabled. Start already reads the environment
 * once with its own values, so the tests change variables or files afterwards and call
 * ReadEnvironment again before looking at g_startup_settings. The last test goes on to allocate
 * pages, to show what an empty swap file name leads to.
 */
#include "vm/init.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "pc/dos_file.h"
#include "pc/machine.h"
#include "vm/store_fixture.h"
#include "vm/virtual_store.h"

namespace vm_test {
namespace {

using Env = std::optional<std::string>;

// Drive T: holds the folders SUB and OTHER and a file NOTADIR; the current directory is
// T:\OTHER.
class StartupSettingsTest : public StoreTest {
  protected:
    // Variables are set after Start because Start overwrites TMP, VMPATH and NOEMS. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    void Prepare(Env tmp, Env vmpath) {
        Start({});
        std::filesystem::create_directory(folder_ / "sub");
        std::filesystem::create_directory(folder_ / "other");
        std::ofstream(folder_ / "notadir") << "x";
        ASSERT_EQ(pc::DosSetCurrentDrive(kDriveNumber), pc::DosError::None);
        ASSERT_EQ(pc::DosChangeDirectory("T:\\OTHER"), pc::DosError::None);
        pc::SetEnvironment("TMP", tmp);
        pc::SetEnvironment("VMPATH", vmpath);
        vm::ReadEnvironment();
    }
};

TEST_F(StartupSettingsTest, SwapFileGoesToTmpElseTheSwapDirectoryElseTheCurrentOne) {
    struct Case {
        const char* name;
        Env tmp;
        Env vmpath;
        const char* swap_directory;
        const char* swap_file;
    };
    // The swap directory follows VMPATH, else the current directory, and is kept even if it names
    // no folder. The swap file tries TMP first and skips any candidate that is not an existing
    // folder.
    const Case cases[] = {
        {"TMP wins", "T:\\", "T:\\SUB", "T:\\SUB", "T:\\BSC1"},
        {"VMPATH in upper case", std::nullopt, "t:\\sub", "T:\\SUB", "T:\\SUB\\BSC1"},
        {"TMP names no folder", "T:\\MISSING", "T:\\SUB", "T:\\SUB", "T:\\SUB\\BSC1"},
        {"TMP names a file", "T:\\NOTADIR", "T:\\SUB", "T:\\SUB", "T:\\SUB\\BSC1"},
        {"neither set", std::nullopt, std::nullopt, "T:\\OTHER", "T:\\OTHER\\BSC1"},
        {"VMPATH names no folder", std::nullopt, "T:\\MISSING", "T:\\MISSING", "T:\\OTHER\\BSC1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.tmp, c.vmpath);
        EXPECT_EQ(vm::g_startup_settings.swap_directory, c.swap_directory);
        EXPECT_EQ(vm::g_startup_settings.swap_file, c.swap_file);
        EXPECT_EQ(vm::g_startup_settings.swap_drive, kDriveNumber);
    }
}

TEST_F(StartupSettingsTest, SwapNameSkipsNamesThatExist) {
    Start({});
    std::ofstream(folder_ / "BSC1") << "x";
    std::ofstream(folder_ / "bsc2") << "x";  // names match without regard to case
    // A taken name beyond the gap: the search stops at the first free number, 3.
    std::ofstream(folder_ / "BSC4") << "x";
    vm::ReadEnvironment();
    EXPECT_EQ(vm::g_startup_settings.swap_file, "T:\\BSC3");
    // Nothing is created until the store needs the disk.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "BSC3"));
}

TEST_F(StartupSettingsTest, NoemsDisablesEmsWhateverItsValue) {
    struct Case {
        Env value;
        bool disabled;
    };
    // An empty value still counts as set; only nullopt removes the variable.
    for (const Case& c :
         {Case{"1", true}, Case{"", true}, Case{"0", true}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(c.value.value_or("unset"));
        Start({});
        pc::SetEnvironment("NOEMS", c.value);
        vm::ReadEnvironment();
        EXPECT_EQ(vm::g_startup_settings.ems_disabled, c.disabled);
    }
}

TEST_F(StartupSettingsTest, FolderTooDeepForANameLeavesNoSwapFile) {
    Start({.paragraphs = 4 * kPage});
    // "T:\" and a folder of 60 characters leave no room for "\BSC1" within 66.
    const std::string deep(60, 'D');
    // The full path would take 3 + 60 + 5 = 68 characters.
    std::filesystem::create_directory(folder_ / deep);
    pc::SetEnvironment("TMP", "T:\\" + deep);
    vm::ReadEnvironment();
    EXPECT_EQ(vm::g_startup_settings.swap_file, "");
    EXPECT_EQ(vm::g_startup_settings.swap_drive, -1);
    // The first page that needs the disk then finds none.
    for (int i = 0; i < 4; ++i) vm::AllocateLowPage();
    // Four pages of 1024 paragraphs use up the 4096 available and there is no EMS, so the fifth
    // must go to disk.
    EXPECT_EQ(EndingMessage([] { vm::AllocateLowPage(); }),
              "Out of memory. Press [Enter] and save your data");
}

}  // namespace
}  // namespace vm_test
