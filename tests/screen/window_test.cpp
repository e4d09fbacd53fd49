// The worksheet window drawn from sheets in memory: borders and letters, column widths and
// stars, spilling labels, row numbers past 9999, the pointer, scrolling, titles, templates,
// two windows and the text-row modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/notices.h"
#include "pc/speaker.h"
#include "screen/mouse_events.h"
#include "screen_fixture.h"

namespace screen_test {
namespace {

using screen::Window;

// Screen layout of one window in 25 rows: letters on row 4, worksheet row r on row 4 + r,
// column A from screen column 5, nine columns wide.
constexpr int kBorderRow = 4;
// The row numbers take screen columns 1 to 4. Eight columns of nine cells then fill 5 to 76, and
// 77 to 80 are the margin.
constexpr int kColumnA = 5;
// Holds while the window starts at worksheet row 1. For a window scrolled to another top row, the
// place is RowOf(1) + r - top_row.
int RowOf(int r) { return kBorderRow + r; }

// Colours of the default table.
constexpr uint8_t kCells = 0x17, kUnprotected = 0x1F, kPointer = 0x31, kPointerUnprotected = 0x3F, kBorder = 0x31,
                  kHighRows = 0x3F;

// n cells of one attribute, as Attrs writes them.
std::string Repeat(uint8_t attribute, int n) {
    // Upper-case digits, as in Attrs, because the two results are compared as strings.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += kHex[attribute >> 4];
        s += kHex[attribute & 15];
    }
    return s;
}

// The tests fill the sheet and the window state, draw, and compare cells of the screen with the
// layout constants above. Pointer draws the screen first if that has not happened yet, and is
// mostly used to park the pointer away from the cells under test, whose colours it would change.
// Column widths, cells and window fields are written without drawing, so a change made after the
// first Draw needs RedrawAll, Draw or a pointer movement to show.
class WindowTest : public ScreenTest {};

// The pointer starts on A1, so the letter A and the number 1 are in the pointer's label colour,
// and B and row 2 serve to check the ordinary border. A is centred at column 5 + 4 = 9, B nine
// further on at 18.
TEST_F(WindowTest, BorderShowsCentredLettersAndRowNumbers) {
    Draw();
    EXPECT_EQ(Text(kBorderRow), "        A        B        C        D        E        F        G        H");
    EXPECT_EQ(Text(RowOf(1), 1, 4), "1   ");
    EXPECT_EQ(Text(RowOf(20), 1, 4), "20  ");
    EXPECT_EQ(Attrs(kBorderRow, 9, 1), "17") << "the pointer's letter in colour entry 0";
    EXPECT_EQ(Attrs(kBorderRow, 18, 1), "31");
    EXPECT_EQ(Attrs(RowOf(2), 1, 4), Repeat(kBorder, 4));
    EXPECT_EQ(Attrs(kBorderRow, 77, 4), Repeat(0x07, 4)) << "the mouse-bar margin is cleared plainly";
}

// A letter needs a column at least one cell wider than itself; otherwise stars fill the border
// cells. B fits in 2 columns and AA in 3, but AA in 2 gives "**".
TEST_F(WindowTest, LettersOfLaterColumnsAndNarrowColumns) {
    struct Case {
        int first_column;
        int width;
        const char* shown;  // the first column's border cells
    };
    const Case cases[] = {
        {27, 9, "   AA    "},  // two letters from column 27
        {52, 9, "   AZ    "},
        {256, 9, "   IV    "},
        {1, 1, "*"},          // too narrow for its letter
        {27, 2, "**"},         // two letters need more than two columns
        {2, 2, "B "},
        {27, 3, "AA "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_column);
        Start(Config());
        Width(c.first_column, c.width);
        Window(1).first_column = static_cast<int16_t>(c.first_column);
        // The pointer goes along with the window, so that it does not stand outside the columns to
        // be shown.
        sheet::g_state.pointer_column = static_cast<int16_t>(c.first_column);
        Draw();
        EXPECT_EQ(Text(kBorderRow, kColumnA, c.width), c.shown);
    }
}

// The last cell of a number's column stays blank, so nine cells hold eight digits. One digit more
// and the whole width is filled with stars.
TEST_F(WindowTest, NumbersFitInTheWidthLessOneElseStars) {
    Width(2, 6);
    Number(1, 2, 12345678);   // eight digits: exactly width - 1
    Number(1, 3, 123456789);  // one more
    Number(2, 2, -1234);      // five characters in a column of 6
    Number(2, 3, -12345);
    // Draws the screen and leaves the pointer on C5, clear of the tested cells.
    Pointer(3, 5);
    EXPECT_EQ(Text(RowOf(2), kColumnA, 15), "12345678 -1234 ");
    // Nine stars for column A and six for column B, written as two literals that the compiler
    // joins.
    EXPECT_EQ(Text(RowOf(3), kColumnA, 15), "*********" "******");
}

// ERR and NA follow the rule for numbers: the text and one blank must fit. Column A with 3 cells
// is too narrow for ERR but holds "NA ", and column B with 2 is too narrow for NA.
TEST_F(WindowTest, ErrAndNaTakeTheWidthLessOne) {
    Width(1, 3);
    Width(2, 2);
    State(1, 1, CellFlags::kErr);
    State(1, 2, CellFlags::kNa);
    State(2, 1, CellFlags::kNa);
    Pointer(5, 5);
    EXPECT_EQ(Text(RowOf(1), kColumnA, 5), "***" "**") << "ERR needs 4 columns, NA 3";
    EXPECT_EQ(Text(RowOf(2), kColumnA, 3), "NA ");
}

TEST_F(WindowTest, LabelsSpillOverEmptyNeighboursUntilACellIsDrawn) {
    const std::string label = "A label of exactly thirty char";
    ASSERT_EQ(label.size(), 30u);
    Label(1, 1, label);
    Pointer(8, 8);
    // Thirty characters run through A, B and C and three cells into D; the 36 cells compared are
    // those four columns.
    EXPECT_EQ(Text(RowOf(1), kColumnA, 36), label + std::string(6, ' '));
    EXPECT_EQ(Attrs(RowOf(1), kColumnA + 29, 2), "1717");

    // A and B together give the label 18 cells, after which the number has its own nine.
    Number(3, 1, 5);  // C: the label stops at C's left edge
    screen::RedrawAll();
    EXPECT_EQ(Text(RowOf(1), kColumnA, 27), label.substr(0, 18) + "       5 ");

    Label(2, 1, "'");  // an empty label is a drawn cell too
    screen::RedrawAll();
    // Now B stops the label after A's nine cells, though B itself shows nothing.
    EXPECT_EQ(Text(RowOf(1), kColumnA, 18), label.substr(0, 9) + std::string(9, ' '));
}

// The prefix ^ centres, a quote sets right, a backslash repeats the text over the width, and an
// apostrophe sets left. Unlike a number, a right-aligned label uses the last cell of the column
// too.
TEST_F(WindowTest, LabelsAlignByTheirPrefix) {
    Label(1, 1, "^mid");
    Label(1, 2, "\"right");
    Label(1, 3, "\\-=");
    Label(1, 4, "'left");
    Pointer(6, 6);
    EXPECT_EQ(Text(RowOf(1), kColumnA, 9), "   mid   ");
    EXPECT_EQ(Text(RowOf(2), kColumnA, 9), "    right");
    EXPECT_EQ(Text(RowOf(3), kColumnA, 9), "-=-=-=-=-");
    EXPECT_EQ(Text(RowOf(4), kColumnA, 9), "left     ");
}

// When the label's own cell is left of the window, the first columns shown continue it from the
// character that falls there. With C to the left of the window as well, 27 characters are gone and
// "rst" remains.
TEST_F(WindowTest, ALabelScrolledOffShowsItsTail) {
    const std::string label = "0123456789abcdefghijklmnopqrst";
    Label(1, 1, label);
    struct Case {
        int first_column;
        std::string shown;
    };
    const Case cases[] = {
        {2, label.substr(9) + std::string(6, ' ')},  // A's 9 columns are off the screen
        {4, label.substr(27) + std::string(6, ' ')},
        {5, std::string(9, ' ')},                   // 36 columns off: nothing is left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_column);
        Window(1).first_column = static_cast<int16_t>(c.first_column);
        sheet::g_state.pointer_column = static_cast<int16_t>(c.first_column);
        // Row 5 keeps the pointer off the label's row; the window and the pointer are set
        // directly, so no scrolling rule takes part.
        sheet::g_state.pointer_row = 5;
        Draw();
        EXPECT_EQ(Text(RowOf(1), kColumnA, static_cast<int>(c.shown.size())), c.shown);
    }
    // With D first in the window, the search for a spilling label goes left and meets the number
    // in C before it gets to A. The "rst" shown earlier for this window must be gone.
    Number(3, 1, 7);  // a drawn cell between ends the search
    Window(1).first_column = 4;
    Draw();
    EXPECT_EQ(Text(RowOf(1), kColumnA, 9), std::string(9, ' '));
}

// The border has four cells for the number, so the ten-thousands digit is told by colour: that
// many cells from the left take the other colour. 20001 shows "0001" with two cells marked, 32000
// shows "2000" with three.
TEST_F(WindowTest, RowNumbersPast9999ShowFourDigitsAndTheirColour) {
    struct Case {
        int row;
        const char* digits;
        int marked;  // cells in colour entry 17
    };
    const Case cases[] = {{9999, "9999", 0}, {10000, "0000", 1}, {12345, "2345", 1}, {20001, "0001", 2}, {32000, "2000", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Start(Config());
        // The window has 20 rows, and 31981 + 19 = 32000.
        Window(1).top_row = static_cast<int16_t>(std::min(c.row, 31981));  // 32000 on the last window row
        // Three rows below the top, which is none of the rows tested. The pointer would change the
        // colour of its row number.
        sheet::g_state.pointer_row = static_cast<int16_t>(Window(1).top_row + 3);
        Draw();
        // For 32000 this is 5 + 32000 - 31981 = 24, the last row of the window.
        const int row = RowOf(1) + c.row - Window(1).top_row;
        EXPECT_EQ(Text(row, 1, 4), c.digits);
        EXPECT_EQ(Attrs(row, 1, 4), Repeat(kHighRows, c.marked) + Repeat(kBorder, 4 - c.marked));
    }
}

TEST_F(WindowTest, RowsBeyondTheAllowedAreaAreBlank) {
    // The limit comes first, as the windows are then set to the sheet it describes.
    sheet::g_state.last_row = 10;
    screen::SetWindowsToWholeSheet();
    Number(1, 10, 1);
    Draw();
    EXPECT_EQ(Text(RowOf(10)), "10         1");
    // Row 11 is past the limit, so it loses its number as well as its cells, and its border cells
    // take the plain cell colour.
    EXPECT_EQ(Text(RowOf(11)), "");
    EXPECT_EQ(Attrs(RowOf(11), 1, 2), "1717");
}

// The pointer recolours three things: its cell, its column letter and its row number. Moving it
// from A1 to B3 must restore all three at the old place, and the unprotected B3 takes 0x3F where a
// protected cell takes 0x31.
TEST_F(WindowTest, PointerColoursItsCellAndBorderLabels) {
    Number(2, 3, 1, 0);  // unprotected
    Draw();
    EXPECT_EQ(Attrs(RowOf(1), kColumnA, 9), Repeat(kPointer, 9));
    EXPECT_EQ(Attrs(RowOf(1), 1, 4), Repeat(kCells, 4));
    Pointer(2, 3);
    EXPECT_EQ(Attrs(RowOf(1), kColumnA, 9), Repeat(kCells, 9)) << "the old cell gets its colour back";
    EXPECT_EQ(Attrs(RowOf(1), 1, 4), Repeat(kBorder, 4));
    EXPECT_EQ(Attrs(kBorderRow, 9, 1), "31");
    EXPECT_EQ(Attrs(RowOf(3), kColumnA + 9, 9), Repeat(kPointerUnprotected, 9));
    EXPECT_EQ(Attrs(kBorderRow, 18, 1), "17");
    EXPECT_EQ(Attrs(RowOf(3), 1, 4), Repeat(kCells, 4));
    int column = 0, row = 0;
    // Fills in the screen column first and the row second, both 1-based.
    ASSERT_TRUE(screen::PointerScreenPos(column, row));
    EXPECT_EQ(column, kColumnA + 9);
    EXPECT_EQ(row, RowOf(3));

    screen::g_layout.pointer_off = true;  // the pointer switched off: its cells keep their colour
    Pointer(2, 4);
    EXPECT_EQ(Attrs(RowOf(4), kColumnA + 9, 9), Repeat(kCells, 9));
}

// The colour depends on the cell's flags together with its first attribute word: the same flag
// 0x4000 gives 0x1C with word 0x0400 and 0x13 with 0x2000.
TEST_F(WindowTest, CellColoursFollowTheirMarks) {
    struct Case {
        const char* what;
        uint16_t flags;
        uint16_t word1;
        uint8_t colour;
    };
    const Case cases[] = {
        {"protected", kProtected, 0x2000, kCells},
        {"unprotected", 0, 0x2000, kUnprotected},
        {"overridden", kProtected | CellFlags::kSkip, 0x0400, 0x1E},
        {"highlighted", kProtected | 0x4000, 0x0400, 0x1C},
        {"drill-down", kProtected | 0x4000, 0x2000, 0x13},
    };
    int row = 1;
    // Case n goes to row n; the second loop walks the rows in the same order.
    for (const Case& c : cases) Number(1, row++, 3, c.flags, {c.word1, 0x4200, 0});
    Pointer(5, 10);
    row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The eighth of the column's nine cells, where the default format puts the last digit.
        EXPECT_EQ(Attr(RowOf(row++), kColumnA + 7), c.colour);
    }
}

// An unprotected blank cell with 0x4000 in its first word shows a row of underscores, and with
// 0x2000 set as well a row of dots. In a column of nine cells the template is seven long, leaving
// two blanks.
TEST_F(WindowTest, BlankInputCellsShowTheirTemplate) {
    Blank(1, 1, 0, {0x4000, 0x4200, 0});  // unprotected, with the template flag
    Blank(1, 2, 0, {0x6000, 0x4200, 0});  // both open bits: dots
    Blank(1, 3, kProtected, {0x4000, 0x4200, 0});  // protected: no template
    Label(2, 3, "a label that would spill");
    Blank(1, 4, 0, {0x2000, 0x4200, 0});  // no template flag: empty
    Label(2, 4, "'x");
    Pointer(6, 6);
    EXPECT_EQ(Text(RowOf(1), kColumnA, 9), "_______  ");
    EXPECT_EQ(Attrs(RowOf(1), kColumnA, 1), "1F");
    EXPECT_EQ(Text(RowOf(2), kColumnA, 9), ".......  ");
    EXPECT_EQ(Text(RowOf(3), kColumnA, 9), std::string(9, ' '));
    EXPECT_EQ(Text(RowOf(4), kColumnA, 10), std::string(9, ' ') + "x");
}

TEST_F(WindowTest, MovingRightScrollsByExactlyTheColumnsNeeded) {
    Draw();  // A to H fill the 72 columns
    ASSERT_EQ(Window(1).last_column, 8);
    Pointer(9, 1);
    EXPECT_EQ(Window(1).first_column, 2);
    EXPECT_EQ(Text(kBorderRow, kColumnA, 9), "    B    ");
    EXPECT_EQ(Window(1).last_column, 9);

    Width(10, 30);  // J: F to J are the most that fit with it
    Pointer(10, 1);
    EXPECT_EQ(Window(1).first_column, 6);
    EXPECT_EQ(Window(1).last_column, 10);

    Pointer(3, 1);  // left of the window: it starts at the pointer's column
    EXPECT_EQ(Window(1).first_column, 3);
}

// A single column must be shown even if it does not fit. It is cut at the window's 72 cells and
// must not run into the margin at column 77.
TEST_F(WindowTest, AColumnWiderThanTheWindowIsClipped) {
    Width(1, 100);
    Label(1, 1, "\\x");
    Draw();
    EXPECT_EQ(Text(RowOf(1), kColumnA, 72), std::string(72, 'x'));
    EXPECT_EQ(Attrs(RowOf(1), 77, 1), "07");
    EXPECT_EQ(Window(1).last_column, 1);
}

TEST_F(WindowTest, AScrollingColumnWiderThanTheRoomBesideTitleColumnsIsClipped) {
    Width(1, 30);
    Width(2, 30);
    Label(3, 1, "\\x");
    // At the widths so far C still fits beside A and B, 30 + 30 + 9 = 69 cells, so the pointer can
    // go there and the titles can be set.
    Draw();
    Pointer(3, 1);
    ASSERT_TRUE(screen::SetVerticalTitles());  // A and B
    Width(3, 20);                              // 12 columns are left beside them
    Width(4, 20);
    // The widths were changed behind the drawing's back; this lays the window out anew with only
    // 12 cells left for C.
    screen::RedrawAll();
    for (int column : {3, 4}) {  // the first scrolling column, also when it is reached later
        SCOPED_TRACE(column);
        Pointer(column, 1);
        EXPECT_EQ(Window(1).first_column, column);
        EXPECT_EQ(Window(1).last_column, column);
        int x = 0;
        int row = 0;
        ASSERT_TRUE(screen::PointerScreenPos(x, row)) << "the pointer is shown";
        // The titles take 60 cells, so the scrolling column starts at 65 and its 12 cells end at
        // 76.
        EXPECT_EQ(x, kColumnA + 60);
        EXPECT_EQ(Attrs(RowOf(1), kColumnA + 60, 12), Repeat(kPointer, 12)) << "clipped at the window's edge";
        EXPECT_EQ(Attrs(RowOf(1), 77, 1), "07");
    }
    // The loop ended with D in the window, and D1 is empty.
    EXPECT_EQ(Text(RowOf(1), kColumnA + 60, 12), std::string(12, ' '));
    Pointer(3, 1);
    EXPECT_EQ(Text(RowOf(1), kColumnA + 60, 12), std::string(12, 'x'));
}

// A hidden column takes no room: C follows A directly on the screen, in the cells where B would
// stand.
TEST_F(WindowTest, HiddenColumnsAreSkipped) {
    Number(3, 1, 33);
    screen::HideColumns(2, 2, true);
    Draw();
    EXPECT_EQ(Text(kBorderRow, kColumnA, 18), "    A        C    ");
    EXPECT_EQ(Text(RowOf(1), kColumnA + 9, 9), "      33 ");
    Pointer(2, 1);  // onto the hidden column: it goes on to the next shown one
    EXPECT_EQ(sheet::g_state.pointer_column, 3);
}

TEST_F(WindowTest, AllColumnsHiddenEndsTheProgramAfterItsMessage) {
    std::vector<std::string> shown;
    // A lambda without captures can use a static but not a local, so the list is reached through
    // this pointer.
    static std::vector<std::string>* sink;
    sink = &shown;
    screen::HideColumns(1, 256, true);
    core::InstallNoticePort({[](std::string_view t) { sink->emplace_back(t); return true; }, [] {}});
    // With no column to lay out, drawing first gives the notice and then ends the program, which
    // arrives here as an exception.
    EXPECT_THROW(Draw(), core::ProgramEnd);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "All columns are hidden");
}

