// The adapter side of the video layer: identification, text rows, the settings' machine
// flags, the colour table, the cursor, and giving the display back at the end.
#include <gtest/gtest.h>

#include "core/program_end.h"
#include "screen_fixture.h"

namespace screen_test {
namespace {

using pc::AdapterClass;

// Checks how the video layer recognises the adapter, chooses text rows and colours, and puts the
// display back when the program ends. The calls have a fixed order: a fresh worksheet on a
// configured machine, then IdentifyDisplay, which fills g_detected, then AdjustDisplay, which
// applies the settings block to the machine. Start does all three, so tests that need to look or
// write between the steps make the calls themselves. Results are read from g_detected, the
// settings block and the state of the emulated adapter.
class VideoLayerTest : public ScreenTest {};

// Stops after identification, so the flags are seen before AdjustDisplay works on them. The flags
// are not uniform: ega is -1 when set where the others are 1, and MCGA counts as vga.
TEST_F(VideoLayerTest, IdentificationSetsTheMachineFlags) {
    struct Case {
        AdapterClass adapter;
        int start_rows;
        // Full 16-bit values, since the comparison is with the exact number and not just with true
        // or false.
        int16_t vga, ega, direct_write, mono, hercules;
        int default_rows;
        uint8_t mode;
    };
    const Case cases[] = {
        {AdapterClass::Cga, 25, 0, 0, 1, 0, 0, 25, 3},
        {AdapterClass::Ega, 25, 0, -1, 1, 0, 0, 25, 3},
        {AdapterClass::Mcga, 25, 1, 0, 1, 0, 0, 25, 3},
        {AdapterClass::Vga, 25, 1, 0, 1, 0, 0, 25, 3},
        {AdapterClass::Vga, 50, 1, 0, 1, 0, 0, 50, 3},  // rows in use at start-up
        {AdapterClass::Hercules, 25, 0, 0, 0, 1, 1, 25, 7},
        {AdapterClass::Mono, 25, 0, 0, 0, 1, 0, 25, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.adapter));
        pc::MachineConfig config = Config(c.adapter);
        // Has to be in the configuration before the machine starts, because identification takes
        // default_rows from the rows then in use: 50 on the second VGA.
        config.start_rows = c.start_rows;
        startup::StartFreshWorksheet(config);
        screen::IdentifyDisplay();
        const screen::DetectedDisplay& d = screen::g_detected;
        EXPECT_EQ(d.adapter, c.adapter);
        EXPECT_EQ(d.vga, c.vga);
        EXPECT_EQ(d.ega, c.ega);
        EXPECT_EQ(d.direct_write, c.direct_write);
        EXPECT_EQ(d.mono, c.mono);
        EXPECT_EQ(d.hercules, c.hercules);
        EXPECT_EQ(d.default_rows, c.default_rows);
        EXPECT_EQ(d.start_mode, c.mode);
        EXPECT_EQ(sheet::g_settings.vga, c.vga) << "the settings block carries them too";
        EXPECT_EQ(sheet::g_settings.mono, c.mono);
    }
}

// An answer of 0 means that the adapter cannot show the rows asked for and the screen stays as it
// was. The CGA and monochrome adapters answer 25 to a larger request instead.
TEST_F(VideoLayerTest, TextRowsWhereTheAdapterAllowsThem) {
    struct Case {
        AdapterClass adapter;
        int asked;
        int answer;
        int rows;  // on the screen afterwards
    };
    const Case cases[] = {
        {AdapterClass::Vga, 50, 50, 50}, {AdapterClass::Vga, 43, 43, 43},  {AdapterClass::Vga, 25, 25, 25},
        {AdapterClass::Vga, 30, 0, 25},  {AdapterClass::Ega, 43, 43, 43},  {AdapterClass::Ega, 25, 25, 25},
        {AdapterClass::Ega, 50, 0, 25},  // EGA: no 50 rows, nothing changes
        {AdapterClass::Mcga, 50, 50, 50}, {AdapterClass::Mcga, 43, 0, 25},
        {AdapterClass::Cga, 43, 25, 25},  // older adapters answer 25 without the BIOS
        {AdapterClass::Mono, 50, 25, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.adapter)) + " " + std::to_string(c.asked));
        Start(Config(c.adapter));
        // An X in attribute 0x07 as a marker. Setting a video mode clears the screen, so the
        // marker survives only if no mode was set.
        pc::ScreenCell(0, 0) = 0x0758;
        EXPECT_EQ(screen::SetTextRows(c.asked), c.answer);
        EXPECT_EQ(pc::g_video.rows, c.rows);
        // When the request is granted a mode set may have wiped the marker, so it is not looked
        // at.
        if (c.answer != c.asked) {
            EXPECT_EQ(pc::ScreenCell(0, 0), 0x0758) << "the mode was left alone";
        }
    }
    Start(Config(AdapterClass::Vga));
    ASSERT_EQ(screen::SetTextRows(50), 50);
    EXPECT_EQ(screen::SetTextRows(0), 25) << "0 asks for the rows of the start-up";
}

