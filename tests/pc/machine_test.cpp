// The machine as a whole: settings from the environment, the program's environment, reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos_faults.h"
#include "pc/dos_file.h"
#include "pc/dos_memory.h"
#include "pc/ems.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace pc_test {
namespace {

// Sets host variables for the life of the object and restores them afterwards.
class ScopedEnvironment {
public:
    // The old value is copied into a std::string before setenv runs, because the pointer from
    // getenv need not survive a change to the environment. Each name should appear once in the
    // list: the destructor restores in the order of saving, so a repeated name would end with the
    // value its first entry had set.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (const auto& [name, value] : vars) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
            setenv(name, value, 1);
        }
    }
    ~ScopedEnvironment() {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    // An empty optional means the variable did not exist, which differs from one set to an empty
    // string: the first is unset again, the second is set back.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Machine, SettingsComeFromTheEnvironment) {
    ScopedEnvironment env({{"SHEETRUN_DISPLAY", "headless"},
                           {"SHEETRUN_ADAPTER", "hercules"},
                           {"SHEETRUN_ROWS", "43"},
                           {"SHEETRUN_CONV_KB", "512"},
                           {"SHEETRUN_EMS_PAGES", "64"},
                           {"SHEETRUN_MOUSE", "0"},
                           {"SHEETRUN_KEYBOARD", "standard"},
                           {"SHEETRUN_DRIVES", "d=/tmp;E=/srv/data"},
                           {"SHEETRUN_PATH", "C:\\APPS;D:\\"}});
    pc::ConfigReport report;  // E: names a folder that need not exist here
    const pc::MachineConfig c = pc::ConfigFromEnvironment(report);
    EXPECT_EQ(c.display, pc::Display::Headless);
    EXPECT_EQ(c.adapter, pc::AdapterClass::Hercules);
    EXPECT_EQ(c.start_rows, 43);
    // A paragraph is 16 bytes, so one KB is 64 paragraphs and 512 KB gives 32768.
    EXPECT_EQ(c.conventional_paragraphs, 512u * 64u);
    EXPECT_EQ(c.ems_pages, 64);
    EXPECT_FALSE(c.mouse);
    EXPECT_FALSE(c.enhanced_keyboard);
    // The lower-case "d" of the setting comes back as 'D', and the order of the entries is kept.
    const std::vector<std::pair<char, std::string>> drives = {{'D', "/tmp"}, {'E', "/srv/data"}};
    EXPECT_EQ(c.drives, drives);
    EXPECT_EQ(c.dos_path, "C:\\APPS;D:\\");
}

TEST(Machine, OversizedMemorySettingsAreCutToWhatTheMachineCanHave) {
    // In paragraphs the first value would be 6,400,000,000, which does not fit in 32 bits, so the
    // limit has to hold for sizes whose product would wrap.
    ScopedEnvironment env({{"SHEETRUN_CONV_KB", "100000000"}, {"SHEETRUN_EMS_PAGES", "70000"}});
    pc::ConfigReport report;
    const pc::MachineConfig c = pc::ConfigFromEnvironment(report);
    EXPECT_TRUE(report.errors.empty());
    // This is an ASSERT because the next line indexes notes[1]. The notes follow the order in
    // which the settings are handled, with memory before EMS.
    ASSERT_EQ(report.notes.size(), 2u) << "each cut is noted";
    EXPECT_EQ(report.notes[1], "SHEETRUN_EMS_PAGES=70000: the manager counts its pages in 16 bits; taking 65535");
    EXPECT_EQ(c.conventional_paragraphs, pc::kDefaultArenaParagraphs) << "more could never be used";
    EXPECT_EQ(c.ems_pages, 0xFFFF) << "the manager counts its pages in 16 bits";
    // Runs the cut value through a real reset: both counts come back in 16-bit variables, where
    // 65535 is the largest number that fits.
    pc::ResetMachine(c);
    uint16_t unallocated = 0, total = 0;
    ASSERT_EQ(pc::EmsGetPageCounts(unallocated, total), pc::kEmsOk);
    EXPECT_EQ(unallocated, 0xFFFF);
    EXPECT_EQ(total, 0xFFFF);
    // The machine is global state, so the default is put back here to keep the huge page count
    // from reaching later tests.
    pc::ResetMachine(pc::MachineConfig{});
}