// Titles freeze what is above and left of the pointer. From B2 that is row 1 and column A, so the
// scrolling rows begin one screen row lower, at RowOf(2).
TEST_F(WindowTest, TitlesFreezeRowsAndColumns) {
    Label(1, 1, "Name");
    Label(2, 1, "Total");
    Label(1, 9, "Row nine");
    Draw();
    Pointer(2, 2);
    ASSERT_TRUE(screen::SetBothTitles());
    // A reference, so the checks below see later changes to the window.
    const screen::WindowLayout& w = Window(1);
    EXPECT_EQ(w.title_row_last, 1);
    EXPECT_EQ(w.title_column_last, 1);
    EXPECT_EQ(w.scroll_top, RowOf(2));
    Pointer(12, 30);  // far right and down: row 1 and column A stay
    EXPECT_EQ(Text(RowOf(1), 1, 13), "1   Name     ");
    EXPECT_EQ(Text(kBorderRow, kColumnA, 9), "    A    ");
    // Thirteen characters: a two-digit row number and eleven blanks, as column A has no label in
    // that row.
    EXPECT_EQ(Text(RowOf(2), 1, 13), std::to_string(w.top_row) + "           ");
    screen::ClearTitles();
    EXPECT_EQ(w.title_row_last, 0);
    EXPECT_EQ(w.title_column_last, 0);
    EXPECT_EQ(w.scroll_top, RowOf(1));
}

