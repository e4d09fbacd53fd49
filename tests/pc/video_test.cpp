// BIOS video: scrolling, modes and rows, adapter identification per class, retrace, teletype.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace pc_test {
namespace {

using pc::AdapterClass;

// Drives the BIOS video services of a simulated PC and compares what they leave in screen cells,
// `g_video` and the BIOS data area with fixed expectations. The machine is one global: the fixture
// resets it to the default configuration around each test, and a test about another adapter resets
// it again with a configuration built here. Table-driven tests refill the screen or reset the
// machine on each turn, so cases do not depend on one another.
pc::MachineConfig On(AdapterClass adapter, int start_rows = 25) {
    pc::MachineConfig c;
    c.adapter = adapter;
    c.start_rows = start_rows;
    return c;
}

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override { pc::ResetMachine(pc::MachineConfig{}); }
    void TearDown() override { pc::ResetMachine(pc::MachineConfig{}); }

    // Every row gets its own letter in attribute 0x07.
    static void FillRows() {
        // Letters run from 'A' in row 0 to 'Y' in row 24, so a cell tells which row it came from.
        // Even with 50 rows the last code, 0x72, stays clear of the attribute byte.
        for (int r = 0; r < pc::g_video.rows; ++r)
            for (int c = 0; c < pc::kScreenColumns; ++c)
                pc::ScreenCell(r, c) = static_cast<uint16_t>(0x0700 | ('A' + r));
    }
};

