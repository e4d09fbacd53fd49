// The whole program with a worksheet in memory: keys typed into the real command loop move
// the pointer, open the editor on the control panel and store values that formulas see.
#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "calc/recalc.h"
#include "commands/worksheet_commands.h"
#include "entry/templates.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/worksheet_state.h"
#include "startup_fixture.h"
#include "ui/messages.h"

namespace startup_test {
namespace {

using sheet::CellFlags;

// Makes the single-cell range exist as a blank cell of the given kind, then selects it.
// SetAttributes takes no address: it acts on the cell that Find has just made current, so the
// order matters.
void OpenCell(int column, int row, uint16_t kind) {
    sheet::EnsureCells({static_cast<int16_t>(column), static_cast<int16_t>(row),
                        static_cast<int16_t>(column), static_cast<int16_t>(row)},
                       static_cast<uint16_t>(kind | CellFlags::kBlank));
    sheet::Find(column, row);
    (void)sheet::SetAttributes(sheet::kDefaultAttributes);
}

// The text travels over the value stack: PushString puts it there and StoreText writes it to the
// current cell. Find therefore has to select the cell first.
void PutText(int column, int row, std::string_view text) {
    OpenCell(column, row, CellFlags::kText);
    sheet::Find(column, row);
    (void)sheet::PushString(text);
    (void)sheet::StoreText(sheet::Prefix::kLiteral);
}

// Builds a formula cell without the command loop: the text is compiled, converted from executable
// to stored form and loaded under the cell's column plus kCodeColumnBase.
void Formula(int column, int row, std::string_view text) {
    OpenCell(column, row, CellFlags::kNumber);
    sheet::Find(column, row);
    (void)sheet::SetFlags(sheet::g_cursor.flags | CellFlags::kFormula);
    // The compile buffer is shared, so its fill mark is kept here and put back once the code has
    // been copied out.
    const int fill = calc::g_compile.fill;
    const calc::CompileResult r = calc::CompileText(text);
    // The new code starts at g_compile.start and is r.length bytes long. The copy lets the
    // conversion below work on bytes of its own.
    std::vector<uint8_t> code(calc::g_compile.bytes + calc::g_compile.start,
                              calc::g_compile.bytes + calc::g_compile.start + r.length);
    calc::g_compile.fill = fill;
    (void)calc::ConvertCode(code, calc::CodeForm::kExecutable, calc::CodeForm::kStored);
    (void)calc::LoadStoredCode(column + sheet::kCodeColumnBase, row,
                               calc::MakeFormulaCode(column, row, code));
}

// A small planner: A1 the amount, B1 "A1*2", C1 a yes/no cell, D1 a phone number through a
// template, A2 an amount through "###.##"; the template table at F3..I4.
files::LoadStatus LoadPlanner(const files::ApplicationSource&) {
    screen::AdjustDisplay();
    ui::UseStandardMessages();
    OpenCell(1, 1, CellFlags::kNumber);
    // B1 depends on A1, so the tests can tell a stored value from a recalculated one: 12 in A1
    // must give 24 here.
    Formula(2, 1, "A1*2");
    OpenCell(3, 1, CellFlags::kNumber);
    sheet::Find(3, 1);
    (void)sheet::SetAttributes({0x2000, 0x2000, 0});  // yes/no format
    OpenCell(4, 1, CellFlags::kText);
    OpenCell(1, 2, CellFlags::kNumber);
    // Each table row names its cell in column G, its picture in H and, optionally, a check in I.
    // Row 3 has no check; column F stays empty in both rows.
    PutText(7, 3, "D1");
    PutText(8, 3, "(999) 999-9999");
    PutText(7, 4, "A2");
    PutText(8, 4, "###.##");
    // The check reads F2, the cell directly above the table's left column, not A2. With 900 there
    // it gives 1, with 12.5 it gives 0, which matches the entry refused and the entry accepted in
    // the template test.
    PutText(9, 4, "@IF(F2>500,1,0)");
    sheet::g_state.automatic_recalculation = 1;
    calc::MarkAllChanged();
    return {};
}

// Starts the program with LoadPlanner in place of the sections loader, so each test begins in the
// command loop on the same small worksheet.
class EntryRunTest : public StartupFixture {
  protected:
    void SetUp() override {
        StartupFixture::SetUp();
        // Has to be set before Start, because start-up calls the loader on its way to the command
        // loop.
        startup::g_loaders.sections = LoadPlanner;
        Write("APP.OVR", Build({}));
        Start({"D:\\APP"});
        ASSERT_FALSE(h_.Ended());
        // The application's start-up macro would set the template table.
        entry::g_template_table = {6, 3, 9, 4};
    }
    // Gives -1 for a cell that does not exist, which sets it apart from a blank number cell, read
    // as 0. The lookup guard stays in force for both Find and the read.
    static double Number(int column, int row) {
        sheet::ReadOnlyLookups read_only;
        return sheet::Find(column, row) ? sheet::ReadNumber() : -1;
    }
    static std::string Text(int column, int row) {
        sheet::ReadOnlyLookups read_only;
        if (!sheet::Find(column, row)) return "<none>";
        std::string s(static_cast<size_t>(sheet::TextLength()), '\0');
        sheet::ReadText(s.data(), static_cast<int>(s.size()));
        return s;
    }
};

TEST_F(EntryRunTest, ATypedAmountRecalculatesItsFormula) {
    h_.Keys("12");
    EXPECT_EQ(h_.Row(2), "12") << "the entry on the third panel line";
    EXPECT_NE(h_.Row(24).find("EDIT"), std::string::npos);
    h_.Keys("~");
    EXPECT_EQ(h_.Row(4), "1         12       24") << "the dependent cell shows its new value";
    EXPECT_EQ(h_.Row(0), "A1: U (V) 12");
    EXPECT_NE(h_.Row(24).find("READY"), std::string::npos);
    EXPECT_EQ(Number(1, 1), 12);
    EXPECT_EQ(Number(2, 1), 24);
    // F2 reopens the stored "12", two backspaces empty it, and the expression gives 6, so B1
    // becomes 12.
    h_.Keys("{F2}{BS}{BS}+2*3{DOWN}");
    EXPECT_EQ(Number(1, 1), 6) << "the expression stored as its value";
    EXPECT_EQ(Number(2, 1), 12);
    EXPECT_EQ(h_.Row(4), "1          6       12");
    EXPECT_EQ(sheet::g_state.pointer_row, 2) << "Down ended the edit and moved";
}

TEST_F(EntryRunTest, ManualRecalculationWaitsForF9) {
    // Switched off only after start-up, since LoadPlanner turns automatic recalculation on.
    sheet::g_state.automatic_recalculation = 0;
    h_.Keys("7~");
    EXPECT_EQ(Number(2, 1), 0);
    EXPECT_TRUE(calc::g_recalc.needed);
    EXPECT_EQ(h_.Row(4).substr(0, 12), "1          7");
    EXPECT_EQ(h_.Row(4).find("14"), std::string::npos) << "not recalculated yet";
    EXPECT_NE(h_.Row(24).find("CALC"), std::string::npos);
    h_.Keys("{F9}");
    EXPECT_EQ(Number(2, 1), 14);
    EXPECT_FALSE(calc::g_recalc.needed);
    EXPECT_EQ(h_.Row(4), "1          7       14");
    EXPECT_EQ(h_.Row(24).find("CALC"), std::string::npos);
    // Erasing A1 leaves B1 at its old 14 and brings the CALC indicator back: the screen follows
    // the erasure, the formula waits.
    h_.Keys("{DEL}");
    EXPECT_EQ(h_.Row(4), "1                  14") << "the erased cell shows blank at once";
    EXPECT_NE(h_.Row(24).find("CALC"), std::string::npos);
}

TEST_F(EntryRunTest, TemplatesYesNoAndValidationOnTheRunningProgram) {
    // The pointer starts at A1, so two steps right reach C1, where "y" is stored as 1. One more
    // step reaches D1 and its phone template.
    h_.Keys("{RIGHT}{RIGHT}y~");
    EXPECT_EQ(Number(3, 1), 1);
    h_.Keys("{RIGHT}5551234567~");
    EXPECT_EQ(Text(4, 1), "(555) 123-4567");
    h_.Keys("{HOME}{DOWN}");
    const int before = h_.BellCount();
    h_.Keys("900~");
    EXPECT_EQ(h_.BellCount() - before, 1) << "the validation refuses";
    EXPECT_EQ(h_.Row(2), "900.") << "the text stays for correcting";
    // Seven backspaces are more than the four characters shown; the bell is not counted again
    // after them.
    h_.Keys("{BS}{BS}{BS}{BS}{BS}{BS}{BS}12.5~");
    EXPECT_EQ(Number(1, 2), 12.5);
}

// The security setting makes a text entry in A1, a number cell, ring instead of being stored. The
// total of 2 leaves room for one more ring, from Up at the top row.
TEST_F(EntryRunTest, TheKindLockAndMovementKeysThatBlock) {
    sheet::g_settings.security = 0x08;
    const int before = h_.BellCount();
    h_.Keys("abc~");
    EXPECT_EQ(h_.BellCount() - before, 1) << "a word for a number cell";
    h_.Keys("{ESC}{ESC}{UP}");
    EXPECT_EQ(h_.BellCount() - before, 2) << "Up from A1";
    EXPECT_EQ(Number(1, 1), 0);
}

}  // namespace
}  // namespace startup_test

