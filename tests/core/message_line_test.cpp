// Messages that name a file, fitted to the message line.
#include <gtest/gtest.h>

#include <string>

#include "core/message_line.h"

namespace core_test {
namespace {

// Checks how FitNameToLine joins a message text and a file name within a given width. What does
// not fit is given up in steps: first the middle of the directory, replaced by three dots, then
// the start of the file name, then the dots themselves, and last the end of the text.
constexpr char kImproper[] = "Found Improper Version of ";  // 26 characters: 54 left of 80
constexpr char kNotFound[] = "File not found: ";

std::string A(size_t n) {
    return std::string(n, 'A');
}

TEST(MessageLineTest, TheFileNameStaysWholeAndTheDirectoryGivesWay) {
    struct Case {
        const char* what;
        std::string text;
        std::string name;
        int width;
        std::string shown;
    };
    // In the row that is one over, 55 characters meet 54 of room. The dots and \APP.OVR take 11,
    // leaving 43 for the directory: 22 before the dots, the odd one included, and 21 after. In the
    // narrower row 24 of room leave 8, split 4 and 4.
    const Case cases[] = {
        {"short", kNotFound, "D:\\APP.OVR", 80, "File not found: D:\\APP.OVR"},
        {"exactly the line", kImproper, "D:\\" + A(43) + "\\APP.OVR", 80,
         kImproper + ("D:\\" + A(43) + "\\APP.OVR")},
        {"one over: the first half of the room before the dots", kImproper,
         "D:\\" + A(44) + "\\APP.OVR", 80,
         kImproper + ("D:\\" + A(19) + "..." + A(21) + "\\APP.OVR")},
        {"a build folder", kImproper,
         "C:\\HOME\\DEVELOPER\\PROJECTS\\SHEETRUN\\BUILD-ASAN\\TEST_STARTUP", 80,
         kImproper + std::string("C:\\HOME\\DEVELOPER\\P...SHEETRUN\\BUILD-ASAN\\TEST_STARTUP")},
        {"the longest DOS name", kImproper, "C:\\" + A(54) + "\\PROG.EXE", 80,
         kImproper + ("C:\\" + A(18) + "..." + A(21) + "\\PROG.EXE")},
        {"a narrower usable width", kNotFound, "D:\\DATA\\BUDGETS\\1994\\QUARTER1.WK1", 40,
         "File not found: D:\\D...1994\\QUARTER1.WK1"},
        {"the file name alone is too long: its end", kImproper, "D:\\" + A(58) + "BC", 80,
         kImproper + ("..." + A(49) + "BC")},
        {"a name relative to a drive", kNotFound, "D:LONGFILENAME.OVR", 30,
         "File not found: ...ILENAME.OVR"},
        {"no room for the dots", "Found Improper Version", "D:\\X\\YZ", 24,
         "Found Improper VersionYZ"},
        {"the text fills the line", kImproper, "D:\\APP.OVR", 20, "Found Improper Versi"},
        {"no line at all", kNotFound, "D:\\APP.OVR", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = core::FitNameToLine(c.text, c.name, c.width);
        EXPECT_EQ(shown, c.shown);
        // The clamp keeps a negative width from turning into a huge unsigned limit.
        EXPECT_LE(shown.size(), static_cast<size_t>(std::max(c.width, 0)));
    }
}

}  // namespace
}  // namespace core_test