TEST_F(VideoTest, ScrollMovesTheWindowAndFillsWithTheAttribute) {
    // Window rows 2-5, columns 10-19. `rows` gives, for rows 2-5, the row whose letter
    // it shows afterwards; -1 is a blank in the fill attribute.
    const struct {
        const char* name;
        bool up;
        // 0, or a count beyond the window's four rows such as 9, blanks the whole window.
        int lines;
        std::vector<int> rows;
    } cases[] = {
        {"up 1", true, 1, {3, 4, 5, -1}},
        {"up 2", true, 2, {4, 5, -1, -1}},
        {"down 1", false, 1, {-1, 2, 3, 4}},
        {"down 3", false, 3, {-1, -1, -1, 2}},
        {"up 0 clears", true, 0, {-1, -1, -1, -1}},
        {"down 9 clears", false, 9, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillRows();
        if (c.up)
            pc::BiosScrollUp(c.lines, 0x1F, 2, 10, 5, 19);
        else
            pc::BiosScrollDown(c.lines, 0x1F, 2, 10, 5, 19);
        for (int i = 0; i < 4; ++i) {
            const int row = 2 + i;
            // In "down 3" row 5 takes the letter of row 2, 0x0700 | 'C' = 0x0743, and rows 2 to 4
            // become 0x1F20, a space in the fill attribute. Columns 10 and 19 are the window's
            // edges, so both ends of a row are checked.
            const uint16_t inside = c.rows[i] < 0 ? 0x1F20 : static_cast<uint16_t>(0x0700 | ('A' + c.rows[i]));
            EXPECT_EQ(pc::ScreenCell(row, 10), inside) << "row " << row;
            EXPECT_EQ(pc::ScreenCell(row, 19), inside) << "row " << row;
            // Outside the window nothing moves.
            EXPECT_EQ(pc::ScreenCell(row, 9), 0x0700 | ('A' + row)) << "row " << row;
            EXPECT_EQ(pc::ScreenCell(row, 20), 0x0700 | ('A' + row)) << "row " << row;
        }
        EXPECT_EQ(pc::ScreenCell(1, 10), 0x0700 | 'B');
        EXPECT_EQ(pc::ScreenCell(6, 10), 0x0700 | 'G');
    }
}

TEST_F(VideoTest, ScrollWindowIsCutToTheScreen) {
    FillRows();
    // Bottom 200 and right 300 act as 24 and 79. Row 23 then shows 'Y' from row 24, row 24 turns
    // blank in 0x70, and column 69, just left of the window, keeps its 'X'.
    pc::BiosScrollUp(1, 0x70, 20, 70, 200, 300);
    EXPECT_EQ(pc::ScreenCell(24, 79), 0x7020);
    EXPECT_EQ(pc::ScreenCell(23, 79), 0x0700 | ('A' + 24));
    EXPECT_EQ(pc::ScreenCell(23, 69), 0x0700 | ('A' + 23));
    pc::BiosScrollUp(1, 0x70, 10, 5, 9, 5);  // top below bottom: nothing
    EXPECT_EQ(pc::ScreenCell(9, 5), 0x0700 | ('A' + 9));
}

// What the BIOS and the ports answer on each adapter class.
struct AdapterCase {
    AdapterClass adapter;
    bool combination;      // AX=1A00h answers 1Ah
    uint8_t combination_code;
    bool ega_information;  // AH=12h BL=10h changes BL
    bool state_information;
    // 0x12 means the selection was taken. An adapter without it hands back the AL it was given,
    // hence 0x01 here and 0x02 for 400 lines.
    uint8_t select_350;    // AL after AX=1201h BL=30h
    uint8_t select_400;    // AL after AX=1202h BL=30h
    uint8_t mode;
    // The last row number and not a count: 25 rows read as 24. Mono, Hercules and CGA leave the
    // byte 0.
    uint8_t data_rows;     // 0040:0084
    uint16_t crtc;
};

const AdapterCase kAdapterCases[] = {
    {AdapterClass::Mono, false, 0, false, false, 0x01, 0x02, 7, 0, 0x3B4},
    {AdapterClass::Hercules, false, 0, false, false, 0x01, 0x02, 7, 0, 0x3B4},
    {AdapterClass::Cga, false, 0, false, false, 0x01, 0x02, 3, 0, 0x3D4},
    {AdapterClass::Ega, false, 0, true, false, 0x12, 0x02, 3, 24, 0x3D4},
    {AdapterClass::Mcga, true, 0x0C, false, true, 0x01, 0x12, 3, 24, 0x3D4},
    {AdapterClass::Vga, true, 0x08, true, true, 0x12, 0x12, 3, 24, 0x3D4},
};

TEST_F(VideoTest, EachAdapterClassAnswersLikeItsBios) {
    for (const AdapterCase& c : kAdapterCases) {
        SCOPED_TRACE(static_cast<int>(c.adapter));
        pc::ResetMachine(On(c.adapter));
        const pc::DisplayCombination d = pc::BiosDisplayCombination();
        EXPECT_EQ(d.al == 0x1A, c.combination);
        if (c.combination) {
            EXPECT_EQ(d.active, c.combination_code);
        }
        // The call goes in with BL = 10h, so an unchanged BL means that the BIOS does not have the
        // function.
        EXPECT_EQ(pc::BiosEgaInformation().bl != 0x10, c.ega_information);
        EXPECT_EQ(pc::BiosVgaState().al == 0x1B, c.state_information);
        // Selecting scan lines does not change the screen by itself: with no mode set after these
        // two calls, the rows below are still 25.
        EXPECT_EQ(pc::BiosSelectScanLines(1), c.select_350);
        EXPECT_EQ(pc::BiosSelectScanLines(2), c.select_400);
        EXPECT_EQ(pc::BiosGetVideoMode(), c.mode);
        EXPECT_EQ(pc::BiosDataRows(), c.data_rows);
        EXPECT_EQ(pc::BiosDataColumns(), 80);
        EXPECT_EQ(pc::BiosDataCrtcPort(), c.crtc);
        EXPECT_EQ(pc::g_video.rows, 25);
        EXPECT_EQ(pc::IdentifyAdapter(), c.adapter);
    }
}

TEST_F(VideoTest, RowsFollowScanLinesAndFonts) {
    // The sequence the video layer uses: select scan lines, set the mode, load a font.
    const struct {
        AdapterClass adapter;
        uint8_t lines;  // AL of AH=12h BL=30h
        uint8_t font;   // AL of AH=11h
        bool selected;
        // Scan lines divided by character height, rounded down: 350 / 8 gives 43, 400 / 8 gives
        // 50, 400 / 16 and 350 / 14 give 25.
        int rows;
        int height;
    } cases[] = {
        {AdapterClass::Vga, 1, 0x12, true, 43, 8},
        {AdapterClass::Vga, 2, 0x12, true, 50, 8},
        {AdapterClass::Vga, 2, 0x14, true, 25, 16},
        {AdapterClass::Vga, 1, 0x11, true, 25, 14},
        {AdapterClass::Ega, 1, 0x12, true, 43, 8},
        {AdapterClass::Ega, 1, 0x11, true, 25, 14},
        {AdapterClass::Ega, 2, 0x12, false, 43, 8},    // no 400 lines: stays at 350
        {AdapterClass::Ega, 1, 0x14, true, 25, 14},    // no 8x16 font: unchanged
        {AdapterClass::Mcga, 2, 0x12, true, 50, 8},
        {AdapterClass::Cga, 1, 0x12, false, 25, 8},    // a CGA changes nothing
        {AdapterClass::Mono, 1, 0x12, false, 25, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.adapter) << " lines " << int(c.lines)
                                        << " font " << int(c.font));
        pc::ResetMachine(On(c.adapter));
        EXPECT_EQ(pc::BiosSelectScanLines(c.lines) == 0x12, c.selected);
        // The selected scan lines take effect at the next mode set, so this must come after the
        // selection and before the font. Setting the mode just read keeps a monochrome machine in
        // mode 7.
        pc::BiosSetVideoMode(pc::BiosGetVideoMode());
        pc::BiosLoadRomFont(c.font);
        EXPECT_EQ(pc::g_video.rows, c.rows);
        EXPECT_EQ(pc::g_video.char_height, c.height);
        if (c.adapter != AdapterClass::Cga && c.adapter != AdapterClass::Mono) {
            EXPECT_EQ(pc::BiosDataRows(), c.rows - 1);
            EXPECT_EQ(pc::BiosDataCharHeight(), c.height);
        } else {
            EXPECT_EQ(pc::BiosDataRows(), 0);
            EXPECT_EQ(pc::BiosDataCharHeight(), 0);
        }
    }
}

