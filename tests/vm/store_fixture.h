// A small emulated machine for the virtual store: an arena of a few pages, a few EMS pages
// and a host folder mapped as drive T: that receives the swap file (TMP=T:\).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/program_end.h"
#include "pc/dos_path.h"
#include "pc/ems.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "startup/reset_all.h"
#include "ui/messages.h"
#include "vm/init.h"
#include "vm/virtual_store.h"

namespace vm_test {

constexpr uint32_t kPage = 1024;  // paragraphs of one 16 KB page

struct MachineSetup {
    uint32_t paragraphs = 64 * kPage;  // conventional memory
    int ems_pages = 0;                 // 0: no EMS manager
    int grant_limit = -1;              // pages the manager really gives (-1: all it reports)
    bool noems = false;                // NOEMS in the environment
};

// Where a page lives: 'R' resident, 'E' EMS, 'S' swap file, '-' free.
inline char Medium(int page) {
    const uint8_t s = vm::g_pages.state[page];
    if (s & vm::kResident) return 'R';
    if (s & vm::kInEms) return 'E';
    if (s & vm::kInSwap) return 'S';
    return '-';
}

inline uint8_t PatternByte(uint8_t seed, uint32_t i) {
    return static_cast<uint8_t>(seed * 131u + i * 7u + (i >> 8));
}

class StoreTest : public ::testing::Test {
  protected:
    static constexpr char kDrive = 'T';
    static constexpr int kDriveNumber = kDrive - 'A';

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vmtest-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }

    void TearDown() override {
        EXPECT_EQ(vm::CheckStore(), "");
        vm::ReleaseAll();
        vm::SetErrorHooks({});
        vm::ResetStartupSettings();
        core::ResetExitHandlers();
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }

    void Start(const MachineSetup& setup) {
        pc::MachineConfig config;
        config.display = pc::Display::Headless;
        config.conventional_paragraphs = setup.paragraphs;
        config.ems_pages = setup.ems_pages;
        config.drives = {{kDrive, folder_.string()}};
        pc::ResetMachine(config);
        ASSERT_EQ(pc::DosMapDrive(kDrive, folder_.string()), pc::DosError::None);
        if (setup.grant_limit >= 0) pc::ResetEms(setup.ems_pages, setup.grant_limit);
        pc::SetEnvironment("TMP", "T:\\");
        pc::SetEnvironment("VMPATH", std::nullopt);
        pc::SetEnvironment("NOEMS", setup.noems ? std::optional<std::string>("1") : std::nullopt);
        startup::ResetAll();
        ui::UseStandardMessages();
        core::RegisterExitHandler(vm::ReleaseAll);
        std::fill(std::begin(pc::g_video.cells), std::end(pc::g_video.cells), uint16_t{0x0720});
        vm::ReadEnvironment();
        vm::Init();
    }

    static std::string Row0() {
        std::string text;
        for (int c = 0; c < pc::g_video.columns; ++c)
            text += static_cast<char>(pc::ScreenCell(0, c) & 0xFF);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    // Runs `action`, which must end the program; returns what the screen then shows.
    static std::string EndingMessage(const std::function<void()>& action) {
        try {
            action();
        } catch (const core::ProgramEnd& end) {
            EXPECT_EQ(end.exit_code, 0);
            return Row0();
        }
        ADD_FAILURE() << "the program did not end";
        return Row0();
    }

    // Writes a pattern of its own over the whole of `page`, and checks it.
    static void Fill(int page, uint8_t seed) {
        uint8_t* p = vm::PageForWriting(page);
        for (uint32_t i = 0; i < vm::kPageBytes; ++i) p[i] = PatternByte(seed, i);
    }
    static bool Holds(int page, uint8_t seed) {
        const uint8_t* p = vm::PageForReading(page);
        for (uint32_t i = 0; i < vm::kPageBytes; ++i)
            if (p[i] != PatternByte(seed, i)) return false;
        return true;
    }

    // Names of the files in the swap folder.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder_;
};

}  // namespace vm_test