// The two refusals differ: on the top row there is nothing to freeze and the bell sounds without a
// message, while a hidden column among the titles brings a message.
TEST_F(WindowTest, TitlesAreRefusedOnTheTopRowAndOverHiddenColumns) {
    static std::vector<std::string> shown;
    // The list is static so that the lambda can reach it, and a static keeps its contents when the
    // test is repeated in one run.
    shown.clear();
    core::InstallNoticePort({[](std::string_view t) { shown.emplace_back(t); return true; }, [] {}});
    Draw();
    EXPECT_FALSE(screen::SetHorizontalTitles()) << "the pointer is on the top row";
    EXPECT_EQ(pc::ToneCount(screen::kBellFrequency, screen::kBellMilliseconds), 1);
    EXPECT_TRUE(shown.empty());

    screen::HideColumns(2, 2, true);
    // From D the title columns would be A to C, with the hidden B among them.
    Pointer(4, 1);
    EXPECT_FALSE(screen::SetVerticalTitles());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Hidden columns not allowed in title region");
    EXPECT_EQ(Window(1).title_column_last, 0) << "nothing changed";
    EXPECT_EQ(Window(1).first_column, 1);
}

TEST_F(WindowTest, HeaderTextReplacesTheLetters) {
    Draw();
    // Text given for the header follows the same rules as a status text: bars divide it and # is
    // the page number.
    screen::SetWindowHeader(0, "Budget|#|");
    // Centred in the 76 columns: 76 / 2 - 6 - 1 / 2 blanks after "Budget".
    EXPECT_EQ(Text(kBorderRow), "Budget" + std::string(32, ' ') + "1");
    EXPECT_EQ(Attrs(kBorderRow, 9, 1), "31") << "the pointer leaves a header alone";
}