namespace startup_test {
namespace {

TEST_F(EntryRunTest, InCellEditingAndF2ToThePanel) {
    sheet::g_settings.in_cell_editing = 1;
    // The pointer goes to D1 and back before typing, so the entry must open in A1 after movement
    // in both directions.
    h_.Keys("{RIGHT}{RIGHT}{RIGHT}{LEFT}{LEFT}{LEFT}34");
    EXPECT_EQ(h_.Row(4).substr(0, 7), "1   34 ") << "the entry shows in the cell";
    EXPECT_EQ(h_.Row(2), "");
    h_.Keys("{F2}");
    EXPECT_EQ(h_.Row(1), "Edit contents:");
    EXPECT_EQ(h_.Row(2), "34") << "the line moved to the panel";
    // The digit joins the line that F2 moved, 34 becoming 345, and B1 follows with 690.
    h_.Keys("5~");
    EXPECT_EQ(Number(1, 1), 345);
    EXPECT_EQ(h_.Row(4), "1        345      690");
}

TEST_F(EntryRunTest, WithPullDownMenusTheEntryIsEditedInAFramedBox) {
    sheet::g_settings.pull_down_menus = 1;
    sheet::g_settings.edit_box_left = 4;
    sheet::g_settings.edit_box_top = 10;
    sheet::g_settings.edit_box_right = 30;
    // Row 12 lies inside the box, so its content is kept before the box opens and compared after
    // it closes.
    const std::string beneath = h_.Row(12);
    h_.Keys("12");
    auto repeat = [](std::string_view piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    // Columns 4 to 30, rows 10 to 13: the line on the second row, one right of the frame.
    EXPECT_EQ(h_.Row(10).substr(4), "┌" + repeat("─", 25) + "┐");
    // Lengths here are bytes, not columns: each frame character takes 3 bytes in UTF-8. The 31
    // bytes are 3 + 2 digits + 23 blanks + 3, which fill 27 columns.
    EXPECT_EQ(h_.Row(11).substr(4, 3 + 2 + 23 + 3), "│12" + std::string(23, ' ') + "│");
    EXPECT_EQ(h_.Row(13).substr(4, 3), "└");
    EXPECT_EQ(h_.Row(2), "") << "not on the panel";
    h_.Keys("~");
    EXPECT_EQ(h_.Row(12), beneath) << "the screen beneath comes back";
    // Boxes an application file may give that do not fit the screen: the entry still works.
    const int16_t boxes[][3] = {{200, 10, 250}, {4, -5, 30}, {4, 40, 30}, {-3, 10, 90}};
    for (const auto& b : boxes) {
        sheet::g_settings.edit_box_left = b[0];
        sheet::g_settings.edit_box_top = b[1];
        sheet::g_settings.edit_box_right = b[2];
        h_.Keys("7~");
        EXPECT_EQ(Number(1, 1), 7);
        // Empties A1 so that the next round's 7 has to come from its own entry.
        h_.Keys("{DEL}");
    }
}

TEST_F(EntryRunTest, AnInCellFieldStopsAtTheNextCellThatShows) {
    sheet::g_settings.in_cell_editing = 1;
    PutText(1, 3, "a long label text here");
    PutText(2, 3, "x");  // shows: the field ends before it
    PutText(1, 4, "a long label text here");
    PutText(3, 4, "y");  // B4 has no cell: the field takes it over up to C4
    // PutText changes only the cell store, so the screen has to be drawn again before its rows are
    // compared.
    screen::DrawWholeScreen();
    h_.Keys("{DOWN}{DOWN}{EDIT}");
    // Column A is 9 wide: the last 8 characters of the text and one blank after them fill it, and
    // B3's "x" follows untouched.
    EXPECT_EQ(h_.Row(6).substr(4, 10), "ext here x") << "A3's field is A3 alone";
    h_.Keys("~{DOWN}{EDIT}");
    // Two columns give 18 places: 17 characters of text and one blank, then C4's "y".
    EXPECT_EQ(h_.Row(7).substr(4, 19), "g label text here y") << "A4 and B4";
    h_.Keys("~");
}

}  // namespace
}  // namespace startup_test

namespace startup_test {
namespace {

TEST_F(EntryRunTest, DelErasesAndGoToMoves) {
    h_.Keys("5~{DEL}");
    EXPECT_EQ(h_.Row(4), "1                   0") << "A1 blank, its formula recalculated";
    h_.Keys("{F5}C7~");
    EXPECT_EQ(sheet::AddressText(sheet::g_state.pointer_column, sheet::g_state.pointer_row), "C7");
    EXPECT_EQ(h_.Row(0).substr(0, 3), "C7:");
    // A word that is no address gives a message, and once Enter has dismissed it the pointer is
    // still at C7.
    h_.Keys("{F5}nowhere~");
    EXPECT_EQ(h_.Row(0), "Invalid cell or range address");
    h_.Keys("~");
    EXPECT_EQ(sheet::AddressText(sheet::g_state.pointer_column, sheet::g_state.pointer_row), "C7");
}

}  // namespace
}  // namespace startup_test