// Stands in for settings loaded from a file: the block is overwritten between identification and
// adjustment, and AdjustDisplay must put the detected flags back and pick the colour table.
TEST_F(VideoLayerTest, LoadedSettingsGetTheDetectedFlagsAndTheirColourTable) {
    struct Case {
        AdapterClass adapter;
        int16_t colour_monitor;
        uint8_t cells;  // colour entry 0 in force
    };
    const Case cases[] = {
        {AdapterClass::Vga, 1, 0x17},     // the colour table
        {AdapterClass::Vga, 0, 0x70},     // the black-and-white table (given its own values here)
        {AdapterClass::Hercules, 1, 0x05},  // monochrome whatever the monitor setting
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        startup::StartFreshWorksheet(Config(c.adapter));
        screen::IdentifyDisplay();
        sheet::SettingsBlock& s = sheet::g_settings;
        // No adapter yields 7, so a flag left untouched cannot pass by chance. The mono and
        // direct_write values below likewise differ from what is detected on the Hercules.
        s.vga = 7;  // what a saved block might carry
        s.mono = 0;
        s.direct_write = -1;
        s.colour_monitor = c.colour_monitor;
        // Gives the black-and-white table an entry of its own, so that 0x70 shows which table was
        // chosen.
        s.bw_table[0] = 0x70;
        screen::AdjustDisplay();
        EXPECT_EQ(s.vga, screen::g_detected.vga);
        EXPECT_EQ(s.mono, screen::g_detected.mono);
        EXPECT_EQ(s.direct_write, screen::g_detected.direct_write);
        EXPECT_EQ(screen::Colour(0), c.cells);
        EXPECT_NE(pc::g_video.cursor_start & pc::kCursorHidden, 0) << "the cursor is hidden";
    }
    // Works on the machine of the last case, the Hercules, whose cursor AdjustDisplay has just
    // hidden.
    screen::ShowCursor();
    EXPECT_EQ(pc::g_video.cursor_start, 6);
    EXPECT_EQ(pc::g_video.cursor_end, 7);
}

TEST_F(VideoLayerTest, TheEndGivesTheStartUpModeBackAndKeepsTheScreenForTheDump) {
    pc::MachineConfig config = Config(AdapterClass::Vga);
    config.start_rows = 50;
    // The machine starts with 50 rows and the adjustment brings it to 25, so the two states can be
    // told apart at the end.
    Start(config);  // the settings ask for 25 rows
    ASSERT_EQ(pc::g_video.rows, 25);
    Draw();
    // The end of the program arrives as an exception, so the test can go on and examine the
    // machine afterwards.
    EXPECT_THROW(core::EndProgram(), core::ProgramEnd);
    EXPECT_EQ(pc::g_video.rows, 50) << "the rows of the start-up";
    // Index 24 * 80 + 75 is row 25, column 76, where the R of READY stood.
    EXPECT_EQ(pc::g_video.cells[24 * 80 + 75] & 0xFF, ' ') << "the mode set cleared the screen";
    // A copy taken before the mode set; without it a dump would show the cleared screen.
    const pc::VideoMemory& kept = pc::ScreenForDump();
    EXPECT_EQ(kept.rows, 25);
    EXPECT_EQ(kept.cells[24 * 80 + 75] & 0xFF, 'R') << "READY, as the user saw it last";

    startup::StartFreshWorksheet(Config(AdapterClass::Hercules));
    screen::IdentifyDisplay();
    screen::AdjustDisplay();
    // The monochrome adapter started in mode 7 and must be left in it.
    pc::BiosSetVideoMode(7);
    screen::RestoreVideo();
    EXPECT_EQ(pc::g_video.mode, 7);
}

// SetUp has already identified a display, so the fresh start has to forget that. IdentifyDisplay
// is left out on purpose: with no start-up mode on record, RestoreVideo must not touch the screen.
TEST_F(VideoLayerTest, NothingIsRestoredBeforeIdentification) {
    startup::StartFreshWorksheet(Config());
    pc::ScreenCell(3, 3) = 0x0758;
    screen::RestoreVideo();
    EXPECT_EQ(pc::ScreenCell(3, 3), 0x0758);
}

}  // namespace
}  // namespace screen_test