// Without a mouse, moving one row past the edge shifts the existing screen and draws just the new
// row; with a mouse the window is drawn whole. A stray character planted on the screen tells the
// two apart, as a shift carries it along and a full drawing wipes it out.
TEST_F(WindowTest, ScrollingByOneRowUsesTheBiosScrollWithoutAMouse) {
    for (int r = 1; r <= 30; ++r) Number(1, r, r);
    Draw();
    // Row 20 is the last in the window, so the next step down scrolls by one.
    Pointer(1, 20);
    // A mark the next redraw would overwrite if it drew the whole window.
    pc::ScreenCell(RowOf(10) - 1, 70) = 0x1721;
    Pointer(1, 21);
    EXPECT_EQ(Window(1).top_row, 2);
    // The marker stood in the empty column H, so a fresh drawing would have left a blank here.
    EXPECT_EQ(pc::ScreenCell(RowOf(9) - 1, 70), 0x1721) << "moved up one row by the scroll";
    EXPECT_EQ(Text(RowOf(20), kColumnA, 9), "      21 ");
    EXPECT_EQ(Text(RowOf(1), 1, 2), "2 ");

    // The same steps on a machine with a started mouse driver.
    Start(Config(pc::AdapterClass::Vga, true));
    screen::StartMouse();
    for (int r = 1; r <= 30; ++r) Number(1, r, r);
    Draw();
    Pointer(1, 20);
    pc::ScreenCell(RowOf(10) - 1, 70) = 0x1721;
    Pointer(1, 21);
    EXPECT_EQ(pc::ScreenCell(RowOf(9) - 1, 70) & 0xFF, ' ') << "with a mouse the window is drawn whole";
    EXPECT_EQ(pc::ScreenCell(RowOf(10) - 1, 70) & 0xFF, ' ');
}

