// Pointer movement on sheets in memory: plain keys with the allowed area and titles, End
// jumps, Tab to the next open cell, input ranges, drill-down walks, automatic titles and
// keys typed ahead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/worksheet_commands.h"
#include "core/key_state.h"
#include "core/notices.h"
#include "pc/speaker.h"
#include "screen/window.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/store_fixture.h"
#include "startup/movement.h"

namespace {

using core::KeyCode;
namespace key = core::key;
using sheet::CellFlags;
using startup::MovePointer;

// Texts of the notices shown, in order. SetUp empties it, so a test's counts cover its own notices
// only.
std::vector<std::string> g_shown;
bool Record(std::string_view t) {
    g_shown.emplace_back(t);
    return true;
}
// Returns at once, so a notice shown during a move does not hold up the test.
void NoWait() {}

// The tests hand keys straight to MovePointer and read the outcome from global state: the pointer
// in sheet::g_state, the window layout, the tone count and the recorded notices.
class MovementTest : public sheet::testing::StoreTest {
  protected:
    // The base fixture comes first because drawing needs a sheet in place. The pointer is set
    // last, so each test starts at A1 whatever the steps before it did.
    void SetUp() override {
        StoreTest::SetUp();
        g_shown.clear();
        core::InstallNoticePort({Record, NoWait, nullptr});
        screen::DrawWholeScreen();
        startup::ResetMovement();
        At(1, 1);
    }
    // The notice port is taken out before the sheet goes, so nothing can reach Record after the
    // test.
    void TearDown() override {
        core::InstallNoticePort({});
        StoreTest::TearDown();
    }
    // Writes the pointer only; the window does not scroll to follow. Tests that need the cell in
    // view use screen::MovePointerTo instead.
    static void At(int column, int row) {
        sheet::g_state.pointer_column = static_cast<int16_t>(column);
        sheet::g_state.pointer_row = static_cast<int16_t>(row);
    }
    static std::string Where() {
        return sheet::AddressText(sheet::g_state.pointer_column, sheet::g_state.pointer_row);
    }
    // A running total, so tests read it before and after a key and compare the difference.
    static int Bells() { return pc::ToneCount(1400, 85); }
    static screen::WindowLayout& W() { return screen::CurrentLayout(); }
    // Scrolling rows of the window: its height less the border row and the title rows.
    static int Page() { return W().bottom - W().scroll_top + 1; }
    // A cell open for entry (default attributes, no protected flag).
    static void Open(int column, int row) {
        sheet::EnsureCells(Cell(column, row), CellFlags::kNumber);
        // SetAttributes and SetFlags take no address: they work on the cell under sheet::g_cursor,
        // so Find has to put the cursor there first.
        ASSERT_TRUE(sheet::Find(column, row));
        ASSERT_EQ(sheet::SetAttributes(sheet::kDefaultAttributes), sheet::StoreStatus::kOk);
        // Clears the one bit and writes the other flags back as they were.
        ASSERT_TRUE(sheet::SetFlags(sheet::g_cursor.flags & ~CellFlags::kProtected));
    }
    // The counterpart of Open: a filled cell that Tab and the input range walks must pass over.
    static void Closed(int column, int row) {
        sheet::EnsureCells(Cell(column, row), CellFlags::kNumber | CellFlags::kProtected);
    }
    // Bit 0x4000 in the flags is what makes the drill-down walks stop at a cell.
    static void Drill(int column, int row) {
        sheet::EnsureCells(Cell(column, row), CellFlags::kNumber | 0x4000);
    }
    // One MovePointer call for each key. End followed by an arrow works as a pair because the
    // prefix is kept in core::g_key_event between the calls.
    static void Keys(std::initializer_list<KeyCode> keys) {
        for (KeyCode k : keys) MovePointer(k);
    }
};

// The allowed area is B3..J60. The window's first row and column are moved inside it too, so the
// view agrees with the limits before the first key.
TEST_F(MovementTest, PlainKeysStayInsideTheAllowedArea) {
    W().min_row = 3;
    W().max_row = 60;
    W().min_column = 2;
    W().max_column = 10;
    W().top_row = 3;
    W().first_column = 2;
    screen::MovePointerTo(2, 3);
    const int n = Page();
    // With more than 5 scrolling rows, PgUp from row 5 would pass row 3 and PgDn from row 55 would
    // pass row 60, so those cases really test the clamping.
    ASSERT_GT(n, 5);
    const std::string below = sheet::AddressText(5, 30 - n);
    struct Case {
        int column, row;
        KeyCode key;
        std::string where;
        int bells;
    };
    // A bell means that the pointer could not move at all. A shortened move is silent: PgUp from
    // E5 stops at E3 without a bell, and only PgUp from E3 itself rings.
    const Case cases[] = {
        {2, 3, key::kUp, "B3", 1},    // the minimum row
        {2, 3, key::kLeft, "B3", 1},  // the minimum column
        {2, 4, key::kUp, "B3", 0},       {10, 60, key::kDown, "J60", 1},
        {10, 60, key::kRight, "J60", 1}, {5, 5, key::kHome, "B3", 0},
        {5, 30, key::kPgUp, below, 0},  // a page of scrolling rows
        {5, 5, key::kPgUp, "E3", 0},     {5, 3, key::kPgUp, "E3", 1},
        {5, 55, key::kPgDn, "E60", 0},   {5, 60, key::kPgDn, "E60", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << sheet::AddressText(c.column, c.row) << " key " << c.key);
        screen::MovePointerTo(c.column, c.row);
        const int before = Bells();
        MovePointer(c.key);
        EXPECT_EQ(Where(), c.where);
        EXPECT_EQ(Bells() - before, c.bells);
    }
    screen::MovePointerTo(5, 5);
    // End then Home goes to the last cell of the allowed area, column 10 and row 60, not to the
    // last cell of the sheet.
    Keys({key::kEnd, key::kHome});
    EXPECT_EQ(Where(), "J60");
    EXPECT_EQ(core::g_key_event.end_prefix, 0) << "cleared after the move";
}

// With B and C hidden, one Right goes from column 1 to column 4 and one Left comes all the way
// back.
TEST_F(MovementTest, HiddenColumnsAreSkipped) {
    sheet::SetColumnHidden(2, true);
    sheet::SetColumnHidden(3, true);
    Keys({key::kRight});
    EXPECT_EQ(Where(), "D1");
    Keys({key::kLeft});
    EXPECT_EQ(Where(), "A1");
}

TEST_F(MovementTest, TitlesBlockUpOutsidePointMode) {
    At(1, 3);
    // The titles are the rows above the pointer: from row 3 they end at row 2.
    ASSERT_TRUE(screen::SetHorizontalTitles());
    ASSERT_EQ(W().title_row_last, 2);
    const int before = Bells();
    Keys({key::kUp});
    EXPECT_EQ(Where(), "A3");
    EXPECT_EQ(Bells() - before, 1);
    // The same key from the same cell now succeeds, so the mode alone decides whether titles block
    // it.
    core::g_keys.mode = core::kModePoint;
    Keys({key::kUp});
    EXPECT_EQ(Where(), "A2") << "POINT mode moves into the titles";
}

TEST_F(MovementTest, TitlesSetLowerDownLeaveAWholePageForPgDnAndPgUp) {
    screen::MovePointerTo(1, 60);
    const int top = W().top_row;
    ASSERT_GT(top, 10);
    // Two rows below the top of the window, so the title rows are top and top + 1.
    At(1, top + 2);
    ASSERT_TRUE(screen::SetHorizontalTitles());
    ASSERT_EQ(W().title_row_last, top + 1) << "two title rows, not from row 1";
    // Measured after the titles are set, because they take rows away from the scrolling part. A
    // page counted earlier would be too long.
    const int page = Page();
    Keys({key::kPgDn});
    EXPECT_EQ(sheet::g_state.pointer_row, top + 2 + page);
    Keys({key::kPgUp});
    EXPECT_EQ(sheet::g_state.pointer_row, top + 2);
}

// Row 32000 is the last one, so Down is blocked. That single call rings once, drops the two
// waiting Downs and goes on to carry out the Up, which is why the pointer ends at row 31999 with
// nothing left typed ahead.
TEST_F(MovementTest, BlockedKeysDropTheirTypedCopies) {
    At(1, 32000);
    core::PushKey(key::kDown);
    core::PushKey(key::kDown);
    core::PushKey(key::kUp);
    const int before = Bells();
    MovePointer(key::kDown);
    EXPECT_EQ(Bells() - before, 1);
    EXPECT_EQ(Where(), "A31999") << "the Up typed after them still moves";
    EXPECT_TRUE(core::TypeAheadEmpty());
}

TEST_F(MovementTest, EndArrowJumpsToTheEdgeOfABlock) {
    // Row 1: B1..D1 filled, F1 filled; column A: A3..A5.
    for (int c : {2, 3, 4, 6}) PutNumber(c, 1, c);
    for (int r : {3, 4, 5}) PutNumber(1, r, r);
    struct Case {
        int column, row;
        KeyCode arrow;
        std::string where;
    };
    // The cell where the jump starts and its neighbour decide the case. From D1 the neighbour E1
    // is empty, so the jump crosses the gap to F1; from B1 the neighbour C1 is filled, so it runs
    // on to D1. From F1 nothing follows, and it ends in IV1, column 256.
    const Case cases[] = {
        {2, 1, key::kRight, "D1"},   // a filled cell: the last filled before the gap
        {4, 1, key::kRight, "F1"},   // at the block's end: the next filled cell
        {1, 1, key::kRight, "B1"},   // an empty cell: the first filled one
        {6, 1, key::kRight, "IV1"},  // nothing further: the edge
        {6, 1, key::kLeft, "D1"},   {1, 1, key::kDown, "A3"},
        {1, 3, key::kDown, "A5"},   {1, 5, key::kUp, "A3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sheet::AddressText(c.column, c.row));
        At(c.column, c.row);
        Keys({key::kEnd, c.arrow});
        EXPECT_EQ(Where(), c.where);
    }
}

// The order is by row, then by column: C2 comes before A5 although A is the earlier column. Both
// directions wrap, so Shift+Tab from the first open cell gives the last.
TEST_F(MovementTest, TabGoesToTheNextOpenCell) {
    Open(3, 2);
    Open(1, 5);
    Closed(2, 3);
    Keys({key::kTab});
    EXPECT_EQ(Where(), "C2");
    Keys({key::kTab});
    EXPECT_EQ(Where(), "A5") << "row by row, skipping the protected cell";
    Keys({key::kTab});
    EXPECT_EQ(Where(), "C2") << "after the last row: the first";
    Keys({key::kShiftTab});
    EXPECT_EQ(Where(), "A5");
}

// The only cell is protected, so the first Tab finds nothing to stop at, notes that in
// no_input_cell and moves by a screen instead.
TEST_F(MovementTest, TabWithoutOpenCellsMovesByScreens) {
    Closed(1, 1);
    // Read before the key, because the move scrolls the window and changes last_column.
    const int last_shown = W().last_column;
    Keys({key::kTab});
    EXPECT_TRUE(startup::g_movement.no_input_cell);
    EXPECT_EQ(sheet::g_state.pointer_column, last_shown + 1)
        << "the first column right of the shown ones";
    EXPECT_EQ(W().first_column, last_shown + 1);
    const int next = W().last_column + 1;
    Keys({key::kTab});
    EXPECT_EQ(sheet::g_state.pointer_column, next) << "the next Tab moves a screen at once";
    Keys({key::kShiftTab});
    EXPECT_EQ(sheet::g_state.pointer_column, next - 1) << "Shift+Tab: one left of the first column";
}

// The widths change how many columns fit on a screen, so going back cannot rely on a fixed number
// of columns.
TEST_F(MovementTest, ShiftTabScrollsLeftByAScreenOfItsColumns) {
    for (const int width : {4, 9, 20}) {
        SCOPED_TRACE(width);
        sheet::g_state.default_widths[1] = static_cast<int16_t>(width);
        // Each width starts from the same state: the movement record is cleared, the pointer is
        // back at A1 and the screen is drawn with the new width.
        startup::ResetMovement();
        screen::MovePointerTo(1, 1);
        screen::DrawWholeScreen();
        Closed(1, 1);
        Keys({key::kTab});
        const int second_screen = W().first_column;
        Keys({key::kTab});
        const int third_screen = W().first_column;
        Keys({key::kShiftTab});
        EXPECT_EQ(sheet::g_state.pointer_column, third_screen - 1);
        // Going back must show exactly the columns of the second screen: it starts where that one
        // started and ends just before the third.
        EXPECT_EQ(W().first_column, second_screen) << "the screen before, whole";
        EXPECT_EQ(W().last_column, third_screen - 1);
    }
}

TEST_F(MovementTest, InputRangesWalkTheirOpenCellsAndWrap) {
    // A one-column range B2..B6 with open cells B3 and B5.
    for (int r = 2; r <= 6; ++r) Closed(2, r);
    Open(2, 3);
    Open(2, 5);
    // The order is first column, first row, last column, last row.
    commands::g_input_range = {2, 2, 2, 6};
    At(2, 3);
    Keys({key::kDown});
    EXPECT_EQ(Where(), "B5");
    Keys({key::kDown});
    EXPECT_EQ(Where(), "B3") << "past the last: the first of the column again";
    Keys({key::kUp});
    EXPECT_EQ(Where(), "B5");
    Keys({key::kHome});
    EXPECT_EQ(Where(), "B3") << "the first cell is not open: walk down from it";
    // B6 is protected, so End settles on the nearest open cell above it, B5.
    Keys({key::kEnd});
    EXPECT_EQ(Where(), "B5");
    const int before = Bells();
    // Inside an input range these three keys are refused, each with its own bell. The pointer
    // stays, and no notice is shown.
    Keys({key::kPgDn, key::kTab, key::kF6});
    EXPECT_EQ(Bells() - before, 3);
    EXPECT_EQ(Where(), "B5");
    EXPECT_TRUE(g_shown.empty());
}

// With no open cell to go to, the walk could never end on one. The range is dropped instead, and
// the user is told with a single notice.
TEST_F(MovementTest, AnInputRangeWithoutOpenCellsIsLeft) {
    for (int c = 1; c <= 3; ++c) Closed(c, 1);
    commands::g_input_range = {1, 1, 3, 1};
    Keys({key::kRight});
    EXPECT_FALSE(commands::InputRangeActive());
    ASSERT_EQ(g_shown.size(), 1u);
}

// The area is A1..D3 with drill-down cells B1, D1 and A2. Right reads along the rows (B1, D1, A2),
// while Down reads along the columns (A2, B1, D1), so from B1 it passes through the rest of B and
// C to D1.
TEST_F(MovementTest, DrillDownWalksWrapByMode) {
    W().max_column = 4;
    W().max_row = 3;
    screen::MovePointerTo(1, 1);
    Drill(2, 1);
    Drill(4, 1);
    Drill(1, 2);
    struct Case {
        int16_t mode;
        int column, row;
        KeyCode key;
        std::string where;
        int bells;
    };
    const Case cases[] = {
        {startup::kDrillNoWrap, 2, 1, key::kRight, "D1", 0},
        {startup::kDrillNoWrap, 4, 1, key::kRight, "D1", 1},  // no wrapping: blocked
        {startup::kDrillWrap, 4, 1, key::kRight, "A2", 0},    // on to the next row
        {startup::kDrillWrap, 1, 2, key::kRight, "B1", 0},    // round to the start
        {startup::kDrillWrap, 2, 1, key::kDown, "D1", 0},     // down the columns
        {startup::kDrillNoWrap, 3, 3, key::kHome, "B1", 0},   // A1 is none: Right from it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << sheet::AddressText(c.column, c.row));
        startup::g_movement.drill_mode = c.mode;
        At(c.column, c.row);
        const int before = Bells();
        MovePointer(c.key);
        EXPECT_EQ(Where(), c.where);
        EXPECT_EQ(Bells() - before, c.bells);
    }
    // The mode is still the one set by the last case: finding a cell does not end the restriction.
    EXPECT_EQ(startup::g_movement.drill_mode, startup::kDrillNoWrap) << "a search that found one";
}

// On a sheet without drill-down cells the search turns the mode off, shows one notice and leaves
// the pointer in place.
TEST_F(MovementTest, NoDrillCellsEndsTheRestriction) {
    startup::g_movement.drill_mode = startup::kDrillSearching;
    Keys({key::kRight});
    EXPECT_EQ(startup::g_movement.drill_mode, startup::kDrillOff);
    EXPECT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(Where(), "A1");
}

// Titles come and go as the pointer crosses the boundary after column 2, without a title command.
TEST_F(MovementTest, AutomaticTitleColumns) {
    startup::g_movement.auto_title_column = 2;
    At(2, 1);
    Keys({key::kRight});
    EXPECT_EQ(W().title_column_last, 2) << "onto column 3: columns 1 and 2 are titles";
    Keys({key::kLeft});
    EXPECT_EQ(W().title_column_last, 0) << "left from column 3: cleared";
}

TEST_F(MovementTest, ScrollLockMovesTheWindow) {
    core::g_keys.scroll_lock = 1;
    screen::MovePointerTo(3, 3);
    Keys({key::kDown, key::kRight});
    EXPECT_EQ(W().top_row, 2);
    EXPECT_EQ(W().first_column, 2);
    EXPECT_EQ(Where(), "C3") << "the pointer keeps its cell";
    // The first Up scrolls the window from row 2 back to row 1. The second cannot scroll further,
    // so the pointer itself goes from row 3 to row 2.
    Keys({key::kUp, key::kUp});
    EXPECT_EQ(W().top_row, 1);
    EXPECT_EQ(Where(), "C2") << "at the edge the pointer moves as usual";
}

TEST_F(MovementTest, SearchOverLargeEmptyAreasVisitsOnlyRecords) {
    Open(200, 30000);
    // The area has 256 x 32000 = 8,192,000 cells and one record. The test function accepts
    // whatever it is given, so a result of GR30000 (column 200) means that no empty cell was
    // offered to it.
    const std::optional<startup::Spot> s =
        startup::SearchCells({1, 1, 256, 32000}, {1, 1}, startup::SearchOrder::kByColumns, true,
                             true, [](uint16_t, uint8_t) { return true; });
    ASSERT_TRUE(s);
    EXPECT_EQ(sheet::AddressText(s->column, s->row), "GR30000");
}

}  // namespace

namespace {

TEST_F(MovementTest, MouseClicksOnTheWorksheet) {
    const screen::WindowLayout& l = W();
    // The layout counts from 1 and the mouse from 0, hence the minus one here and in the next
    // line.
    const int16_t x = static_cast<int16_t>(l.scroll_x - 1);    // 0-based: column A
    const int16_t y = static_cast<int16_t>(l.scroll_top - 1);  // row 1
    const int16_t width = static_cast<int16_t>(screen::ColumnWidth(1, 1));
    struct Case {
        const char* what;
        int16_t column, row;
        KeyCode key;
        int typed_ahead;
    };
    // A click becomes arrow keys: the first is returned and the rest are typed ahead. Two right
    // and three down make five keys, so Right comes back and four wait. Clicks on the border give
    // no key.
    const Case cases[] = {
        {"the pointer's cell", x, y, key::kEnter, 0},
        {"the cell below", x, static_cast<int16_t>(y + 1), key::kDown, 0},
        {"two right, three down", static_cast<int16_t>(x + 2 * width), static_cast<int16_t>(y + 3),
         key::kRight, 4},
        {"the column letters", x, static_cast<int16_t>(y - 1), key::kNone, 0},
        {"the row numbers", 0, y, key::kNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys left waiting by the case before would be counted in this one.
        core::FlushTypeAhead();
        EXPECT_EQ(startup::WorksheetMouseKey({screen::MouseButtonPressed::kLeft, c.column, c.row}),
                  c.key);
        EXPECT_EQ(core::TypeAheadCount(), c.typed_ahead);
    }
    core::FlushTypeAhead();
}

}  // namespace
