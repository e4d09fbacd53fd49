// Writing a source for the program's state: for one source per feature, the written
// source rebuilds the same worksheet image and records, and writing it again gives the
// same text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/program_end.h"
#include "feature_sources.h"
#include "sheet/cell_store.h"
#include "sheetbuild/source_reader.h"
#include "sheetbuild/source_writer.h"
#include "sheetbuild/worksheet_image.h"

namespace sheetbuild {
namespace {

class SourceWriterTest : public ::testing::Test {
  protected:
    void TearDown() override {
        sheet::SetBeforeRecordsMove(nullptr);
        core::ResetExitHandlers();
    }
};

TEST_F(SourceWriterTest, WrittenSourcesRebuildTheSameApplication) {
    for (const testing::Feature& f : testing::kFeatures) {
        Application app;
        Diagnostics d;
        ASSERT_TRUE(ReadSourceText(f.source, "feature.toml", app, d)) << f.name << "\n" << d.Text();
        const WorksheetImage built = CaptureWorksheet();
        const WrittenSource written = WriteSource(RecordsOf(app), "the test");
        std::string warnings;
        for (const std::string& w : written.warnings) warnings += w + "\n";
        EXPECT_TRUE(written.exact) << f.name << ":\n" << warnings << "\n" << written.text;
        EXPECT_TRUE(written.warnings.empty()) << f.name << ":\n" << warnings;
        // The state is now what the written source built: the same image.
        EXPECT_EQ(FirstDifference(built, CaptureWorksheet()), "") << f.name;
        // Writing the rebuilt state again gives the same text.
        Application again;
        Diagnostics d2;
        ASSERT_TRUE(ReadSourceText(written.text, "written.toml", again, d2)) << f.name << "\n"
                                                                             << d2.Text();
        EXPECT_EQ(WriteSource(RecordsOf(again), "the test").text, written.text) << f.name;
    }
}

TEST_F(SourceWriterTest, TheDemoRebuildsTheSame) {
    std::string path = __FILE__;  // tests/tools/ in the source tree
    path = path.substr(0, path.rfind("/tests/")) + "/apps/planner/planner.toml";
    Application app;
    Diagnostics d;
    ASSERT_TRUE(ReadSource(path, app, d)) << d.Text();
    const WrittenSource written = WriteSource(RecordsOf(app), "planner.toml");
    std::string warnings;
    for (const std::string& w : written.warnings) warnings += w + "\n";
    EXPECT_TRUE(written.exact) << warnings << written.text;
    EXPECT_TRUE(written.warnings.empty()) << warnings;
}

// Numbers are written as a designer types them: whole numbers in full, and `real` only
// where the text alone would make a 16-bit integer cell.
TEST_F(SourceWriterTest, NumbersAsTyped) {
    struct Case {
        const char* line;     // in the source
        const char* written;  // the listing line written back, blanks squeezed
    };
    const Case cases[] = {
        {"A1 46000", "A1 46000"},  // beyond 16 bits: a double either way
        {"A2 100000", "A2 100000"},
        {"A3 5 | real", "A3 5 | real"},
        {"A4 12", "A4 12"},
        {"A5 0.065", "A5 0.065"},
        {"A6 123456789012", "A6 123456789012"},
        {"A7 -40000", "A7 -40000"},
        {"A8 2.5e-07", "A8 2.5e-07"},
        {"A9 1e+20", "A9 1e+20"},
    };
    std::string source =
        "[application]\nname = \"X\"\n[sheet]\nprotection = false\n[cells]\nc = '''\n";
    for (const Case& c : cases) source += std::string(c.line) + "\n";
    source += "'''\n";
    Application app;
    Diagnostics d;
    ASSERT_TRUE(ReadSourceText(source, "x.toml", app, d)) << d.Text();
    const WrittenSource written = WriteSource(RecordsOf(app), "x");
    EXPECT_TRUE(written.exact);
    std::istringstream lines(written.text);
    std::map<std::string, std::string> by_address;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string squeezed, w;
        while (words >> w) squeezed += (squeezed.empty() ? "" : " ") + w;
        by_address[squeezed.substr(0, squeezed.find(' '))] = squeezed;
    }
    for (const Case& c : cases)
        EXPECT_EQ(by_address[std::string(c.line).substr(0, 2)], c.written) << c.line;
}

// Macros and the template table come back as [[macros]] and [templates], not as names and
// cells; a named label that no menu runs and whose name has no backslash stays a cell.
TEST_F(SourceWriterTest, MacrosAndTemplatesComeBackAsSections) {
    const std::string source = R"T([application]
name = "X"
[names]
heading = "A1"
[cells]
c = '''
A1   'Orders
B3   5                     | input
'''
[[macros]]
name = '\0'
at = "H1"
lines = ['{TEMPLATETABLE ENTRIES}', "'^x", '/FS~']
[[macros]]
name = 'CLEAR'
at = "H5"
lines = ['{BLANK B3}']
[templates]
at = "D21"
name = "ENTRIES"
rows = [
  { range = "B3", mask = "999", validation = "+D20<1", help = 3 },
  { range = "HEADING" },
]
[menus]
"/" = [ { text = "&Clear", macro = "CLEAR" } ]
)T";
    Application app;
    Diagnostics d;
    ASSERT_TRUE(ReadSourceText(source, "x.toml", app, d)) << d.Text();
    const WrittenSource written = WriteSource(RecordsOf(app), "x");
    EXPECT_TRUE(written.exact);
    const std::string& t = written.text;
    for (const char* part : {
             "[[macros]]\nname = '\\0'\nat = \"H1\"\nlines = ['{TEMPLATETABLE ENTRIES}', \"'^x\", "
             "'/FS~']\n",
             "[[macros]]\nname = 'CLEAR'\nat = \"H5\"\nlines = ['{BLANK B3}']\n",
             "[templates]\nat = \"D21\"\nname = 'ENTRIES'\nrows = [\n"
             "  { range = 'B3', mask = '999', validation = '+D20<1', help = 3 },\n"
             "  { range = 'HEADING' },\n]\n",
             "[names]\nHEADING = \"A1\"\n",
             "A1   'Orders\n",
         })
        EXPECT_NE(t.find(part), std::string::npos) << part << "\nin:\n" << t;
    for (const char* absent : {"ENTRIES = ", "CLEAR = ", "H1   ", "D21  ", "E22  "})
        EXPECT_EQ(t.find(absent), std::string::npos) << absent << "\nin:\n" << t;
}