// Covers both ways of splitting the screen and a split that does not fit. The window count, split
// and sizes are set directly, and Draw works out the rest of the layout.
TEST_F(WindowTest, TwoWindowsSideBySideAndStacked) {
    Label(1, 1, "left");
    screen::Windows().count = 2;
    screen::Windows().split = screen::Split::kSideBySide;
    Window(1).width = 40;
    Window(2).first_column = 3;
    Draw();
    // Forty columns hold the four row-number cells and four columns of nine, A to D. Window 2 has
    // its own row numbers from column 41.
    EXPECT_EQ(Text(kBorderRow, 1, 40), "        A        B        C        D    ");
    EXPECT_EQ(Text(kBorderRow, 41, 40), "        C        D        E        F    ");
    EXPECT_EQ(Text(RowOf(1), 1, 9), "1   left ");
    EXPECT_EQ(Text(RowOf(1), 41, 4), "1   ");
    EXPECT_EQ(Attrs(RowOf(1), 77, 4), Repeat(kCells, 4)) << "side by side, no margin";

    Start(Config());
    screen::Windows().count = 2;
    screen::Windows().split = screen::Split::kStacked;
    Window(1).height = 10;
    Window(2).top_row = 50;
    Draw();
    // The height of 10 includes the border: rows 4 to 13, with worksheet rows 1 to 9 below the
    // letters. Window 2 puts its border on 14 and its row 50 on 15.
    EXPECT_EQ(Window(1).bottom, 13);
    EXPECT_EQ(Window(2).border_row, 14);
    EXPECT_EQ(Text(14, 1, 13), "        A    ");
    EXPECT_EQ(Text(15, 1, 4), "50  ");
    EXPECT_EQ(Text(13, 1, 4), "9   ");

    Start(Config());  // too little room for a second window: one window
    screen::Windows().count = 2;
    screen::Windows().split = screen::Split::kStacked;
    // Rows 4 to 24 are 21 in all, so one row would be left for window 2, enough for its border but
    // for no cells.
    Window(1).height = 20;
    Draw();
    EXPECT_EQ(screen::Windows().count, 1);
}