TEST(Machine, ThePathIsTheProgramsOwnAndOverridesWin) {
    ScopedEnvironment env({{"SHEETRUN_TEST_VARIABLE", "from host"}});
    pc::MachineConfig c;
    c.dos_path = "C:\\BIN";
    pc::ResetMachine(c);
    EXPECT_EQ(pc::GetEnvironment("PATH"), "C:\\BIN");
    EXPECT_EQ(pc::GetEnvironment("SHEETRUN_TEST_VARIABLE"), "from host");
    // Setting nullopt hides the variable from the program, although the host still has it.
    pc::SetEnvironment("SHEETRUN_TEST_VARIABLE", std::nullopt);
    EXPECT_EQ(pc::GetEnvironment("SHEETRUN_TEST_VARIABLE"), std::nullopt);
    pc::SetEnvironment("NOEMS", "1");
    EXPECT_EQ(pc::GetEnvironment("NOEMS"), "1");
    // The reset drops both overrides. The host variable is still set at this point because env is
    // still in scope, so its value shows through again, while PATH is gone with the configuration
    // that supplied it.
    pc::ResetMachine(pc::MachineConfig{});
    EXPECT_EQ(pc::GetEnvironment("PATH"), std::nullopt);
    EXPECT_EQ(pc::GetEnvironment("SHEETRUN_TEST_VARIABLE"), "from host");
}

TEST(Machine, ResetGivesAFreshMachine) {
    // Sizes unlike the defaults, so that the checks after the second reset can tell a rebuilt
    // machine from one that kept its old memory.
    pc::MachineConfig small;
    small.conventional_paragraphs = 2048;
    small.ems_pages = 4;
    pc::ResetMachine(small);

    // Disturb every service.
    pc::ScreenCell(0, 0) = 0x4F41;
    pc::BiosSetCursorPosition(5, 5);
    pc::BiosPushKey({'k', 0x25});
    pc::BiosSetShiftFlags(pc::kShiftCapsLock);
    pc::MouseReset();
    int mouse_calls = 0;
    // The handler holds a reference to a local variable, so it must not outlive this test; the
    // reset below has to remove it.
    pc::MouseSetHandler(0x7F, [&](uint16_t, uint16_t, int, int) { ++mouse_calls; });
    pc::Tone(1400, 85);
    pc::Segment s = 0;
    uint32_t largest = 0;
    ASSERT_EQ(pc::DosAllocate(1024, s, largest), pc::DosError::None);
    uint16_t ems = 0;
    ASSERT_EQ(pc::EmsAllocate(2, ems), pc::kEmsOk);
    pc::g_vectors.ctrl_break = [] {};
    pc::SetEnvironment("X", "y");
    pc::SetDriveNotReady(-1, true);
    ASSERT_EQ(pc::DosMapDrive('M', "/tmp"), pc::DosError::None);

    pc::ResetMachine(pc::MachineConfig{});
    EXPECT_EQ(pc::ScreenCell(0, 0), pc::kBlankCell);
    EXPECT_EQ(pc::g_video.cursor_row, 0);
    EXPECT_FALSE(pc::BiosKeyReady());
    EXPECT_EQ(pc::BiosShiftFlags(), 0);
    // A button press would be an event for the handler if it were still installed, so the count
    // staying at 0 shows that it is gone.
    pc::MouseInput(3, 3, pc::kMouseLeft);
    EXPECT_EQ(mouse_calls, 0);
    EXPECT_EQ(pc::ToneCount(), 0);
    EXPECT_EQ(pc::DosBlocksInUse(), 0);
    // Far more than the 2048 paragraphs of the small machine, so the arena was built anew and not
    // just emptied.
    EXPECT_GE(pc::DosLargestFree(), 2561u * 1024u);
    EXPECT_EQ(pc::EmsPagesAllocated(), 0);
    EXPECT_EQ(pc::EmsGetStatus(), pc::kEmsSoftwareFailure);  // no EMS by default
    EXPECT_FALSE(pc::g_vectors.ctrl_break);
    EXPECT_EQ(pc::GetEnvironment("X"), std::nullopt);
    uint8_t a = 0;
    EXPECT_EQ(pc::DosGetAttributes("C:\\", a), pc::DosError::None);  // the drive is ready again
    // Drives count from A as 0, so 12 is M, the drive mapped above. An empty root means it is no
    // longer mapped.
    EXPECT_EQ(pc::DosDriveRoot(12), "");
}

}  // namespace
}  // namespace pc_test
