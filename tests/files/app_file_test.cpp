// The application file: what the writer writes loads back equal (both forms); the loader
// read against sections put together by hand; the title screen; and every refusal, each
// with the failure it reports.
#include "app_fixture.h"
#include "calc/opcodes.h"
#include "pc/video.h"
#include "raw_application.h"
#include "screen/video.h"
#include "sheet/range_names.h"
#include "ui/menu_tree.h"

namespace files::testing {
namespace {

using sheet::CellFlags;
using sheet::LabelBits;

constexpr uint16_t kLabel = CellFlags::kCompactLabel;
// A run carries the label flag as well, so a test for kLabel alone also matches runs.
constexpr uint16_t kRun = CellFlags::kCompactLabel | LabelBits::kRun;

// A small application: labels (one long, one a run), numbers, formulas in an order that is
// not the store's, a range name, settings and strings, add-in functions and menu access.
support::TestApplication SmallApplication() {
    support::TestApplication app;
    app.labels = {{1, 1, "Budget"},
                  {1, 5, "----"},
                  {1, 6, "----"},
                  {1, 7, "----"},
                  {4, 2, "A label long enough to need several text slots"}};
    app.numbers = {{2, 1, "10"}, {2, 2, "32.5"}, {3, 9, "-7"}};
    // Going by columns, the cells would come as B3, B4, C1. Listing C1 first lets the round trip
    // show that the order of the formulas is kept rather than rebuilt from the cells.
    app.formulas = {{3, 1, "@SUM(B1..B2)"}, {2, 3, "B1+B2"}, {2, 4, "B3*2"}};
    // Codes count from 156, so these two land in entries 0 and 4 of the function table. The
    // trailing parenthesis and the lower case are there to be normalised on the way.
    app.functions = {{156, "@THREEONE("}, {160, "@mine"}};
    ui::MenuTreeItem disabled, removed;
    disabled.type = removed.type = ui::kCommandItem;
    disabled.text = "&Save";
    disabled.command = 1029;
    disabled.access = ui::kDisabled;
    removed.text = "&Quit";
    removed.command = 1138;
    removed.access = ui::kRemoved;
    app.menus = {{"/", {disabled, removed}}};
    app.title[0] = "{3}Title";
    // Sets what the lists above cannot express. A failing ASSERT inside this lambda leaves only
    // the lambda, so the calling test carries on and fails later in its comparisons.
    app.prepare = [] {
        sheet::SetSettingsString(6, "HELP.HLP");
        sheet::SetSettingsString(7, "nil");
        sheet::g_settings.title_message_column = 5;
        sheet::g_settings.application_saving = 0;
        sheet::SetSettingsCurrency("EUR");
        sheet::g_state.pointer_column = 2;
        sheet::g_state.pointer_row = 3;
        sheet::g_state.column_widths[2] = 14;
        // The range reads first column, first row, last column, last row: B3..B4, which the round
        // trip looks up again by name.
        ASSERT_EQ(sheet::CreateName("TOTAL", {2, 3, 2, 4}), sheet::NameStatus::kOk);
    };
    return app;
}

// The access states the loaded main menu holds, in ring order.
std::vector<int> MainMenuAccess() {
    // Collects through a callback, so the vector follows the order of the walk; the walk's own
    // result is not needed.
    std::vector<int> states;
    (void)ui::WalkMenuAccess([&](ui::MenuNode& n) { states.push_back(n.access); });
    return states;
}

TEST_F(AppFileTest, WrittenApplicationReadsBackEqual) {
    struct Form {
        const char* what;
        const char* separate_name;
    };
    // The same application is written once as a single file and once with a second file, and both
    // must load to the same state.
    for (const Form form : {Form{"combined", ""}, Form{"separate", "SEP.OVR"}}) {
        SCOPED_TRACE(form.what);
        support::TestApplication app = SmallApplication();
        app.options.separate_name = form.separate_name;
        const ApplicationImage image = support::MakeTestApplication(app);
        ASSERT_FALSE(image.main.empty());
        // A second image must exist exactly when a name was given for it.
        ASSERT_EQ(image.separate.empty(), std::string(form.separate_name).empty());
        // Taken from the live state that the application was built in, before Fresh wipes it, so
        // this is the reference for the loaded state.
        const Snapshot written = Take();
        // Guards the comparisons below: two empty snapshots would be equal too. The three entries
        // are the three formulas.
        ASSERT_EQ(written.code.size(), 3u);
        ASSERT_NE(written.cells.size(), 0u);

        // Without this reset the cells and settings still in memory could pass for loaded ones.
        Fresh();
        ASSERT_TRUE(Load(image).ok());
        // An empty string means the store found nothing inconsistent. Checking this before the
        // snapshots separates a damaged store from merely different contents.
        EXPECT_EQ(sheet::CheckCellStore(), "");
        EXPECT_EQ(vm::CheckStore(), "");
        const Snapshot loaded = Take();
        EXPECT_EQ(loaded.cells, written.cells);
        EXPECT_EQ(loaded.state, written.state);
        EXPECT_EQ(loaded.settings, written.settings);
        EXPECT_EQ(loaded.strings, written.strings);
        EXPECT_EQ(loaded.code, written.code) << "the chain keeps its order: C1, B3, B4";
        EXPECT_EQ(calc::g_app_functions.entries[0].name, "@THREEONE")
            << "upper case, no parenthesis";
        EXPECT_EQ(calc::g_app_functions.entries[4].name, "@MINE");
        EXPECT_EQ(g_loaded_application.application_saving, 0);
        sheet::CellRange total{};
        // Row numbers of names start at 1, so a result of zero or less means the name was not
        // found and must not go on to NameRange.
        const int row = sheet::FindName("TOTAL");
        ASSERT_GT(row, 0);
        ASSERT_TRUE(sheet::NameRange(row, total));
        EXPECT_EQ(total.first_row, 3);
        EXPECT_EQ(total.last_row, 4);
        EXPECT_EQ(MainMenuAccess(), (std::vector<int>{ui::kDisabled, ui::kEnabled}))
            << "removed reads as enabled";
    }
}

// The application carries the worksheet's structure: the values of number cells and the
// texts of text cells are the user's, which the data file brings, so the file keeps only
// their flags and rows.
TEST_F(AppFileTest, ValuesAreTheDataFilesNotTheApplications) {
    support::TestApplication app;
    app.numbers = {{2, 2, "42"}};
    app.prepare = [] {
        // The order matters: the cell must exist before Find can put the cursor on it, and
        // StoreText then takes the pushed string into the cell at the cursor.
        sheet::EnsureCells({3, 3, 3, 3}, CellFlags::kText | CellFlags::kProtected);
        ASSERT_TRUE(sheet::Find(3, 3));
        ASSERT_EQ(sheet::PushString("typed"), sheet::StackStatus::kOk);
        ASSERT_EQ(sheet::StoreText(sheet::Prefix::kLiteral), sheet::StoreStatus::kOk);
    };
    const ApplicationImage image = support::MakeTestApplication(app);
    Fresh();
    ASSERT_TRUE(Load(image).ok());
    ASSERT_TRUE(sheet::Find(2, 2));
    EXPECT_EQ(sheet::g_cursor.flags, CellFlags::kNumber);
    // The cell is there with its number flag, but 42 was not carried over, so the value reads as
    // zero.
    EXPECT_EQ(sheet::ReadNumber(), 0.0);
    ASSERT_TRUE(sheet::Find(3, 3));
    // The low byte is masked off, so only the kind and protection of the cell are compared, not
    // what the text entry set beside them.
    EXPECT_EQ(sheet::g_cursor.flags & ~0xFF, CellFlags::kText | CellFlags::kProtected);
    EXPECT_EQ(sheet::TextLength(), 0);
}

TEST_F(AppFileTest, SettingsKeepTheMachineWordsOutOfTheFile) {
    support::TestApplication app;
    app.prepare = [] {
        sheet::g_settings.vga = 1;
        sheet::g_settings.mono = 1;
        // Differs on purpose from the -1 in the options below: reading back -1 shows that the file
        // got the option and not this live setting.
        sheet::g_settings.application_saving = 0;
    };
    app.options.application_saving = -1;  // what loading found, not the live value
    const ApplicationImage image = support::MakeTestApplication(app);
    Fresh();
    ASSERT_TRUE(Load(image).ok());
    EXPECT_EQ(g_loaded_application.application_saving, -1);
    EXPECT_EQ(sheet::g_settings.mono, 0) << "written as zero";
    EXPECT_EQ(sheet::g_settings.vga, 0);
}

// Columns 257 and 258 hold the help file's tables for one run: they are not saved, and the
// records after them are saved where they will be once those columns are gone.
TEST_F(AppFileTest, HelpTablesAreNotSaved) {
    support::TestApplication app;
    // The labels at column 300 come after the help columns, so their records have to move down
    // when those columns are dropped. Two equal texts in rows 4 and 5 form a run, which puts the
    // run's record to the test as well.
    app.labels = {{1, 1, "first"},
                  {sheet::kHelpColumn, 1, "help text"},
                  {sheet::kHelpColumn, 2, "more help"},
                  {sheet::kHintColumn, 1, "hint"},
                  {300, 4, "after the help tables"},
                  {300, 5, "after the help tables"}};
    const ApplicationImage image = support::MakeTestApplication(app);
    Fresh();
    ASSERT_TRUE(Load(image).ok());
    EXPECT_EQ(sheet::CheckCellStore(), "");
    EXPECT_EQ(sheet::ColumnRecordCount(sheet::kHelpColumn), 0);
    EXPECT_EQ(sheet::ColumnRecordCount(sheet::kHintColumn), 0);
    ASSERT_TRUE(sheet::Find(300, 5));
    // Row 5 has no text of its own: it is found one row into the run that starts at row 4.
    EXPECT_EQ(sheet::g_cursor.run_distance, 1) << "rows 4 and 5 are one run";
    // The buffer starts as zeros and at most 39 characters are read, so the text is always
    // terminated for the comparison.
    char text[40] = {};
    sheet::ReadText(text, sizeof text - 1);
    EXPECT_STREQ(text, "after the help tables");
    ASSERT_TRUE(sheet::Find(1, 1));
}

// The loader read against sections made by hand: cells go where the directory puts them,
// labels get their texts and runs their counts.
TEST_F(AppFileTest, HandMadeSectionsLoadAsWritten) {
    RawApplication raw = RawApplication::Fresh();
    // Each entry gives column, row, flags and text, and for a run also its number of rows: the one
    // at row 5 covers rows 5, 6 and 7.
    raw.cells = {{1, 1, kLabel, "Hi"},
                 {1, 5, kRun, "==", 3},
                 {2, 2, CellFlags::kNumber | CellFlags::kProtected | CellFlags::kTransient, ""},
                 {2, 3, kLabel | LabelBits::kCodeArea, "in the code area"},
                 {400, 7, kLabel, "a label of an internal column"}};
    // Has to follow the cell list, since the directory is made from it, and come before Assemble,
    // which turns the sections into the file's bytes.
    raw.LayOutDirectory();
    // The raw strings count from 0 and SettingsString counts from 1, so index 5 here is string 6
    // below.
    raw.strings[5] = "APP.HLP";
    raw.settings.currency_position = -1;
    const Bytes file = raw.Assemble();
    ASSERT_TRUE(Load(file).ok());
    EXPECT_EQ(sheet::CheckCellStore(), "");

    struct Expect {
        int column, row;
        const char* text;  // null: not a label
        int distance;      // into the run
    };
    const Expect expects[] = {
        {1, 1, "Hi", 0},
        {1, 6, "==", 1},
        {1, 7, "==", 2},
        {2, 2, nullptr, 0},
        {2, 3, "in the code area", 0},
        {400, 7, "a label of an internal column", 0},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(::testing::Message() << e.column << "," << e.row);
        ASSERT_TRUE(sheet::Find(e.column, e.row));
        EXPECT_EQ(sheet::g_cursor.run_distance, e.distance);
        if (e.text) {
            // Sized to exactly the stored length, so a wrong length shows up as a difference in
            // the comparison and not as a silently cut text.
            std::string text(static_cast<size_t>(sheet::TextLength()), '\0');
            sheet::ReadText(text.data(), static_cast<int>(text.size()));
            EXPECT_EQ(text, e.text);
        }
    }
    // The run starts at row 5, so with three rows its last is row 7 and row 8 must not be found.
    EXPECT_FALSE(sheet::Find(1, 8)) << "the run ends after three rows";
    ASSERT_TRUE(sheet::Find(2, 2));
    EXPECT_EQ(sheet::g_cursor.flags, CellFlags::kNumber | CellFlags::kProtected)
        << "the transient bit is not kept";
    EXPECT_EQ(sheet::SettingsString(6), "APP.HLP");
    EXPECT_EQ(sheet::g_settings.currency_position, -1);
}

// The title screen: a colour selector picks the entry for the rest of its line, an empty line
// leaves its row alone, a number that is no entry is shown as text; the loading message in
// colour entry 18 where the settings put it.
TEST_F(AppFileTest, TitleScreenColoursAndTheLoadingMessage) {
    RawApplication raw = RawApplication::Fresh();
    raw.title[0] = "{3}Hello";
    raw.title[1] = "plain";
    raw.title[3] = "{34}not an entry";
    raw.title[4] = "{12}";
    raw.title[24] = "{0}last";
    raw.settings.title_message_column = 20;
    raw.settings.title_message_row = 10;
    raw.LayOutDirectory();
    const Bytes file = raw.Assemble();
    // Written before loading, so that the check on row index 2, whose title line is empty, can
    // tell a row left alone from one that was blanked.
    for (int c = 0; c < 80; ++c) pc::ScreenCell(2, c) = 0x4778;  // row 3: 'x' on red
    ASSERT_TRUE(Load(file).ok());

    // A screen cell keeps its character in the low byte and its colour in the high byte; this
    // helper and the next take them apart.
    const auto text = [](int row, int column, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(pc::ScreenCell(row, column + i) & 0xFF);
        return s;
    };
    const auto colour = [](int row, int column) {
        return static_cast<uint8_t>(pc::ScreenCell(row, column) >> 8);
    };
    // The selector itself takes up no columns: "{3}Hello" starts with its H at column 0, and all
    // five letters have colour entry 3.
    EXPECT_EQ(text(0, 0, 5), "Hello");
    EXPECT_EQ(colour(0, 0), screen::Colour(3));
    EXPECT_EQ(colour(0, 4), screen::Colour(3));
    EXPECT_EQ(text(1, 0, 5), "plain");
    // The line before selected entry 3, but a selector lasts only for its own line, so this one is
    // back at entry 0.
    EXPECT_EQ(colour(1, 0), screen::Colour(0));
    EXPECT_EQ(pc::ScreenCell(2, 0), 0x4778) << "an empty line leaves its row untouched";
    EXPECT_EQ(text(3, 0, 16), "{34}not an entry");
    EXPECT_EQ(text(24, 0, 4), "last");
    // The settings count from 1 and the screen from 0: column 20, row 10 becomes cell (9, 19). The
    // message has 25 characters including its outer blanks, so its last cell is column 43.
    EXPECT_EQ(text(9, 19, 25), " Loading. Please Wait... ");
    EXPECT_EQ(colour(9, 19), screen::Colour(18));
    EXPECT_EQ(colour(9, 43), screen::Colour(18));
}

TEST_F(AppFileTest, LoadingMessageOnlyWithinTheScreen) {
    struct Case {
        int column, row;
        bool shown;
    };
    // Columns 1 to 80 and rows 1 to 25 are valid. The cases stand on both sides of these limits,
    // with the far corner and the near corner as the two that are shown.
    const Case cases[] = {{0, 5, false},  {81, 5, false}, {1, 0, false},
                          {1, 26, false}, {80, 25, true}, {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.column << "," << c.row);
        // Each case needs a clean screen, since message cells left by an earlier one would be
        // counted again.
        Fresh();
        RawApplication raw = RawApplication::Fresh();
        raw.settings.title_message_column = static_cast<int16_t>(c.column);
        raw.settings.title_message_row = static_cast<int16_t>(c.row);
        raw.LayOutDirectory();
        ASSERT_TRUE(Load(raw.Assemble()).ok());
        int cells = 0;
        for (int r = 0; r < 25; ++r)
            for (int col = 0; col < 80; ++col)
                cells += (pc::ScreenCell(r, col) >> 8) == screen::Colour(18);
        // From column 80 only 80 - 80 + 1 = 1 cell fits; from column 1 there is room for 80, so
        // all 25 are shown. The text must not wrap to the next row.
        EXPECT_EQ(cells, c.shown ? std::min(25, 80 - c.column + 1) : 0) << "cut at the right edge";
    }
}

TEST_F(AppFileTest, AddInFunctionsAreReadOnlyBeforeTheCode) {
    RawApplication raw = RawApplication::Fresh();
    // The table starts with its count as a low byte first word, here 1. Each record then holds a
    // code byte followed by the name, so the first code is byte 2 and its name starts at byte 3.
    raw.add_ins = {1, 0};
    raw.add_ins.resize(2 + kAddInRecordBytes, 0);
    raw.add_ins[2] = 157;
    const std::string name = "@twoone(";
    std::copy(name.begin(), name.end(), raw.add_ins.begin() + 3);
    raw.LayOutDirectory();
    // An entry from an earlier application. It must be gone after loading, though the file says
    // nothing about code 200.
    ASSERT_TRUE(calc::RegisterAppFunction(200, "@STALE"));
    ASSERT_TRUE(Load(raw.Assemble()).ok());
    EXPECT_EQ(calc::g_app_functions.entries[1].name, "@TWOONE");
    EXPECT_EQ(calc::g_app_functions.entries[200 - 156].name, "") << "the table is emptied first";

    // A table that ends 12 bytes or less before the code is not read.
    Fresh();
    // The count still says one and code 157 is still in its place, so it is the size alone that
    // keeps entry 1 empty.
    raw.add_ins.resize(12);
    ASSERT_TRUE(calc::RegisterAppFunction(200, "@STALE"));
    ASSERT_TRUE(Load(raw.Assemble()).ok());
    EXPECT_EQ(calc::g_app_functions.entries[1].name, "");
    EXPECT_EQ(calc::g_app_functions.entries[200 - 156].name, "") << "emptied all the same";
}

// Every way a file can be spoiled, and the failure loading reports. Nothing crashes, nothing
// is read past the block, and the cut or refused section leaves the caller to end.
TEST_F(AppFileTest, SpoiledFilesAreRefused) {
    // The last field tells whether the failure arose in the resource block. In the cases below
    // that is so for the settings and the menu access, while the worksheet, text and add-in
    // sections report false.
    const LoadStatus not_valid{LoadFailure::kNotValid, pc::DosError::None, false};
    const LoadStatus not_valid_resource{LoadFailure::kNotValid, pc::DosError::None, true};
    // Makes a patch for the worksheet state at a byte offset. The offset and the change are
    // captured by value because the patch is kept and runs after this call has returned. The check
    // covers two bytes, since the changes write a whole word.
    const auto at_state = [](size_t offset, auto change) {
        return [=](Bytes& b) {
            ASSERT_LT(offset + 1, b.size());
            change(b.data() + offset);
        };
    };
    // Stores the low byte first, the order the sections use, whatever the machine running the test
    // does.
    const auto word = [](uint8_t* p, uint16_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    };
    struct Case {
        const char* what;
        std::function<void(RawApplication&)> spoil;
        LoadStatus expected;
    };
    const Case cases[] = {
        {"settings length not 494", [](RawApplication& a) { a.settings.length = 493; },
         not_valid_resource},
        {"add-in code below 156",
         [](RawApplication& a) {
             a.add_ins = {1, 0};
             a.add_ins.resize(2 + kAddInRecordBytes, 0);
             a.add_ins[2] = 155;
             a.add_ins[3] = 'X';
         },
         not_valid},
        {"add-in table cut short",
         [](RawApplication& a) {
             a.add_ins = {2, 0};
             a.add_ins.resize(2 + kAddInRecordBytes, 0);
             a.add_ins[2] = 156;
             a.add_ins[3] = 'X';
             a.add_ins.resize(2 + kAddInRecordBytes + 20);  // room for the code offset test only
         },
         not_valid},
        {"access state 5",
         [](RawApplication& a) {
             a.access = {1, 0, 5};
         },
         not_valid_resource},
        {"directory out of order",
         [&](RawApplication& a) {
             // Directory entries are two bytes wide, hence 2 * 10 for entry 10. Columns 1 and 2
             // already hold all three records, so the small value here makes the offsets fall from
             // one column to the next.
             a.spoil_state = at_state(offsetof(sheet::WorksheetState, directory.offsets) + 2 * 10,
                                      [&](uint8_t* p) { word(p, 24); });
         },
         not_valid},
        {"directory offset off the slots",
         [&](RawApplication& a) {
             a.spoil_state = at_state(
                 offsetof(sheet::WorksheetState, directory.offsets) + 2 * sheet::kEndColumn,
                 [&](uint8_t* p) { word(p, 13); });
         },
         not_valid},
        {"no columns",
         [&](RawApplication& a) {
             a.spoil_state = at_state(offsetof(sheet::WorksheetState, last_column),
                                      [&](uint8_t* p) { word(p, 0); });
         },
         not_valid},
        {"window 3",
         [&](RawApplication& a) {
             a.spoil_state = at_state(offsetof(sheet::WorksheetState, current_window),
                                      [&](uint8_t* p) { word(p, 3); });
         },
         not_valid},
        {"attribute table past 256 entries",
         [&](RawApplication& a) {
             // This field is the highest index, not a count, so 256 already stands for 257
             // entries.
             a.spoil_state = at_state(offsetof(sheet::WorksheetState, attributes.highest),
                                      [&](uint8_t* p) { word(p, 256); });
         },
         not_valid},
        {"column width 241",
         [&](RawApplication& a) {
             a.spoil_state = at_state(offsetof(sheet::WorksheetState, column_widths) + 2 * 7,
                                      [&](uint8_t* p) { word(p, 241); });
         },
         not_valid},

        {"more range names than rows of names",
         [&](RawApplication& a) {
             // The cells of this test include no range names, so a count of two has no rows to
             // back it.
             a.spoil_state = at_state(offsetof(sheet::WorksheetState, range_name_count),
                                      [&](uint8_t* p) { word(p, 2); });
         },
         not_valid},
        {"directory with a slot too few",
         [](RawApplication& a) { a.spoil_directory = [](Bytes& b) { b.resize(b.size() - 4); }; },
         not_valid},
        {"rows out of order",
         [&](RawApplication& a) { a.spoil_directory = [&](Bytes& b) { word(b.data() + 2, 9); }; },
         not_valid},
        {"text of a number slot",
         [&](RawApplication& a) { a.spoil_texts = [&](Bytes& b) { word(b.data() + 2, 2 * 12); }; },
         not_valid},
        {"text slot not on a record",
         [&](RawApplication& a) { a.spoil_texts = [&](Bytes& b) { word(b.data() + 2, 7); }; },
         not_valid},
        {"text slot past the end",
         [&](RawApplication& a) { a.spoil_texts = [&](Bytes& b) { word(b.data() + 2, 12 * 40); }; },
         not_valid},
        {"run of one row",
         [&](RawApplication& a) {
             // The entry for "Hi" takes 8 bytes: four, then the length word and the two letters.
             // Byte 10 therefore belongs to the next entry, that of the run.
             a.spoil_texts = [&](Bytes& b) { word(b.data() + 4 + 4 + 2, 1); };
         },
         not_valid},
        {"a run with no text entry",
         [](RawApplication& a) { a.spoil_texts = [](Bytes& b) { b.assign(4, 0xFF); }; }, not_valid},
        {"label longer than a text can be",
         [&](RawApplication& a) {
             a.spoil_texts = [&](Bytes& b) {
                 // The section is also made 9000 bytes longer, so the text does not run out of
                 // data and only its length is left to refuse.
                 word(b.data() + 4, 9000);
                 b.resize(b.size() + 9000, 'x');
             };
         },
         not_valid},
        {"more text entries than slots",
         [](RawApplication& a) {
             // Ten copies of a good entry stand against three records. The end marker is put back,
             // so the list is well formed apart from having too many entries.
             a.spoil_texts = [](Bytes& b) {
                 const Bytes entry(b.begin(), b.begin() + 8);  // slot, length 2, "Hi"
                 b.clear();
                 for (int i = 0; i < 10; ++i) b.insert(b.end(), entry.begin(), entry.end());
                 Put32(b, 0xFFFFFFFF);
             };
         },
         not_valid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        RawApplication raw = RawApplication::Fresh();
        // The patches above count on this layout: "Hi" is slot 0, the run slot 1 and the number
        // slot 2, each 12 apart in the text entries. Changing the cells means working out those
        // offsets again.
        raw.cells = {{1, 1, kLabel, "Hi"}, {1, 5, kRun, "==", 3}, {2, 2, CellFlags::kNumber, ""}};
        raw.LayOutDirectory();
        // Comes after LayOutDirectory, which would otherwise put the directory in order again, and
        // before Assemble, so the spoiled sections reach the file.
        c.spoil(raw);
        EXPECT_EQ(Load(raw.Assemble()), c.expected);
    }
}

// A file that ends inside a section gives the read error of a file that ended early,
// wherever it is cut. The resource block comes from the whole file unless the cut is in it.
TEST_F(AppFileTest, FileCutShortIsAReadError) {
    RawApplication raw = RawApplication::Fresh();
    raw.cells = {{1, 1, kLabel, "Hi"}, {1, 5, kRun, "==", 3}};
    raw.LayOutDirectory();
    const Bytes whole = raw.Assemble();
    // The section offsets are taken from the header of the whole image, so each cut lands inside
    // the section it names even if the sections change size.
    AppFileHeader h{};
    std::memcpy(&h, whole.data(), sizeof h);
    struct Case {
        const char* what;
        uint32_t keep;       // bytes kept
        bool resource_file;  // the cut is in the resource block's file
    };
    // Each cut keeps a few bytes of its section, so reading starts well and ends early. The menu's
    // counts take 8 bytes: 5 cuts into them, and 8 + 16 gets past them into the nodes.
    const Case cases[] = {
        {"in the compiled code", h.code_offset + 4, false},
        {"in the title", h.title_offset + 8, false},
        {"in the worksheet state", h.state_offset + 100, false},
        {"in the settings", h.settings_offset + 100, true},
        {"in the menu section's counts", h.menu_offset + 5, true},
        {"in the node records", h.menu_offset + 8 + 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        ASSERT_TRUE(support::WriteDosFile("WHOLE.OVR", whole));
        ASSERT_TRUE(support::WriteDosFile("CUT.OVR", Bytes(whole.begin(), whole.begin() + c.keep)));
        pc::DosHandle whole_file = -1, cut_file = -1;
        ASSERT_EQ(pc::DosOpen("WHOLE.OVR", pc::DosAccess::Read, pc::DosShare::DenyNone, whole_file),
                  pc::DosError::None);
        ASSERT_EQ(pc::DosOpen("CUT.OVR", pc::DosAccess::Read, pc::DosShare::DenyNone, cut_file),
                  pc::DosError::None);
        // Only one of the two handles leads to the short file: the first is used for the
        // application's sections and the second for the resource block. The header still comes
        // from the whole image, so nothing but the missing bytes can cause the failure.
        const ApplicationSource source{c.resource_file ? whole_file : cut_file, 0,
                                       c.resource_file ? cut_file : whole_file, 0, h};
        // Resources come first, and the other sections are read only if they loaded, so the status
        // kept is that of the first failure.
        LoadStatus s = ui::LoadResources(source);
        if (s.ok()) s = LoadApplicationSections(source);
        // A short read is no error to DOS, so the DOS code stays None and the failure kind alone
        // says that the file ended early.
        EXPECT_EQ(s, (LoadStatus{LoadFailure::kReadError, pc::DosError::None, c.resource_file}));
        // Done after failures too, so that nothing loaded stays behind for the next case, and both
        // handles are closed because the next case writes these files again.
        ui::ReleaseResources();
        EXPECT_EQ(pc::DosClose(whole_file), pc::DosError::None);
        EXPECT_EQ(pc::DosClose(cut_file), pc::DosError::None);
    }
}

TEST_F(AppFileTest, CompiledCodeIsCheckedEntryByEntry) {
    // B1's formula "2" as stored code: the formula start for (B, 1), then INT 2.
    const std::vector<uint8_t> good = calc::MakeFormulaCode(2, 1, std::vector<uint8_t>{5, 0, 2, 0});
    // Builds one stored entry: column, row and length as words, then the code bytes. The length
    // comes from the code itself, so the entries differ only in what a case means to spoil.
    const auto entry = [](int column, int row, const std::vector<uint8_t>& code) {
        Bytes b;
        Put16(b, static_cast<uint16_t>(column));
        Put16(b, static_cast<uint16_t>(row));
        Put16(b, static_cast<uint16_t>(code.size()));
        b.insert(b.end(), code.begin(), code.end());
        return b;
    };
    // Four bytes of 0xFF end the list, in the place where the next column and row would stand.
    const Bytes end{0xFF, 0xFF, 0xFF, 0xFF};
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    std::vector<uint8_t> unknown = good;
    // The last four bytes of the good code are INT and its operand, so these two replace the
    // operation word: 0x0258 is 600. The operand and the length stay as they were.
    unknown[unknown.size() - 4] = 0x58;  // operation 600: there is none
    unknown[unknown.size() - 3] = 0x02;
    struct Case {
        const char* what;
        Bytes code;
        bool loads;
    };
    // Code for column 2 is stored under column 538, so an entry naming column 2 itself is refused.
    // In the last row the entry is complete but no end marker follows it.
    const Case cases[] = {
        {"one formula", join({entry(538, 1, good), end}), true},
        {"not a code column", join({entry(2, 1, good), end}), false},
        {"row 0", join({entry(538, 0, good), end}), false},
        {"the same cell twice", join({entry(538, 1, good), entry(538, 1, good), end}), false},
        {"an unknown operation", join({entry(538, 1, unknown), end}), false},
        {"cut inside an entry", join({entry(538, 1, good)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        RawApplication raw = RawApplication::Fresh();
        // B1 has to be a formula cell here, since the code at (538, 1) belongs to it.
        raw.cells = {{2, 1, CellFlags::kNumber | CellFlags::kFormula, ""}};
        raw.LayOutDirectory();
        raw.code = c.code;
        const LoadStatus s = Load(raw.Assemble());
        EXPECT_EQ(s.ok(), c.loads) << s;
        if (c.loads) {
            // A successful load must also link the cell into the calculation chain, and the stored
            // code must read back byte for byte.
            EXPECT_EQ(calc::ChainFormulaCells().size(), 1u);
            std::vector<uint8_t> back;
            ASSERT_TRUE(calc::ReadStoredCode(538, 1, back));
            EXPECT_EQ(back, good);
        }
    }
}

}  // namespace
}  // namespace files::testing