TEST_F(WindowTest, SynchronisedWindowsShareTheirRows) {
    screen::Windows().count = 2;
    screen::Windows().split = screen::Split::kSideBySide;
    screen::Windows().synchronised = 1;
    Window(1).width = 40;
    Draw();
    // To show row 40 in 20 rows, the window must start at 40 - 19 = 21.
    Pointer(1, 40);  // window 1 scrolls down; window 2 follows
    EXPECT_EQ(Window(1).top_row, 21);
    EXPECT_EQ(Window(2).top_row, 21);
    EXPECT_EQ(Text(RowOf(1), 41, 4), "21  ");

    screen::Windows().synchronised = 0;
    // Window 1 has to scroll on to reach row 60, so an unchanged window 2 proves that the link is
    // off.
    Pointer(1, 60);
    EXPECT_EQ(Window(2).top_row, 21) << "on its own, window 2 stays";
}

// Stacked windows share columns where side-by-side windows share rows. The column to share is the
// one the layout ends up with after scrolling, so the test goes by the first column found in the
// current window and not by a fixed number.
TEST_F(WindowTest, SynchronisedStackedWindowsShareTheColumnsTheLayoutScrolledTo) {
    screen::Windows().count = 2;
    screen::Windows().split = screen::Split::kStacked;
    screen::Windows().synchronised = 1;
    Window(1).height = 10;
    Draw();
    struct Case {
        int current;
        int column;  // the pointer moves there: its window scrolls right until it is shown
    };
    for (const Case& c : {Case{1, 10}, Case{2, 12}}) {
        SCOPED_TRACE(c.current);
        // The pointer is taken off while its old window is still the current one; after the switch
        // its cells would be looked for in the other window.
        screen::RemovePointer();
        sheet::g_state.current_window = static_cast<int16_t>(c.current);
        // The window's own top row, so that the move scrolls columns and leaves the rows alone.
        Pointer(c.column, Window(c.current).top_row);
        const int first = Window(c.current).first_column;
        // Had nothing scrolled, both windows would still start at A and the comparison below would
        // prove nothing.
        EXPECT_GT(first, 1);
        // 3 - current turns 1 into 2 and 2 into 1.
        EXPECT_EQ(Window(3 - c.current).first_column, first);
        const std::string letters = Text(kBorderRow, 1, 13);
        // Four row-number cells and a nine-cell column with one centred letter make 13 characters.
        EXPECT_EQ(letters, "        " + sheet::ColumnLetters(first) + "    ");
        EXPECT_EQ(Text(Window(2).border_row, 1, 13), letters) << "both borders show the same columns";
    }
}