TEST_F(VideoTest, StartUpRowsWhereTheAdapterCan) {
    const struct {
        AdapterClass adapter;
        // A request the adapter cannot meet falls back to 25 rows: 43 needs 350 lines, which an
        // MCGA lacks, 50 needs 400, which an EGA lacks, and 30 fits neither.
        int start_rows;
        int rows;
    } cases[] = {
        {AdapterClass::Vga, 50, 50},  {AdapterClass::Vga, 43, 43},  {AdapterClass::Ega, 43, 43},
        {AdapterClass::Ega, 50, 25},  {AdapterClass::Mcga, 50, 50}, {AdapterClass::Mcga, 43, 25},
        {AdapterClass::Cga, 43, 25},  {AdapterClass::Mono, 50, 25}, {AdapterClass::Vga, 30, 25},
    };
    for (const auto& c : cases) {
        pc::ResetMachine(On(c.adapter, c.start_rows));
        EXPECT_EQ(pc::g_video.rows, c.rows) << static_cast<int>(c.adapter) << " " << c.start_rows;
        // Asked only where the state call exists. Unlike the BIOS data byte, its row field holds
        // the full count.
        if (pc::BiosVgaState().al == 0x1B) {
            EXPECT_EQ(pc::BiosVgaState().rows, c.rows);
        }
    }
}

TEST_F(VideoTest, ModeSetClearsUnlessAskedNotTo) {
    pc::ScreenCell(3, 3) = 0x1E41;
    pc::BiosSetCursorPosition(10, 10);
    pc::BiosSetVideoMode(0x83);  // bit 7: keep the screen
    EXPECT_EQ(pc::ScreenCell(3, 3), 0x1E41);
    EXPECT_EQ(pc::g_video.cursor_row, 0);
    pc::BiosSetVideoMode(3);
    EXPECT_EQ(pc::ScreenCell(3, 3), pc::kBlankCell);
    // Row 49 is far below the 25 visible rows: the clear covers screen memory for 50 rows, not
    // just what shows.
    EXPECT_EQ(pc::ScreenCell(49, 79), pc::kBlankCell);
    EXPECT_EQ(pc::g_video.cursor_start, 6);
    EXPECT_EQ(pc::g_video.cursor_end, 7);

    pc::BiosSetVideoMode(7);  // a colour adapter has no monochrome mode
    EXPECT_EQ(pc::BiosGetVideoMode(), 3);
    pc::ResetMachine(On(AdapterClass::Hercules));
    pc::BiosSetVideoMode(3);
    EXPECT_EQ(pc::BiosGetVideoMode(), 7);
    EXPECT_EQ(pc::g_video.cursor_start, 11);
}

