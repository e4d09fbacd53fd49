// The screen dump that headless runs write at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/headless.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace {

// Builds a separate screen for the text tests, so they need no machine set up. The loop fills
// every cell of the memory, not just the given rows, with 0x0720: a space in the low byte,
// attribute 07 in the high byte.
pc::VideoMemory Screen(int rows) {
    pc::VideoMemory v{};
    v.rows = rows;
    for (uint16_t& c : v.cells) c = 0x0720;
    return v;
}

TEST(ScreenDump, TextRowsAreTrimmedUtf8) {
    pc::VideoMemory v = Screen(3);
    v.cells[0] = 0x1FC9;   // frame corner
    v.cells[1] = 0x0741;
    v.cells[3] = 0x0742;   // a blank inside the row stays
    v.cells[80] = 0x0700;  // 0x00 and 0xFF are blanks and trimmed like spaces
    v.cells[81] = 0x07FF;
    // Row 2, column 79, at 80 cells a row. Only blanks after the last character are trimmed, so
    // the 79 before it stay.
    v.cells[160 + 79] = 0x0701;  // the last column
    EXPECT_EQ(pc::ScreenDumpText(v, false), "\u2554A B\n\n" + std::string(79, ' ') + "\u263A\n");
}

TEST(ScreenDump, AttributeRowsFollowTheSeparator) {
    pc::VideoMemory v = Screen(2);
    // A space with an attribute of its own: its text row trims to nothing, yet CF must still show
    // in the attribute rows, which are never trimmed.
    v.cells[0] = 0xCF20;
    v.cells[80 + 79] = 0x1E41;
    const std::string dump = pc::ScreenDumpText(v, true);
    std::string row1;
    for (int i = 0; i < 79; ++i) row1 += "07";
    row1 += "1E";
    std::string expected_row0 = "CF";
    for (int i = 1; i < 80; ++i) expected_row0 += "07";
    EXPECT_EQ(dump, "\n" + std::string(79, ' ') + "A\n-- attributes --\n" + expected_row0 + "\n" + row1 + "\n");
}

TEST(ScreenDump, EveryRowOfTheModeIsWritten) {
    for (int rows : {25, 43, 50}) {
        const std::string dump = pc::ScreenDumpText(Screen(rows), false);
        EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), rows);
    }
}

TEST(ScreenDump, WritesTheMachineScreenToAFile) {
    pc::MachineConfig config;
    config.display = pc::Display::Headless;
    pc::ResetMachine(config);
    pc::ScreenCell(0, 0) = 0x0758;
    // mkstemp writes the final name over the X's, so this must be a writable array. The descriptor
    // is closed because WriteScreenDump takes the path.
    char name[] = "/tmp/sheetrun-dump-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(pc::WriteScreenDump(name, false));
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(name);
    EXPECT_EQ(text.str(), pc::ScreenDumpText(pc::g_video, false));
    EXPECT_EQ(text.str().substr(0, 2), "X\n");
    EXPECT_FALSE(pc::WriteScreenDump("/nonexistent-folder/dump.txt", false));
}

}  // namespace