// What the state holds but a source cannot say is named, and the rebuild is not called
// exact.
TEST_F(SourceWriterTest, WhatASourceCannotCarryIsNamed) {
    Application app;
    Diagnostics d;
    ASSERT_TRUE(ReadSourceText("[application]\nname = \"X\"\n[cells]\nc = '''\nA1 5\n'''\n",
                               "x.toml", app, d));
    // A help-table text in internal column 257 and a changed built-in message.
    sheet::EnsureCells({sheet::kHelpColumn, 1, sheet::kHelpColumn, 1}, sheet::CellFlags::kText);
    ASSERT_TRUE(sheet::Find(sheet::kHelpColumn, 1));
    ASSERT_EQ(sheet::PushString("'help"), sheet::StackStatus::kOk);
    ASSERT_EQ(sheet::StoreText(sheet::Prefix::kInterpret), sheet::StoreStatus::kOk);
    ApplicationRecords records = RecordsOf(app);
    for (MessageText& m : records.messages)
        if (m.number == 375) m.text = "Changed";
    const WrittenSource written = WriteSource(records, "x");
    EXPECT_FALSE(written.exact);
    std::string warnings;
    for (const std::string& w : written.warnings) warnings += w + "\n";
    EXPECT_NE(warnings.find("internal column 257"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("message 375 cannot be changed"), std::string::npos) << warnings;
}

}  // namespace
}  // namespace sheetbuild