// While a highlight is on, its whole range has the pointer's colour instead of a single cell.
TEST_F(WindowTest, AHighlightedRangeTakesThePointersPlace) {
    Label(2, 2, "'in");
    Draw();
    screen::RemovePointer();
    screen::g_layout.highlight = true;
    // First column and row, then last column and row: B2 to C3, two columns of nine cells in two
    // rows.
    screen::g_layout.highlight_range = {2, 2, 3, 3};
    Pointer(3, 3);
    EXPECT_EQ(Attrs(RowOf(2), kColumnA + 9, 18), Repeat(kPointer, 18));
    EXPECT_EQ(Attrs(RowOf(3), kColumnA + 9, 18), Repeat(kPointer, 18));
    EXPECT_EQ(Attrs(RowOf(1), kColumnA + 9, 1), "17");
    // Comes before the flag is cleared, since the removal must still know that a range and not one
    // cell is to be drawn again.
    screen::RemovePointer();
    screen::g_layout.highlight = false;
    EXPECT_EQ(Attrs(RowOf(2), kColumnA + 9, 18), Repeat(kCells, 18)) << "the rows are drawn again";
    EXPECT_EQ(Text(RowOf(2), kColumnA + 9, 2), "in");
}

// last_row is the last row before the status line, so the screen needs one row more: 42 asks for
// 43 rows. A request that the adapter cannot meet is reduced, and the setting is corrected to
// match.
TEST_F(WindowTest, TextRowsOfTheAdapterSetTheWindowHeight) {
    struct Case {
        pc::AdapterClass adapter;
        int last_row;   // as the application asks
        int rows;       // screen rows then
    };
    const Case cases[] = {
        {pc::AdapterClass::Vga, 49, 50},
        {pc::AdapterClass::Vga, 42, 43},
        {pc::AdapterClass::Ega, 42, 43},
        {pc::AdapterClass::Ega, 49, 43},  // clamped to 42
        {pc::AdapterClass::Cga, 49, 25},
        {pc::AdapterClass::Mcga, 42, 25},  // no 350 lines: back to 25
        {pc::AdapterClass::Mono, 42, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        startup::StartFreshWorksheet(Config(c.adapter));
        screen::IdentifyDisplay();
        // Written between identification and adjustment, which is why Start is not used here:
        // AdjustDisplay turns the request into a text mode.
        sheet::g_settings.last_row = static_cast<int16_t>(c.last_row);
        screen::AdjustDisplay();
        Draw();
        EXPECT_EQ(pc::g_video.rows, c.rows);
        EXPECT_EQ(sheet::g_settings.last_row, c.rows - 1);
        // The last window row shows the worksheet row four less than itself: 45 on row 49 of a
        // 50-row screen, 20 on row 24 of a 25-row one.
        EXPECT_EQ(Text(c.rows - 1, 1, 4), std::to_string(c.rows - 1 - kBorderRow) + "  ") << "the last window row";
        // The status line moves down with the screen and always takes its last row.
        EXPECT_NE(Text(c.rows).find("READY"), std::string::npos);
    }
}

}  // namespace
}  // namespace screen_test
