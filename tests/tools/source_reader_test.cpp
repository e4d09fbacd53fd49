// Reading application sources into the program's state: settings by name, the sheet's
// state, cells with their attributes, names, formulas in calculation order, and the
// errors a designer makes, each at its file, line and column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "calc/app_functions.h"
#include "screen/window.h"
#include "sheet/range_names.h"
#include "sheet/scrambled_text.h"
#include "sheet/settings_block.h"
#include "sheet/settings_fields.h"
#include "sheet/worksheet_state.h"
#include "source_fixture.h"
#include "ui/messages.h"

namespace sheetbuild {
namespace {

using testing::SourceTest;
using testing::WithName;

TEST_F(SourceTest, SettingsByName) {
    struct Case {
        const char* line;
        const char* field;
        int value;
    };
    // The last column is the number as stored, not the truth value: true is stored as 1 for
    // bell_off, as -1 for break_off and as 0 for save_rewrites_application, whose false is -1.
    const Case cases[] = {
        {"bell_off = true", "bell_off", 1},
        {"break_off = true", "break_off", -1},  // BREAKOFF's value
        {"save_rewrites_application = true", "save_rewrites_application", 0},
        {"save_rewrites_application = false", "save_rewrites_application", -1},
        {"currency_position = \"after\"", "currency_position", 0},
        {"zero_display = \"text\"", "zero_display", 2},
        {"security = 0xF1", "security", 0xF1},
        {"compress_data_files = true", "compress_data_files", 1},
        {"decimal_point = \",\"", "decimal_point", ','},
        {"argument_separator = \";\"", "argument_separator", ';'},
        {"mouse_delay = -1", "mouse_delay", -1},
        {"boxed_macro_menus = 2", "boxed_macro_menus", 2},
        {"in_cell_editing = 7", "in_cell_editing", 7},  // a stored value kept as it is
    };
    for (const Case& c : cases) {
        // Each case is a complete source of its own, read over the state the previous case left.
        ASSERT_TRUE(Read(WithName(std::string("[settings]\n") + c.line + "\n"))) << c.line << messages;
        EXPECT_EQ(sheet::ReadSettingsNumber(*sheet::FindSettingsField(c.field)), c.value) << c.line;
    }
    // What the source leaves out keeps the fresh machine's value, whatever an earlier
    // source set.
    ASSERT_TRUE(Read("[application]\nname = \"t\"\nhelp_file = \"OLD.HLP\"\n"));
    // This source sets only the currency. The help file named by the source before it must
    // therefore be empty again, and the mouse, screen and extension values below are the defaults.
    ASSERT_TRUE(Read(WithName("[settings]\ncurrency = \"EUR \"\n")));
    EXPECT_EQ(sheet::SettingsCurrency(), "EUR ");
    EXPECT_EQ(sheet::g_settings.mouse, 100);
    EXPECT_EQ(sheet::g_settings.screen_columns, 80);
    EXPECT_EQ(sheet::SettingsDataExtension(), "WK1");
    EXPECT_EQ(sheet::SettingsString(sheet::kHelpFileString), "");
}

// A constant gets its value from the data file, which cannot store into a protected cell
// while protection is on: the source is warned, at the cell.
TEST_F(SourceTest, ProtectedConstantsAreWarnedAbout) {
    // The sheet text is one optional line under [sheet]; the cell text is the single line of the
    // cell listing.
    struct Case {
        const char* sheet;
        const char* cell;
        const char* warning;  // nullptr: none
    };
    // A full position is expected in the first three cases; the later ones look for the advice at
    // the end of the same warning. The advice repeats the value as read, so (12) is suggested as
    // -12+0.
    const Case cases[] = {
        {"", "B3 12", "app.toml:7:1: warning: B3 is a protected number"},
        {"", "B3 12 | fixed:2", "app.toml:7:1: warning: B3 is a protected number"},
        {"", "B3 'total | highlight", "app.toml:7:1: warning: B3 is a protected label with marks"},
        // Each says what to do instead; a plus sign or parentheses leave a number a number.
        {"", "B3 +12", "runs; mark it input or unprotected, or write it as a formula, such as 12+0"},
        {"", "B3 (12)", "write it as a formula, such as -12+0"},
        {"", "B3 0.065", "write it as a formula, such as 0.065+0"},
        {"", "B3 'total | highlight", "mark it input or unprotected, or leave out its format marks"},
        {"", "B3 12+0", nullptr},
        {"", "B3 12 | input", nullptr},
        {"", "B3 12 | unprotected", nullptr},
        {"", "B3 'total", nullptr},  // a fixed label keeps its text
        {"", "B3 +A1*2", nullptr},   // a formula works its value out
        {"protection = false", "B3 12", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        ASSERT_TRUE(Read(WithName(std::string("[sheet]\n") + c.sheet + "\n[cells]\nc = '''\n" +
                                  c.cell + "\n'''\n")))
            << messages;
        // Without an expected warning the messages must be wholly empty, so an unrelated
        // diagnostic fails the case too.
        if (c.warning)
            EXPECT_NE(messages.find(c.warning), std::string::npos) << messages;
        else
            EXPECT_EQ(messages, "");
    }
}

// Covers the three ways to give a colour (words, a number, or a position in a list) and the
// conversions applied to names and title text.
TEST_F(SourceTest, ApplicationColoursAndTitle) {
    ASSERT_TRUE(Read(R"T(
[application]
name = "loan"
mode = "generic"
data_extension = "lon"
help_file = "LOAN.HLP"
zero_text = "'-"
strings = ["one", "two"]

[colours]
colour = { cells = "white on blue", pointer = 0x31, 30 = "blink yellow on red" }
monochrome = [7, "lightgray on black", 0x70]

[title]
lines = ["", "{panel}  Loan planner", "{3}Café", "no colour"]
)T")) << messages;
    // The application name and the data extension are typed in lower case and stored in upper
    // case.
    EXPECT_EQ(app.name, "LOAN");
    EXPECT_EQ(app.mode_digit, '1');
    EXPECT_EQ(sheet::SettingsDataExtension(), "LON");
    EXPECT_EQ(sheet::SettingsString(sheet::kHelpFileString), "LOAN.HLP");
    EXPECT_EQ(sheet::SettingsString(sheet::kZeroTextString), "'-");
    EXPECT_EQ(sheet::SettingsString(1), "one");
    EXPECT_EQ(sheet::SettingsString(2), "two");
    // A colour byte holds the background in its high half and the foreground in its low half:
    // white is 15 and blue is 1, which gives 0x1F.
    EXPECT_EQ(sheet::g_settings.colour_table[0], 0x1F);
    EXPECT_EQ(sheet::g_settings.colour_table[2], 0x31);
    // Blink adds the top bit: 0x80 for blink, 0x40 for a red background and 0x0E for yellow make
    // 0xCE. The key 30 is the table index itself.
    EXPECT_EQ(sheet::g_settings.colour_table[30], 0xCE);
    // An entry the source does not name keeps its default colour.
    EXPECT_EQ(sheet::g_settings.colour_table[1], sheet::kDefaultColourTable[1]);
    // The monochrome colours are a list, so the position picks the entry: the second item, light
    // gray on black, goes to index 1 as 0x07.
    EXPECT_EQ(sheet::g_settings.mono_table[1], 0x07);
    EXPECT_EQ(sheet::g_settings.mono_table[2], 0x70);
    EXPECT_EQ(app.title[0], "");
    // The word {panel} is replaced by its number, while the {3} in the next line is already a
    // number and stays as typed.
    EXPECT_EQ(app.title[1], "{5}  Loan planner");
    EXPECT_EQ(app.title[2], "{3}Caf\x82");  // the PC character set
    EXPECT_EQ(app.title[3], "no colour");
    // The source gives four lines; the fifth stays empty.
    EXPECT_EQ(app.title[4], "");
}

TEST_F(SourceTest, SheetState) {
    ASSERT_TRUE(Read(WithName(R"T(
[sheet]
last_column = "H"
last_row = 60
column_width = 10
widths = { A = 24, c = 3 }
hidden = ["G", "D..E"]
format = "currency:2"
label_prefix = "^"
protection = false
recalculation = "manual"
save_mode = "everything"
pointer = "B3"
)T"))) << messages;
    const sheet::WorksheetState& s = sheet::g_state;
    EXPECT_EQ(s.last_column, 8);
    EXPECT_EQ(s.last_row, 60);
    // Default widths are kept for each window, and the one column_width must reach both.
    EXPECT_EQ(s.default_widths[1], 10);
    EXPECT_EQ(s.default_widths[2], 10);
    EXPECT_EQ(s.column_widths[1], 24);
    EXPECT_EQ(s.column_widths[3], 3);
    // Column B has no width in the source, and 0 records that; the 10 set above is kept only as
    // the default and is not copied into each column.
    EXPECT_EQ(s.column_widths[2], 0);
    // The hidden list mixes a single column with a span: G is column 7 and D..E are columns 4 and
    // 5. The loop also proves that the other five columns stay visible.
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(sheet::ColumnHidden(c), c == 4 || c == 5 || c == 7) << c;
    EXPECT_EQ(s.window_attribute_word2[1], 0);
    // This is the same third word that currency:2 gives cell A8 in CellsAndTheirAttributes; here
    // it is the default format and must be set for both windows.
    EXPECT_EQ(s.window_attribute_word3[1], 0x0212);
    EXPECT_EQ(s.window_attribute_word3[2], 0x0212);
    EXPECT_EQ(s.default_label_prefix, '^');
    EXPECT_EQ(s.global_protection, 0);
    EXPECT_EQ(s.automatic_recalculation, 0);
    EXPECT_EQ(s.save_mode, -1);
    EXPECT_EQ(s.pointer_column, 2);
    EXPECT_EQ(s.pointer_row, 3);
}

// The windows the application starts with: the first one's titles, and a second window
// with its split, its share of the screen, its origin and titles.
TEST_F(SourceTest, WindowsAndTitles) {
    // Rows and columns may be given as a span or alone, and the second window carries its own
    // origin and titles inside one inline table.
    ASSERT_TRUE(Read(WithName(R"T(
[sheet]
last_column = "H"
last_row = 60
titles = { rows = "1..2", columns = "A" }
second_window = { split = "side-by-side", size = 40, synchronised = true, origin = "E20", titles = { rows = "3" } }
)T"))) << messages;
    const screen::WindowSet& set = screen::Windows();
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.split, screen::Split::kSideBySide);
    EXPECT_EQ(set.synchronised, 1);
    const screen::WindowLayout& one = screen::Window(1);
    EXPECT_EQ(one.width, 40);
    // Title bounds are stored as the line before the first title and the last title. Rows 1..2
    // become 0 and 2, and the second window's single row 3 becomes 2 and 3.
    EXPECT_EQ(one.title_row_before, 0);
    EXPECT_EQ(one.title_row_last, 2);
    EXPECT_EQ(one.title_column_before, 0);
    EXPECT_EQ(one.title_column_last, 1);
    EXPECT_EQ(one.top_row, 3);  // the scrolling part starts after the titles
    EXPECT_EQ(one.first_column, 2);
    const screen::WindowLayout& two = screen::Window(2);
    EXPECT_EQ(two.title_row_before, 2);
    EXPECT_EQ(two.title_row_last, 3);
    // No title columns were given for this window, so the last one is 0.
    EXPECT_EQ(two.title_column_last, 0);
    // The origin E20 is used as it stands, row 20 and column 5. Its title row 3 lies above it,
    // which the reader insists on.
    EXPECT_EQ(two.top_row, 20);
    EXPECT_EQ(two.first_column, 5);
    // A stacked pair by default; without a size the windows share the screen equally.
    ASSERT_TRUE(Read(WithName("[sheet]\nsecond_window = {}\n"))) << messages;
    // An empty table is enough to ask for a second window.
    EXPECT_EQ(screen::Windows().count, 2);
    EXPECT_EQ(screen::Windows().split, screen::Split::kStacked);
    EXPECT_EQ(screen::Window(1).height, 0);
    // The title rows of the previous source must not survive into this one.
    EXPECT_EQ(screen::Window(1).title_row_last, 0);
    // A pointer in a hidden column does not start there.
    ASSERT_TRUE(Read(WithName("[sheet]\nhidden = [\"D\"]\npointer = \"D3\"\n"))) << messages;
    EXPECT_NE(messages.find("app.toml:5:11: warning: the pointer's column D is hidden"), std::string::npos)
        << messages;
    // A source without them: one window, no titles.
    ASSERT_TRUE(Read(WithName("[sheet]\nlast_row = 5\n"))) << messages;
    EXPECT_EQ(screen::Windows().count, 1);
    EXPECT_EQ(screen::Window(1).title_row_last, 0);
}

// An empty application fixes what the builder supplies by itself: width 9, general format,
// automatic recalculation, protection on and 256 columns.
TEST_F(SourceTest, BuilderDefaults) {
    ASSERT_TRUE(Read(WithName(""))) << messages;
    const sheet::WorksheetState& s = sheet::g_state;
    EXPECT_EQ(s.default_widths[1], 9);
    EXPECT_EQ(s.window_attribute_word2[1], 0x0100);  // general
    EXPECT_NE(s.automatic_recalculation, 0);
    EXPECT_NE(s.global_protection, 0);
    EXPECT_EQ(s.last_column, 256);
    EXPECT_EQ(sheet::UnscrambleSecret(sheet::g_settings.encryption_key), "");
    EXPECT_EQ(sheet::UnscrambleSecret(sheet::g_settings.password), "");
}

// One listing holds a cell for each way of writing a value and its marks, and every cell is
// compared with its kind, protection and attributes.
TEST_F(SourceTest, CellsAndTheirAttributes) {
    struct Case {
        const char* line;
        const char* value;
        uint16_t kind;
        bool is_protected;
        sheet::AttributeTriple attributes;  // for compact labels: the triple they convert to
    };
    using F = sheet::CellFlags;
    const sheet::AttributeTriple kDefault = sheet::kDefaultAttributes;
    // Case i must describe the cell in row i+1 of column A, because the loop finds cells by index.
    // In A15 the last bar opens an empty list of marks, which leaves the earlier bar as part of
    // the label. A10 and A13 are blanks, yet their kind is the number kind.
    const Case cases[] = {
        {"A1 100", "int 100", F::kInteger, true, kDefault},
        {"A2 1.5", "double 1.5", F::kNumber, true, kDefault},
        {"A3 $7", "int 7", F::kInteger, true, kDefault},
        {"A4 12%", "double 0.12", F::kNumber, true, kDefault},
        {"A5 'left", "text 'left", F::kCompactLabel, true, {0x0000, 0, 0}},
        {"A6 \"right  | unprotected", "text 'right", F::kCompactLabel, false, {0x0010, 0, 0}},
        {"A7 plain words here", "text 'plain words here", F::kCompactLabel, true, {0, 0, 0}},
        {"A8 100 | input currency:2", "int 100", F::kInteger, false, {0x2100, 0x4000, 0x0212}},
        {"A9 ^typed | input", "text 'typed", F::kText, false, {0x2120, 0x4200, 0}},
        {"A10 | input underscores", "blank", F::kNumber, false, {0x4100, 0x4200, 0}},
        {"A11 +2*3 | fixed:1 thousands", "int 6", F::kInteger, true, {0x2000, 0x4000, 0x0011}},
        {"A12 @IF(1,\"a b\",\"c\") | unprotected", "text 'a b", F::kText, false, kDefault},
        {"A13 | secured dots", "blank", F::kNumber, true, {0x6000, 0x4200, 0}},
        {"A14 5 | attributes:2400/0100/0800", "int 5", F::kInteger, true, {0x2400, 0x0100, 0x0800}},
        {"A15 'a | b |", "text 'a | b", F::kCompactLabel, true, {0, 0, 0}},
        {"A16 |not shown", "text 'not shown", F::kCompactLabel, true, {0x40, 0, 0}},
        {"A17 date:1", "text 'date:1", F::kCompactLabel, true, {0, 0, 0}},
        {"A18 5 | real", "double 5", F::kNumber, true, kDefault},
        {"A19 1 | date:1 general", nullptr, 0, false, {}},  // two formats: an error
    };
    // The entry with a null value is left out here, since its error would make the whole source
    // fail; it is read alone at the end.
    std::string listing;
    for (const Case& c : cases)
        if (c.value) listing += std::string(c.line) + "\n";
    ASSERT_TRUE(Read(WithName("[cells]\nlisting = '''\n" + listing + "'''\n"))) << messages;
    for (int i = 0; cases[i].value; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(Value(1, i + 1), c.value) << c.line;
        // Find places g_cursor on the cell, and the flag and attribute checks below read from
        // there.
        ASSERT_TRUE(sheet::Find(1, i + 1)) << c.line;
        const uint16_t flags = sheet::g_cursor.flags;
        EXPECT_EQ(flags & F::kKindMask, c.kind) << c.line;
        EXPECT_EQ((flags & F::kProtected) != 0, c.is_protected) << c.line;
        // Index 4 is where the content starts after a three-character address, as in the two
        // formulas A11 and A12. For A1 to A9 it is the second character of the content, so a new
        // formula case in those rows would need another test.
        EXPECT_EQ((flags & F::kFormula) != 0, c.line[4] == '+' || c.line[4] == '@') << c.line;
        // For a compact label the only attribute bits compared are those in its flags under mask
        // 0x70, such as 0x10 for a right-aligned label; the other cells have their three attribute
        // words loaded and compared.
        if (c.kind == F::kCompactLabel) {
            EXPECT_EQ(flags & 0x70, c.attributes.word1) << c.line;
        } else {
            sheet::LoadAttributes();
            EXPECT_EQ(sheet::g_cursor.attributes, c.attributes)
                << c.line << ": " << std::hex << sheet::g_cursor.attributes.word1 << " "
                << sheet::g_cursor.attributes.word2 << " " << sheet::g_cursor.attributes.word3;
        }
    }
    // Index 18 is the A19 case with two formats. In its line "general" starts at column 16, and
    // that second format is what the error points to.
    EXPECT_FALSE(Read(WithName("[cells]\nlisting = '''\n" + std::string(cases[18].line) + "\n'''\n")));
    EXPECT_NE(messages.find("app.toml:5:16: error: a cell has one number format"), std::string::npos)
        << messages;
}

// Equal labels in neighbouring rows share one stored record when their protection is equal too.
TEST_F(SourceTest, EqualLabelsBecomeOneRun) {
    ASSERT_TRUE(Read(WithName(R"T(
[cells]
listing = '''
A8   \-
A9   \-
A10  \-
A11  \=
B1   'same
B2   'same | unprotected
'''
)T"))) << messages;
    // Row 9 is the middle of the run, so the lookup must give the shared record, which starts at
    // row 8 and spans rows 8 to 10.
    ASSERT_TRUE(sheet::Find(1, 9));
    EXPECT_TRUE(sheet::g_cursor.record->IsRun());
    EXPECT_EQ(sheet::g_cursor.record->row, 8);
    EXPECT_EQ(sheet::g_cursor.record->Span(), 3);
    EXPECT_EQ(Value(1, 10), "text \\-");
    // A11 follows the run directly but has other text, so it must not have been drawn into it.
    EXPECT_EQ(Value(1, 11), "text \\=");
    ASSERT_TRUE(sheet::Find(2, 1));
    EXPECT_FALSE(sheet::g_cursor.record->IsRun());  // different protection: two records
    // The counts are of cells as written, not of records: the three cells of the run count as
    // three.
    EXPECT_EQ(app.cells, 6);
    EXPECT_EQ(app.labels, 6);
}

TEST_F(SourceTest, FormulasRunInCalculationOrder) {
    // Written in the reverse of the order they must be computed in; one pass of the chain
    // gets every value right only in calculation order.
    ASSERT_TRUE(Read(WithName(R"T(
[sheet]
recalculation = "manual"

[names]
base = "A1"
"!rows" = "B1..B3"

[cells]
listing = '''
D1   +C1*2
C1   @SUM(!ROWS)+1
B3   +B2+1
B2   +B1+1
B1   +BASE*3
A1   4
E1   @IF(D1>0,"big","small")
'''
)T"))) << messages;
    // From A1 = 4 the chain gives B1 = 12, B2 = 13 and B3 = 14; their sum 39 plus 1 makes C1 = 40,
    // D1 = 80, and E1 picks "big". A formula run before its inputs would miss these numbers.
    EXPECT_EQ(Value(2, 1), "int 12");
    EXPECT_EQ(Value(2, 3), "int 14");
    EXPECT_EQ(Value(3, 1), "int 40");
    EXPECT_EQ(Value(4, 1), "int 80");
    EXPECT_EQ(Value(5, 1), "text 'big");
    EXPECT_EQ(app.formulas, 6);
    // Names are kept in upper case, hidden ones too.
    EXPECT_GT(sheet::FindName("BASE"), 0);
    // FindName gives a positive row for a known name and a negative number otherwise. It compares
    // the case exactly, so the lower-case form is not found.
    EXPECT_GT(sheet::FindName("!ROWS"), 0);
    EXPECT_LT(sheet::FindName("base"), 0);
}

// B1 and C1 read each other, which is an error unless the sheet sets iterations. D1 lies off the
// cycle and must get its ordinary value.
TEST_F(SourceTest, IterationLetsCyclesStand) {
    ASSERT_TRUE(Read(WithName(R"T(
[sheet]
iterations = 4

[cells]
listing = '''
A1   1
B1   +C1+A1
C1   +B1
D1   +A1*2
'''
)T"))) << messages;
    EXPECT_EQ(sheet::g_state.iteration_count, 4);
    EXPECT_NE(sheet::g_state.first_iteration_flag, 0);
    EXPECT_NE(sheet::g_state.second_iteration_flag, 0);
    // The first formula on the cycle is where every pass starts evaluating.
    EXPECT_EQ(sheet::g_state.stop_cell_column, 2);
    // The cycle's first formula is B1, stored as column 2 and row 1.
    EXPECT_EQ(sheet::g_state.stop_cell_row, 1);
    EXPECT_EQ(Value(4, 1), "int 2");
    ASSERT_TRUE(sheet::Find(2, 1));
    // Each pass adds A1, which is 1, to the value C1 kept from the pass before, so B1 ends equal
    // to the number of passes. Find above has to come first, because the number is read from the
    // cell it selects.
    EXPECT_EQ(sheet::ReadNumber(), 4);  // four passes: 1, 2, 3, 4
}

// Functions must be registered before the cells are compiled, or @TAX(5) would be refused as a
// formula.
TEST_F(SourceTest, AddInFunctionsCompile) {
    ASSERT_TRUE(Read(WithName(R"T(
[functions]
"@tax" = 157
"@RATE2" = 200

[cells]
listing = '''
A1   @TAX(5)
'''
)T"))) << messages;
    ASSERT_EQ(app.functions.size(), 2u);
    EXPECT_EQ(app.functions[0].code, 157);
    EXPECT_EQ(app.functions[0].name, "@TAX");
    // The result is the code less 156, so 157 gives 1 and 200 gives 44. The lower-case spelling
    // finds the function as well, unlike a range name.
    EXPECT_EQ(calc::FindAppFunction("@tax"), 1);
    EXPECT_EQ(calc::FindAppFunction("@RATE2"), 44);
}

// Macros and the template table are written into ordinary cells and named, so the test reads them
// back as cells and ranges.
TEST_F(SourceTest, MacrosAndTemplates) {
    ASSERT_TRUE(Read(WithName(R"T(
[names]
rate = "B4"

[[macros]]
name = '\0'
at = "H1"
lines = ['{TEMPLATETABLE TEMPLATES}', "'/FS~", '\-']

[templates]
at = "D20"
rows = [
  { range = "B3", mask = "999,999", validation = "+D19>0", help = 3 },
  { range = "RATE", validation = ":B9" },
]

[cells]
listing = '''
B9   +D19<1
'''
)T"))) << messages;
    EXPECT_EQ(Value(8, 1), "text '{TEMPLATETABLE TEMPLATES}");
    EXPECT_EQ(Value(8, 2), "text '/FS~");
    EXPECT_EQ(Value(8, 3), "text \\-");
    int row = sheet::FindName("\\0");
    sheet::CellRange r{};
    ASSERT_TRUE(row > 0 && sheet::NameRange(row, r));
    // The macro's name covers only its first cell, although its lines fill three.
    EXPECT_EQ(sheet::RangeText(r), "H1..H1");
    row = sheet::FindName("TEMPLATES");
    ASSERT_TRUE(row > 0 && sheet::NameRange(row, r));
    // The table takes four columns and one row for each template: help number, range, mask and
    // validation, in that order. Two templates from D20 therefore end at G21.
    EXPECT_EQ(sheet::RangeText(r), "D20..G21");
    EXPECT_EQ(Value(4, 20), "int 3");
    EXPECT_EQ(Value(5, 20), "text 'B3");
    EXPECT_EQ(Value(6, 20), "text '999,999");
    EXPECT_EQ(Value(7, 20), "text '+D19>0");
    EXPECT_EQ(Value(5, 21), "text 'RATE");
    // The second template gives no mask, and its cell is left without a record instead of holding
    // an empty label.
    EXPECT_EQ(Value(6, 21), "none");
    EXPECT_EQ(Value(4, 19), "none");  // the transfer cell is left to the entries
    EXPECT_EQ(app.macros, 1);
    EXPECT_EQ(app.templates, 2);
    // No warning is expected because the macro sets the TEMPLATES table and the validation range
    // :B9 ends in a formula cell.
    EXPECT_EQ(messages, "");

    // Without a macro that sets the table, a warning says so.
    ASSERT_TRUE(Read(WithName("[templates]\nat = \"D2\"\nrows = [{ range = \"B3\" }]\n")));
    EXPECT_NE(messages.find("app.toml:4:6: warning: no macro sets the template table"),
              std::string::npos)
        << messages;
}

// The start-up macros and the Alt+letter macros are named by a backslash and one
// character; formulas never read such names, so "\@" is one too.
TEST_F(SourceTest, MacroKeyNamesTakeAnyCharacter) {
    // The names are in single quotes, which TOML takes literally, so the backslash reaches the
    // reader unchanged.
    ASSERT_TRUE(Read(WithName(R"T(
[[macros]]
name = '\1'
at = "H1"
lines = ['{GOTO}A1~']

[[macros]]
name = '\0'
at = "H2"
lines = ['{GOTO}A2~']

[[macros]]
name = '\@'
at = "H3"
lines = ['{GOTO}A3~']

[[macros]]
name = '\a'
at = "H4"
lines = ['{GOTO}A4~']
)T"))) << messages;
    const struct {
        const char* name;
        const char* range;
    } cases[] = {{"\\1", "H1..H1"}, {"\\0", "H2..H2"}, {"\\@", "H3..H3"}, {"\\A", "H4..H4"}};
    // The last name is typed as \a and looked up as \A, since names are stored in upper case.
    for (const auto& c : cases) {
        const int row = sheet::FindName(c.name);
        sheet::CellRange r{};
        ASSERT_TRUE(row > 0 && sheet::NameRange(row, r)) << c.name;
        EXPECT_EQ(sheet::RangeText(r), c.range) << c.name;
    }
    EXPECT_EQ(messages, "");

    // Longer names keep the rule: an operator character is refused.
    for (const char* name : {"\\@@", "\\+X", "A@"}) {
        // Each of these misses the exception on one side: "\@@" and "\+X" have more than one
        // character after the backslash, and "A@" has no backslash.
        EXPECT_FALSE(Read(WithName(std::string("[names]\n'") + name + "' = \"A1\"\n"))) << name;
        EXPECT_NE(messages.find("which formulas read as an operator"), std::string::npos) << messages;
    }
    // A backslash and a blank is no name.
    EXPECT_FALSE(Read(WithName("[names]\n'\\ ' = \"A1\"\n")));
    EXPECT_NE(messages.find("holds \" \""), std::string::npos) << messages;
}

// Secrets can be given in two ways: the name of an environment variable holding the plain text, or
// the scrambled bytes as hex digits.
TEST_F(SourceTest, SecretsComeFromTheEnvironment) {
    ::setenv("SHEETBUILD_TEST_SECRET", "Sesame", 1);
    // The variable must exist while the source is being read; it is removed straight afterwards so
    // that later tests do not see it.
    ASSERT_TRUE(Read(WithName(R"T(
[settings]
password = { env = "SHEETBUILD_TEST_SECRET" }
encryption_key = { env = "SHEETBUILD_TEST_SECRET" }
)T"))) << messages;
    ::unsetenv("SHEETBUILD_TEST_SECRET");
    // Both fields come from the same variable, yet only the password is turned to upper case; the
    // encryption key keeps its letters as given.
    EXPECT_EQ(sheet::UnscrambleSecret(sheet::g_settings.password), "SESAME");  // typed in upper case
    EXPECT_EQ(sheet::UnscrambleSecret(sheet::g_settings.encryption_key), "Sesame");
    const sheet::SecretField field = sheet::ScrambleSecret("KEY");
    std::string hex;
    for (const uint8_t b : field) {
        // Two hex digits and the closing NUL fill the three characters, and %02X keeps the leading
        // zero without which the pairs would shift.
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", b);
        hex += buf;
    }
    ASSERT_TRUE(Read(WithName("[settings]\nencryption_key = { scrambled = \"" + hex + "\" }\n")))
        << messages;
    // The bytes given were already scrambled, so unscrambling once must return KEY; scrambling
    // them again on reading would not.
    EXPECT_EQ(sheet::UnscrambleSecret(sheet::g_settings.encryption_key), "KEY");
}

// A source without menus gets the six standard ones. A source with menus replaces those of the
// same name and keeps the rest.
TEST_F(SourceTest, MenusWithTheDefaultSet) {
    ASSERT_TRUE(Read(WithName(""))) << messages;
    ASSERT_EQ(app.menus.size(), 6u);
    const char* names[] = {"/", "RSL", "FER", "VQ", "RO", "BB"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(app.menus[i].name, names[i]);
        EXPECT_TRUE(app.menus[i].standard);
        EXPECT_FALSE(app.menus[i].items.empty());
    }
    const MenuItem& quit = app.menus[0].items.back();
    EXPECT_EQ(quit.text, "&Quit");
    EXPECT_EQ(quit.type, 0);
    // Quit has type 0, the type of an item that opens a further menu, so its own entries carry the
    // commands.
    ASSERT_EQ(quit.children.size(), 2u);
    EXPECT_EQ(quit.children[1].command, 1138);
    EXPECT_EQ(app.menus[2].items[2].command, 1046);  // FER: Backup

    ASSERT_TRUE(Read(WithName(R"T(
[names]
go = "H1"

[menus]
"/" = [
  { text = "&Loan", description = "Work out a loan", items = [
    { text = "&Start", macro = "GO" },
    { text = "S&ave", command = "save", access = "macro-only" },
    { text = "&Cell", macro = "H5", box = [10, 0, 20, 1] },
  ] },
  { text = "Quit", command = 1138 },
]
"MINE" = [ { text = "&Yes", command = 1139 } ]
)T"))) << messages;
    // "/" is replaced in its place and MINE is added at the end, which makes seven menus from six.
    ASSERT_EQ(app.menus.size(), 7u);
    EXPECT_FALSE(app.menus[0].standard);
    EXPECT_TRUE(app.menus[1].standard);
    EXPECT_EQ(app.menus[6].name, "MINE");
    const MenuItem& loan = app.menus[0].items[0];
    EXPECT_EQ(loan.type, 0);
    EXPECT_EQ(loan.hot_key, 'L');
    EXPECT_EQ(loan.description, "Work out a loan");
    EXPECT_EQ(loan.children[0].type, 2);
    // A macro item has type 2 and keeps its target in two fields: command holds the column and
    // macro_row the row. GO names H1, so they are 8 and 1; the third item gives the address H5
    // directly.
    EXPECT_EQ(loan.children[0].command, 8);  // the macro's column and row
    EXPECT_EQ(loan.children[0].macro_row, 1);
    // The hot key is the character after "&" in upper case, so S&ave answers to A and not to S.
    EXPECT_EQ(loan.children[1].hot_key, 'A');
    EXPECT_EQ(loan.children[1].access, 2);
    EXPECT_EQ(loan.children[2].macro_row, 5);
    EXPECT_EQ(loan.children[2].box, (std::array<uint8_t, 4>{10, 0, 20, 1}));
    EXPECT_EQ(app.menus[0].items[1].hot_key, 'Q');  // no "&": the first character
    EXPECT_EQ(app.menus[0].items[1].type, 1);
}

// Raw bytes stand for what no name covers; they go over the named values, whatever the
// order of the sections.
TEST_F(SourceTest, RawBytesGoOverTheNamedValues) {
    // Offsets may be decimal or hexadecimal, and the byte pairs may be written with or without
    // blanks between them.
    ASSERT_TRUE(Read(WithName(R"T(
[settings]
raw = { 52 = "01 02 03", 0xBC = "ffff", 229 = "41" }
currency = "EUR"
mouse_bar = true

[colours]
colour = { cells = "white on blue" }

[sheet]
recalculation = "manual"
raw = { 0x12A8 = "2A 00", 0x1502 = "05 00" }
)T"))) << messages;
    const uint8_t* settings = sheet::SettingsBytes();
    EXPECT_EQ(settings[52], 1);
    EXPECT_EQ(settings[53], 2);
    EXPECT_EQ(settings[54], 3);
    // Offset 188 is the 0xBC of the source; two bytes of FF read as a signed word are -1.
    EXPECT_EQ(sheet::SettingsWord(188), -1);
    // The raw 0x41 at offset 229 is the sixth byte of the currency field, an A after the NUL
    // bytes. The explicit length of 6 is needed because both strings would otherwise end at the
    // first NUL.
    EXPECT_EQ(std::string(sheet::g_settings.currency, 6), std::string("EUR\0\0A", 6));
    EXPECT_EQ(sheet::SettingsCurrency(), "EUR");  // the byte after the NUL changes nothing
    EXPECT_EQ(sheet::g_settings.mouse_bar, 1);
    EXPECT_EQ(sheet::g_settings.colour_table[0], 0x1F);
    // Words are stored low byte first, so "2A 00" is 0x002A, or 42.
    EXPECT_EQ(sheet::StateWord(0x12A8), 42);
    EXPECT_EQ(sheet::g_state.automatic_recalculation, 5);  // raw wins over the name

    // A raw decimal point reaches the number reading of the same build.
    ASSERT_TRUE(Read(WithName("[settings]\nraw = { 306 = \"2c00\", 304 = \"2e00\" }\n"
                              "[cells]\nlisting = '''\nA1   1.234,5\n'''\n"))) << messages;
    // The raw bytes 2c and 2e are the comma and the period. With the comma as decimal point,
    // 1.234,5 reads as 1234.5, which shows that raw settings are in force before the cells are
    // read.
    EXPECT_EQ(Value(1, 1), "double 1234.5");

    // The settings block has 494 bytes, so three bytes from offset 492 would need 492 to 494 and
    // pass its end by one. Blanks may stand between pairs but not split one, which is why "0 0"
    // fails.
    const std::pair<const char*, const char*> errors[] = {
        {"[settings]\nraw = { 494 = \"00\" }\n", "4:9: error: \"494\" is not an offset in the settings block (0 to 493)"},
        {"[settings]\nraw = { 492 = \"00 00 00\" }\n", "4:15: error: the bytes run past the end of the settings block"},
        {"[settings]\nraw = { 52 = \"0\" }\n", "4:14: error: raw bytes are pairs of hex digits"},
        {"[settings]\nraw = { 52 = \"0 0\" }\n", "4:14: error: raw bytes are pairs of hex digits"},
        {"[settings]\nraw = { x1 = \"00\" }\n", "4:9: error: \"x1\" is not an offset"},
        {"[settings]\nraw = \"00\"\n", "4:7: error: the settings block is a table of offsets"},
        {"[sheet]\nraw = { 0x0C8A = \"00\" }\n", "4:9: error: the bytes below offset 4752 of the worksheet state follow from the cells"},
        {"[sheet]\nraw = { 0x196D = \"00 00\" }\n", "4:18: error: the bytes run past the end of the worksheet state"},
    };
    for (const auto& [source, expected] : errors) {
        // A bad offset is reported at the key, here column 9, and bad bytes at the value that
        // holds them, such as column 14.
        EXPECT_FALSE(Read(WithName(source))) << source;
        EXPECT_NE(messages.find(std::string("app.toml:") + expected), std::string::npos)
            << source << "\ngot:\n" << messages;
    }
}

// A name written down to "*" keeps meaning the sheet's last row in the name table.
TEST_F(SourceTest, NamesDownToTheLastRow) {
    ASSERT_TRUE(Read(WithName(R"T(
[sheet]
last_row = 50
[names]
log = "B10..C*"
top = "A1..A5"
[cells]
listing = '''
A1   @SUM(LOG)
'''
)T"))) << messages;
    const int row = sheet::FindName("LOG");
    ASSERT_GT(row, 0);
    // The name's text ends in its corners: the last row as stored is -1.
    ASSERT_TRUE(sheet::Find(sheet::kRangeNameColumn, row));
    std::string text(sheet::TextLength(), '\0');
    sheet::ReadText(text.data(), static_cast<int>(text.size()));
    // The stored text is the three letters of the name followed by its packed corners, with no
    // separator between them.
    ASSERT_EQ(text.size(), 3u + sheet::kNameCoordinateBytes);
    // The letters take positions 0 to 2, so these are the fifth and sixth coordinate bytes; two
    // bytes of 0xFF make the word -1.
    EXPECT_EQ(static_cast<uint8_t>(text[7]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(text[8]), 0xFF);
    sheet::CellRange range{};
    ASSERT_TRUE(sheet::NameRange(row, range));
    EXPECT_EQ(range.first_row, 10);
    // NameRange replaces the stored -1 by the sheet's present last row, which the source set to
    // 50.
    EXPECT_EQ(range.last_row, 50);
    EXPECT_EQ(range.last_column, 3);
    sheet::CellRange top{};
    ASSERT_TRUE(sheet::NameRange(sheet::FindName("TOP"), top));
    // A row written as a number stays that number and does not follow the sheet.
    EXPECT_EQ(top.last_row, 5);
}

// A menu can be a plain list of items or a table with a box and items, and an item can state its
// type as a number.
TEST_F(SourceTest, MenuRootsAndTypedNodes) {
    ASSERT_TRUE(Read(WithName(R"T(
[menus]
"VQ" = { box = [10, 0, 0, 1], items = [
  { text = "&Return", command = "return" },
  { text = "&Quit", command = "confirm-quit" },
] }
"FORM" = [
  { text = "&Amount", type = 12, command = -3 },
  { text = "&Done", type = 8 },
]
)T"))) << messages;
    // The menus are searched by name, so the test does not depend on where the new one is placed.
    const NamedMenu* vq = nullptr;
    const NamedMenu* form = nullptr;
    for (const NamedMenu& m : app.menus) {
        if (m.name == "VQ") vq = &m;
        if (m.name == "FORM") form = &m;
    }
    ASSERT_NE(vq, nullptr);
    EXPECT_FALSE(vq->standard);
    EXPECT_EQ(vq->box, (std::array<uint8_t, 4>{10, 0, 0, 1}));
    ASSERT_EQ(vq->items.size(), 2u);
    EXPECT_EQ(vq->items[1].command, 1139);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->items[0].type, 12);
    // With type 12 the command -3 is kept as given. The same number with type 1 is refused in the
    // last error case below, where it must be a known command code.
    EXPECT_EQ(form->items[0].command, -3);
    // Type 8 is accepted without a command, while type 1 without one is an error.
    EXPECT_EQ(form->items[1].type, 8);
    EXPECT_EQ(app.menus[0].box, (std::array<uint8_t, 4>{}));

    // These mistakes are structural: a menu without items, a key it does not have, a box that is
    // not four numbers, and commands that are absent or unknown.
    const std::pair<const char*, const char*> errors[] = {
        {"[menus]\nVQ = { box = [1, 2, 3, 4] }\n", "4:6: error: a menu needs its items"},
        {"[menus]\nVQ = { items = [ { text = \"&Q\", command = 1139 } ], place = 1 }\n",
         "4:53: error: unknown key \"place\" in a menu"},
        {"[menus]\nVQ = { box = [1, 2], items = [ { text = \"&Q\", command = 1139 } ] }\n",
         "4:14: error: box is [column, row, width, height]"},
        {"[menus]\n\"/\" = [ { text = \"&Q\", type = 1 } ]\n", "4:9: error: a menu item needs a command"},
        {"[menus]\n\"/\" = [ { text = \"&Q\", type = 1, command = -3 } ]\n", "4:44: error: unknown command code -3"},
    };
    for (const auto& [source, expected] : errors) {
        EXPECT_FALSE(Read(WithName(source))) << source;
        EXPECT_NE(messages.find(std::string("app.toml:") + expected), std::string::npos)
            << source << "\ngot:\n" << messages;
    }
}

TEST_F(SourceTest, MessagesTakeTheSourcesTexts) {
    ASSERT_TRUE(Read(WithName(R"T(
[messages]
124 = "Enter the loan file's name"
500 = { text = "An own message", resident = true }
2 = { text = "Go where?" }
)T"))) << messages;
    // The pointer refers into app.messages, so it holds only until the next source is read.
    auto find = [&](int n) -> const MessageText* {
        for (const MessageText& m : app.messages)
            if (m.number == n) return &m;
        return nullptr;
    };
    ASSERT_NE(find(124), nullptr);
    EXPECT_EQ(find(124)->text, "Enter the loan file's name");
    EXPECT_TRUE(find(124)->overridden);
    EXPECT_TRUE(find(500)->resident);
    EXPECT_EQ(find(2)->text, "Go where?");
    EXPECT_EQ(find(3)->text, "Invalid cell or range address");
    // Message 3 is not in the source, so it keeps the standard text and is not marked as
    // overridden.
    EXPECT_FALSE(find(3)->overridden);
    EXPECT_TRUE(find(1)->resident);  // the standard list's own
    // Messages 124, 500 and 2 count, the new one as well as the two that replace standard texts.
    EXPECT_EQ(app.messages_overridden, 3);
    // Only 500 adds an entry; the other two take the place of standard ones.
    EXPECT_EQ(app.messages.size(), ui::StandardMessages().size() + 1);
    // Strictly rising numbers show both that the list is sorted and that no number occurs twice,
    // though the source gave 124 and 500 before 2.
    for (size_t i = 1; i < app.messages.size(); ++i)
        EXPECT_LT(app.messages[i - 1].number, app.messages[i].number);
}

// Each mistake, reported at its file, line and column; the base source takes lines 1-2.
TEST_F(SourceTest, ErrorsNameTheirPlace) {
    // The source is a std::string because several cases build texts just one character too long,
    // such as a label of 241 characters where 240 fit.
    struct Case {
        std::string source;
        const char* expected;  // "line:column: error: ..." (a part of the message)
    };
    // Formula errors add the place inside the formula to the cell's own column. @SUM(A1,,2) starts
    // at column 6 and fails after 8 of its 11 characters, at the second comma, so the error is at
    // column 14. For @SUM(A1..A3 all 11 are read, and column 17 is just past the end.
    const Case cases[] = {
        {"[cells]\nlisting = '''\nB2   @SUM(A1..A3\n'''\n",
         "5:17: error: the formula does not compile: not a valid expression (11 of 11"},
        {"[cells]\nlisting = '''\nB2   1+ 2\n'''\n", "5:9: error: a formula or number has no blanks"},
        {"[cells]\nlisting = '''\nB2   +1+ 2\n'''\n", "5:10: error: a formula or number has no blanks"},
        {"[cells]\nlisting = '''\nB2   @SUM(A1,,2)\n'''\n", "5:14: error: the formula does not compile: not a valid expression (8 of 11"},
        {"[settings]\nbel_off = true\n", "4:1: error: unknown setting \"bel_off\" (did you mean \"bell_off\"?)"},
        {"[cells]\nlisting = '''\nZZ9  5\n'''\n", "5:1: error: \"ZZ9\" is not a cell address"},
        {"[cells]\nlisting = '''\n  A0  5\n'''\n", "5:3: error: \"A0\" is not a cell address"},
        {"[sheet]\nlast_row = 10\n[cells]\nlisting = '''\nA11  5\n'''\n", "7:1: error: \"A11\" lies outside the sheet"},
        {"[cells]\nlisting = '''\nA1   'x\nB1   2\nA1   'y\n'''\n", "7:1: error: A1 is given twice (first at line 5)"},
        {"[cells]\nlisting = '''\nB3   +B4\nB4   +C4\nC4   +B3*2\n'''\n",
         "5:6: error: circular reference: B3 -> B4 -> C4 -> B3"},
        {"[cells]\nlisting = '''\nB3   +B3+1\n'''\n", "5:6: error: circular reference: B3 -> B3"},
        {"[menus]\n\"/\" = [ { text = \"&Quit\", command = 1999 } ]\n",
         "4:37: error: unknown command code 1999"},
        {"[menus]\n\"/\" = [ { text = \"&Quit\", command = \"leave\" } ]\n",
         "4:37: error: unknown command \"leave\""},
        {"[menus]\n\"/\" = [ { text = \"&Save\", command = \"sav\" } ]\n",
         "4:37: error: unknown command \"sav\" (a command's name, or its code as a number); did you mean \"save\"?"},
        {"[messages]\n124 = \"" + std::string(80, 'x') + "\"\n",
         "4:7: error: the message is longer than its field: 80 characters, at most 79"},
        {"[settings]\ncurrency = \"EUR-EUR-EUR-EUR-\"\n", "4:12: error: currency is longer than its field: 16"},
        {"[cells]\nlisting = '''\nA1   '" + std::string(241, 'x') + "\n'''\n",
         "5:6: error: the label is longer than its field: 241 characters, at most 240"},
        {"[menus]\n\"/\" = [ { text = \"&" + std::string(75, 'x') + "\", command = 1138 } ]\n",
         "4:18: error: the item's text is longer than its field: 76"},
        {"[title]\nlines = [\"" + std::string(81, '-') + "\"]\n", "4:10: error: a title line is longer than its field"},
        {"[sheet]\nlast_rows = 5\n", "4:1: error: unknown key \"last_rows\" in [sheet]"},
        {"[sheet]\nlast_rows = 5\n", "4:1: error: unknown key \"last_rows\" in [sheet] (did you mean \"last_row\"?)"},
        {"[setings]\nbell_off = true\n", "3:2: error: unknown key \"setings\" in the source (did you mean \"settings\"?)"},
        {"[[macro]]\nname = 'M'\n", "3:3: error: unknown key \"macro\" in the source (did you mean \"macros\"?)"},
        {"[settings]\npassword = \"open\"\n", "4:12: error: password is not written in the source"},
        {"[messages]\n375 = \"x\"\n", "4:1: error: message 375 is built into the program"},
        {"[names]\nAB12 = \"A1\"\n", "4:1: error: the range name \"AB12\" reads as a cell address"},
        {"[names]\n\"A+B\" = \"A1\"\n", "4:1: error: the range name \"A+B\" holds \"+\""},
        {"[sheet]\nstop_cell = \"B2\"\n", "4:13: error: the stop cell must be a formula cell"},
        {"[menus]\n\"/\" = [ { text = \"&Go\", macro = '\\9' } ]\n", "4:33: error: the macro \"\\9\" is not"},
        {"[cells]\nlisting = '''\nA1 5 | inputt\n'''\n", "5:8: error: unknown mark \"inputt\""},
        {"[cells]\nlisting = '''\nA1 'x | integers\n'''\n", "5:9: error: integers is a mark of formula cells"},
        {"[cells]\nlisting = '''\nA1 +A2 | real\n'''\n", "5:10: error: real is a mark of number cells"},
        {"[cells]\nlisting = '''\nA1   \"caf\xE2\x82\xAC\n'''\n", "5:10: error: the character \"\xE2\x82\xAC\" has no place"},
        {"[cells]\nlisting = \"\"\"\nA1 +\"abc\n\"\"\"\n", "5:4: error: the formula's string has no closing"},
        {"[[macros]]\nname = 'm'\nat = \"H1\"\nlines = ['{GOTO}\xE2\x82\xAC']\n", "6:17: error: the character"},
        {"[sheet\nlast_row = 5\n", "3:7: error:"},  // the TOML parser's own
        {"[functions]\n\"@SUM\" = 156\n", "4:1: error: \"@SUM\" is a function of the program's own"},
        {"[functions]\n\"@A\" = 156\n\"@B\" = 156\n", "5:8: error: code 156 is taken by @A"},
        {"[cells]\nc = '''\nH1 'x\n'''\n[[macros]]\nname = 'M'\nat = \"H1\"\nlines = ['{GOTO}A1~']\n",
         "10:10: error: H1 is given twice (first at line 5)"},
        {"[cells]\nc = \"\"\"\nB3 5 | input\nC9 +D9<1\n\"\"\"\n[templates]\nat = \"D10\"\n"
         "rows = [ { range = \"B3\", validation = \":C9\" }, { range = \"B3\", validation = \":B3\" } ]\n",
         "10:78: error: the validation's range ends in B3, which is not a formula cell"},
        {"[templates]\nat = \"D10\"\nrows = [ { range = \"NOPE\" } ]\n",
         "5:20: error: the template's range \"NOPE\" is not a range name of the source or a range"},
        {"[sheet]\ntitles = { rows = \"3..1\" }\n", "4:19: error: rows is a row or a span of rows"},
        {"[sheet]\nlast_row = 9\ntitles = { rows = \"1..9\" }\n", "5:19: error: rows is a row"},
        {"[sheet]\nhidden = [\"B\"]\ntitles = { columns = \"A..B\" }\n",
         "5:22: error: column B is hidden, and a hidden column cannot be a title column"},
        {"[sheet]\ntitles = { row = \"1\" }\n", "4:12: error: unknown key \"row\" in [sheet] titles"},
        {"[sheet]\nsecond_window = { split = \"vertical\" }\n", "4:27: error: split is one of"},
        {"[sheet]\nsecond_window = { origin = \"A2\", titles = { rows = \"1..3\" } }\n",
         "4:52: error: the title rows must lie above the origin's row"},
        {"[sheet]\nsecond_window = { size = 1 }\n", "4:26: error: size must lie between 2 and 78"},
    };
    for (const Case& c : cases) {
        // Each of these must make the read fail, not merely leave a message.
        EXPECT_FALSE(Read(WithName(c.source))) << c.source;
        // The expected text is searched for anywhere in the messages, so a case may stop in
        // mid-sentence, and further diagnostics do not fail it.
        EXPECT_NE(messages.find(std::string("app.toml:") + c.expected), std::string::npos)
            << "source:\n" << c.source << "\nexpected: " << c.expected << "\ngot:\n" << messages;
    }
    // A source without its application's name is refused.
    EXPECT_FALSE(Read("[sheet]\nlast_row = 5\n"));
    // There is no line to blame for a section that is absent, so the error is placed at the very
    // start of the source.
    EXPECT_NE(messages.find("app.toml:1:1: error: the source has no [application]"), std::string::npos);
}

}  // namespace
}  // namespace sheetbuild