TEST_F(VideoTest, CursorShapeAndPosition) {
    pc::BiosSetCursorShape(pc::kCursorHidden, 0);
    EXPECT_EQ(pc::g_video.cursor_start & pc::kCursorHidden, pc::kCursorHidden);
    pc::BiosSetCursorShape(5, 7);
    EXPECT_EQ(pc::g_video.cursor_start, 5);
    EXPECT_EQ(pc::g_video.cursor_end, 7);
    pc::BiosSetCursorPosition(25, 0);  // off the screen: kept as given
    EXPECT_EQ(pc::g_video.cursor_row, 25);
}

TEST_F(VideoTest, RetraceStatusChangesAsItIsRead) {
    pc::ResetMachine(On(AdapterClass::Cga));
    // Wait-for-retrace before each cell, as snow-free output does: no cell outside it.
    for (int cell = 0; cell < 100; ++cell) {
        // Shared by both waits, so a status that never changes fails the test instead of hanging
        // it. The first wait lets a retrace already under way end; the second then catches the
        // start of a new one, which leaves time for the write.
        int guard = 0;
        while ((pc::VideoPortIn(0x3DA) & 0x01) != 0) ASSERT_LT(++guard, 100);
        while ((pc::VideoPortIn(0x3DA) & 0x01) == 0) ASSERT_LT(++guard, 100);
        pc::VideoNoteCellWrite();
    }
    EXPECT_EQ(pc::VideoRetraceCounts().cells, 100u);
    EXPECT_EQ(pc::VideoRetraceCounts().outside_retrace, 0u);
    // Writing at once puts most cells outside retrace.
    pc::VideoNoteCellWrite(80);
    // One of the 80 cells may still fall into the current retrace; with no status read between
    // them the other 79 fall outside.
    EXPECT_GE(pc::VideoRetraceCounts().outside_retrace, 79u);

    // Vertical retrace shows in bit 3 now and then.
    bool vertical = false;
    for (int i = 0; i < 32; ++i) vertical |= (pc::VideoPortIn(0x3DA) & 0x08) != 0;
    EXPECT_TRUE(vertical);

    pc::ResetMachine(On(AdapterClass::Mono));
    EXPECT_EQ(pc::VideoPortIn(0x3DA), 0xFF);  // no colour adapter to answer
}

TEST_F(VideoTest, TeletypeWritesAtTheCursorAndScrolls) {
    // This cell serves twice: its 'z' shows that row 24 moved up to row 23, and its attribute 0x2F
    // is the one at the cursor after the wrap, with which the new row is filled.
    pc::ScreenCell(24, 0) = 0x2F00 | 'z';
    pc::BiosSetCursorPosition(24, 78);
    pc::BiosTeletype('x');
    pc::BiosTeletype('y');  // wraps past the last column and scrolls the screen
    EXPECT_EQ(pc::ScreenCell(23, 78) & 0xFF, 'x');
    EXPECT_EQ(pc::ScreenCell(23, 79) & 0xFF, 'y');
    EXPECT_EQ(pc::ScreenCell(23, 0), 0x2F00 | 'z');
    EXPECT_EQ(pc::ScreenCell(24, 0), 0x2F20);  // the new line takes the attribute at the cursor
    EXPECT_EQ(pc::g_video.cursor_row, 24);
    EXPECT_EQ(pc::g_video.cursor_column, 0);
    pc::BiosTeletype('\b');
    EXPECT_EQ(pc::g_video.cursor_column, 0);
    const int tones = pc::ToneCount();
    pc::BiosTeletype('\a');
    EXPECT_EQ(pc::ToneCount(), tones + 1);
    EXPECT_EQ(pc::LastTones(1).at(0).frequency, pc::kBiosBeepFrequency);
}

}  // namespace
}  // namespace pc_test
