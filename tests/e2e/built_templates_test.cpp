// Input templates in applications built with sheetbuild, run by the real program on the
// harness: the source is built by the sheetbuild binary (with its initial data file), the
// program loads it from drive D:, and the keys go through the line editor as a user types
// them. The program has no macro interpreter yet, so the test does what the application's
// start-up macro {TEMPLATETABLE TEMPLATES} does: it puts the table named TEMPLATES in force.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/program_end.h"
#include "entry/templates.h"
#include "sheet/cell_store.h"
#include "sheet/range_names.h"
#include "startup/application_record.h"
#include "startup/program.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

// The build folder: SHEETRUN_BUILD (ctest sets it), else the folder of this test binary.
std::string BuildFolder() {
    if (const char* b = std::getenv("SHEETRUN_BUILD"); b && *b) return b;
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? fs::path(std::string(self, static_cast<size_t>(n))).parent_path().string() : ".";
}

// The phone, amount, date, overlapping and validated templates of one small application;
// the table lies at E21 (E20 receives each entry while its validation runs).
constexpr const char* kSource = R"T([application]
name = "FORMS"
[sheet]
column_width = 16
[names]
phone = "B1"
[cells]
c = '''
A1   'Phone
B1   'none             | input
A2   'Amount
B2                     | input
A3   'Due
B3   45658             | input date:1
A4   'Two digits
B4                     | input
A5   'One digit
B5                     | input
A6   'At most 100
B6   10                | input
'''
[templates]
at = "E21"
rows = [
  { range = "PHONE", mask = "(999) 999-9999" },
  { range = "B2", mask = "###.##" },
  { range = "B3" },
  { range = "B4..B5", mask = "99" },
  { range = "B5", mask = "9" },
  { range = "B6", mask = "###", validation = "+E20>100" },
]
[[macros]]
name = '\0'
at = "H1"
lines = ['{TEMPLATETABLE TEMPLATES}']
)T";

void RunProgram(std::vector<std::string> args) { startup::StartProgram(std::move(args)); }

class BuiltTemplatesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sheetrun-templates-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::ofstream(folder_ / "forms.toml") << kSource;
        const std::string command = "'" + BuildFolder() + "/sheetbuild' build '" +
                                    (folder_ / "forms.toml").string() + "' -o '" +
                                    (folder_ / "FORMS.OVR").string() + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        startup::ResetApplicationRecord();
        startup::ResetLoaders();
        pc::MachineConfig config = support::HarnessConfig();
        config.drives = {{'D', folder_.string()}};
        config.host_directory = folder_.string();
        h_.Start({"D:\\FORMS"}, config);
        ASSERT_FALSE(h_.Ended());
        ASSERT_EQ(h_.BellCount(), 0) << h_.Row(0);
        // What the start-up macro would do.
        sheet::CellRange table{};
        ASSERT_TRUE(sheet::NameRange(sheet::FindName("TEMPLATES"), table));
        entry::g_template_table = {table.first_column, table.first_row, table.last_column,
                                   table.last_row};
    }
    void TearDown() override {
        h_.Finish();
        core::ResetProgramEnd();  // the program's shutdown steps are not the next test's
        fs::remove_all(folder_);
    }
    // The cell line after going to the cell and typing the keys.
    std::string Typed(const char* cell, const std::string& keys) {
        h_.Keys(std::string("{GOTO}") + cell + "~" + keys);
        return h_.Row(0);
    }

    fs::path folder_;
    support::Harness h_{RunProgram};
};

// Each case: the cell, the keys (Enter ends the entry), the cell line then, and the editor
// line while the keys before Enter stand (the control panel's third row).
TEST_F(BuiltTemplatesTest, MasksShapeWhatIsTyped) {
    struct Case {
        const char* cell;
        const char* keys;
        const char* editing;  // row 2 after the keys without the final Enter
        const char* stored;   // the cell line after Enter
    };
    const Case cases[] = {
        // Literals stand in place and the cursor skips them; ten digits fill the mask.
        {"B1", "5551234567", "(555) 123-4567", "B1: U (L) '(555) 123-4567"},
        // The decimal point moves the digits typed so far before the mask's point.
        {"B2", "7.5", "  7.5", "B2: U (V) 7.5"},
        // Date template 1 (99-AAA-999): "3-" closes the day as 03; the cursor skips the
        // second separator by itself, where "-" would close the empty year as 00.
        {"B3", "3-FEB125", "03-FEB-125", "B3: U (V) 45691"},
        {"B3", "3-FEB-", "03-FEB-00", "B3: U (V) 34"},
        // Of two ranges holding B5 the smaller one's mask (one digit) wins: 2 is refused.
        {"B5", "12", "1", "B5: U (V) 1"},
        {"B4", "12", "12", "B4: U (V) 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        Typed(c.cell, c.keys);
        EXPECT_EQ(h_.Row(2), c.editing);
        h_.Keys("~");
        EXPECT_EQ(h_.Row(0), c.stored);
    }
    EXPECT_EQ(h_.Row(6), "3   Due                   03-Feb-00") << "a year of the 1900s in two digits";
}

// The validation gives 1 for an entry above 100: refused with the bell, the editor keeps
// the text to be corrected, the cursor back on the mask's first position; 0 accepts.
TEST_F(BuiltTemplatesTest, ValidationRefusesAndAccepts) {
    Typed("B6", "150~");
    EXPECT_EQ(h_.BellCount(), 1);
    EXPECT_EQ(h_.Row(2), "150") << "still editing";
    EXPECT_EQ(h_.Row(0), "B6: U (V) 10") << "the old value stands";
    h_.Keys(" 50~");
    EXPECT_EQ(h_.Row(0), "B6: U (V) 50");
    EXPECT_EQ(h_.Row(2), "");
    EXPECT_EQ(h_.BellCount(), 1);
}

}  // namespace
