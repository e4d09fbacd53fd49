// Creating, deleting and shifting records: values and texts must survive every move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/cell_store.h"
#include "store_fixture.h"

namespace sheet {
namespace {

using testing::StoreTest;
using Layout = std::vector<std::pair<int, int>>;

std::string Long(int row) {
    return "text of row " + std::to_string(row) + " long enough to chain";
}

// Column `column`: numbers in odd rows, chained texts in even rows, rows 1..rows.
void Mixed(int column, int rows) {
    for (int r = 1; r <= rows; ++r) {
        if (r % 2) {
            EnsureCells({static_cast<int16_t>(column), static_cast<int16_t>(r),
                         static_cast<int16_t>(column), static_cast<int16_t>(r)},
                        CellFlags::kNumber);
            Find(column, r);
            SetNumber(column * 1000 + r);
        } else {
            EnsureCells({static_cast<int16_t>(column), static_cast<int16_t>(r),
                         static_cast<int16_t>(column), static_cast<int16_t>(r)},
                        CellFlags::kText);
            Find(column, r);
            ASSERT_EQ(PushString(Long(column * 1000 + r)), StackStatus::kOk);
            ASSERT_EQ(StoreText(Prefix::kLiteral), StoreStatus::kOk);
        }
    }
}

// Row `row` of `column` holds what Mixed put at `original`.
::testing::AssertionResult Holds(int column, int row, int original_column, int original) {
    if (!Find(column, row))
        return ::testing::AssertionFailure() << "no cell at " << AddressText(column, row);
    const int id = original_column * 1000 + original;
    if (original % 2) {
        if (ReadNumber() == id) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << AddressText(column, row) << " holds " << ReadNumber();
    }
    std::string s(TextLength(), '\0');
    ReadText(s.data(), static_cast<int>(s.size()));
    if (s == Long(id)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << AddressText(column, row) << " holds \"" << s << "\"";
}

TEST_F(StoreTest, EnsureCellsInterleavesNewRecords) {
    Mixed(2, 3);  // rows 1-3
    PutNumber(3, 4, 34);
    for (int r : {2, 3}) PutLabel(4, r, "run");
    Mixed(9, 2);
    EnsureCells(Block(2, 1, 4, 4), static_cast<uint16_t>(CellFlags::kText | CellFlags::kBlank));
    EXPECT_EQ(Records(2), (Layout{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(Records(3), (Layout{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(Records(4), (Layout{{1, 1}, {2, 2}, {4, 1}}));  // the run counts as present
    for (int r = 1; r <= 3; ++r) EXPECT_TRUE(Holds(2, r, 2, r));
    EXPECT_EQ(NumberAt(3, 4), 34);
    EXPECT_EQ(TextAt(4, 3), "run");
    EXPECT_TRUE(Holds(9, 1, 9, 1));
    EXPECT_TRUE(Holds(9, 2, 9, 2));
    ASSERT_TRUE(Find(3, 1));
    EXPECT_EQ(g_cursor.flags, CellFlags::kText | CellFlags::kBlank);
    EXPECT_EQ(ReadNumber(), 0);
}

TEST_F(StoreTest, EnsureCellsMovesRecordsAboveAndBelowTheBlock) {
    PutNumber(2, 1, 21);
    PutNumber(3, 1, 31);
    PutNumber(3, 9, 39);
    PutNumber(4, 1, 41);
    EnsureCells(Block(2, 3, 3, 4), CellFlags::kNumber);
    EXPECT_EQ(Records(2), (Layout{{1, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(Records(3), (Layout{{1, 1}, {3, 1}, {4, 1}, {9, 1}}));
    EXPECT_EQ(NumberAt(2, 1), 21);
    EXPECT_EQ(NumberAt(3, 1), 31);
    EXPECT_EQ(NumberAt(3, 9), 39);
    EXPECT_EQ(NumberAt(4, 1), 41);
}

TEST_F(StoreTest, EnsureCellsAcrossPagesKeepsEverything) {
    Mixed(1, 1500);
    Mixed(3, 400);
    // Rows 1-3000 of columns 1-3: a block over several pages, partly present.
    EnsureCells(Block(1, 1, 3, 3000), CellFlags::kNumber);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(ColumnRecordCount(c), 3000) << c;
    for (int r = 1; r <= 1500; r += 97) EXPECT_TRUE(Holds(1, r, 1, r));
    for (int r = 1; r <= 400; r += 13) EXPECT_TRUE(Holds(3, r, 3, r));
    EXPECT_TRUE(Holds(1, 1500, 1, 1500));
    EXPECT_EQ(NumberAt(2, 3000), 0);
}

TEST_F(StoreTest, DeleteRowsRemovesTheBandAndReleasesTexts) {
    const int free = FreeTextSlots();
    for (int c = 1; c <= 3; ++c) Mixed(c, 10);
    for (int r = 1; r <= 10; ++r) PutLabel(4, r, "runs on");
    DeleteRows(Block(1, 3, 4, 5));
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(ColumnRecordCount(c), 7) << c;
        for (int r : {1, 2, 6, 7, 8, 9, 10}) EXPECT_TRUE(Holds(c, r, c, r));
        EXPECT_FALSE(Find(c, 4));
    }
    EXPECT_EQ(Records(4), (Layout{{1, 2}, {6, 5}}));  // the run now skips the band
    for (int c = 1; c <= 3; ++c) DeleteRows(Block(c, 1, c, 10));
    DeleteRows(Block(4, 1, 4, 10));
    EXPECT_EQ(FreeTextSlots(), free);
    EXPECT_EQ(SequenceEnd(), (CellPosition{0, 0}));
}

TEST_F(StoreTest, DeletingRowsMovesRecordsAcrossPages) {
    Mixed(1, 3000);
    Mixed(2, 5);
    DeleteRows(Block(1, 1, 1, 7));  // every later record moves back by seven, over page edges
    EXPECT_EQ(ColumnRecordCount(1), 2993);
    for (int r = 8; r <= 3000; ++r) ASSERT_TRUE(Holds(1, r, 1, r));
    for (int r = 1; r <= 5; ++r) EXPECT_TRUE(Holds(2, r, 2, r));
    EXPECT_EQ(Ordinal(SequenceEnd()), 2998);
}

TEST_F(StoreTest, InsertingARecordMovesLaterRecordsAcrossPages) {
    Mixed(1, 3000);
    Mixed(2, 5);
    DeleteRows(Block(1, 5, 1, 5));
    EnsureCells(Cell(1, 5), CellFlags::kNumber);  // rows 6 on move forward by one
    EXPECT_EQ(ColumnRecordCount(1), 3000);
    EXPECT_EQ(NumberAt(1, 5), 0);
    for (int r = 6; r <= 3000; ++r) ASSERT_TRUE(Holds(1, r, 1, r));
    for (int r = 1; r <= 5; ++r) EXPECT_TRUE(Holds(2, r, 2, r));
}

TEST_F(StoreTest, DeleteRowsTrimsRunsAtEitherEdge) {
    for (int r = 1; r <= 6; ++r) PutLabel(1, r, "top");
    for (int r = 1; r <= 6; ++r) PutLabel(2, r, "bottom");
    DeleteRows(Block(1, 5, 1, 9));
    DeleteRows(Block(2, 1, 2, 5));
    EXPECT_EQ(Records(1), (Layout{{1, 4}}));
    EXPECT_EQ(Records(2), (Layout{{6, 1}}));
    ASSERT_TRUE(Find(2, 6));
    EXPECT_FALSE(g_cursor.record->flags & LabelBits::kRun);
    EXPECT_EQ(TextAt(2, 6), "bottom");
}

TEST_F(StoreTest, InsertingAndDeletingRowsKeepsRecordsAndTexts) {
    Mixed(1, 8);
    for (int r : {10, 11, 12}) PutLabel(1, r, "runs");
    ShiftRows(1, 4, 3);  // three rows inserted at row 4
    for (int r = 1; r <= 3; ++r) EXPECT_TRUE(Holds(1, r, 1, r));
    for (int r = 4; r <= 8; ++r) EXPECT_TRUE(Holds(1, r + 3, 1, r));
    EXPECT_FALSE(Find(1, 4));
    EXPECT_EQ(Records(1).back(), (std::pair<int, int>{13, 3}));

    ShiftRows(1, 14, 2);  // inserted inside the run: it is split around the new rows
    EXPECT_EQ(TextAt(1, 14), "<none>");
    EXPECT_EQ(TextAt(1, 16), "runs");
    EXPECT_EQ(Records(1).back(), (std::pair<int, int>{16, 2}));

    ShiftRows(1, 14, -2);  // deleted again: the two parts join
    EXPECT_EQ(Records(1).back(), (std::pair<int, int>{13, 3}));
    ShiftRows(1, 4, -3);
    for (int r = 1; r <= 8; ++r) EXPECT_TRUE(Holds(1, r, 1, r));
    EXPECT_EQ(Records(1).back(), (std::pair<int, int>{10, 3}));

    ShiftRows(1, 2, -2);  // rows 2 and 3 deleted with their records
    EXPECT_TRUE(Holds(1, 1, 1, 1));
    EXPECT_TRUE(Holds(1, 2, 1, 4));
    EXPECT_EQ(ColumnRecordCount(1), 7);
}

TEST_F(StoreTest, RowsPushedPastTheLastNumberFallOff) {
    PutNumber(1, 32766, 1);
    PutNumber(1, 32767, 2);
    PutNumber(1, 10, 3);
    ShiftRows(1, 5, 1);
    EXPECT_EQ(Records(1), (Layout{{11, 1}, {32767, 1}}));
    EXPECT_EQ(NumberAt(1, 32767), 1);
}

TEST_F(StoreTest, InsertingAndDeletingColumnsKeepsRecordsAndTexts) {
    for (int c = 1; c <= 5; ++c) Mixed(c, 4);
    // Two columns inserted at B: B..C move right by two onto D..E, whose cells go first.
    ASSERT_TRUE(ShiftColumns(2, 3, 2));
    EXPECT_EQ(ColumnRecordCount(2), 0);
    EXPECT_EQ(ColumnRecordCount(3), 0);
    for (int r = 1; r <= 4; ++r) {
        EXPECT_TRUE(Holds(1, r, 1, r));
        EXPECT_TRUE(Holds(4, r, 2, r));
        EXPECT_TRUE(Holds(5, r, 3, r));
    }
    // And deleted again: D..E move back.
    ASSERT_TRUE(ShiftColumns(4, 5, -2));
    for (int r = 1; r <= 4; ++r) {
        EXPECT_TRUE(Holds(2, r, 2, r));
        EXPECT_TRUE(Holds(3, r, 3, r));
    }
    EXPECT_EQ(ColumnRecordCount(4), 0);
    EXPECT_EQ(ColumnRecordCount(5), 0);
    EXPECT_EQ(ColumnOfPosition(ColumnStart(3)), 3);
    // Worksheet columns never become code columns, nor the other way round.
    EXPECT_FALSE(ShiftColumns(250, 256, 300));
    EXPECT_FALSE(ShiftColumns(kFirstCodeColumn, kFirstCodeColumn + 3, -10));
    EXPECT_FALSE(ShiftColumns(790, 792, 3));
    EXPECT_TRUE(ShiftColumns(kFirstCodeColumn + 1, kFirstCodeColumn + 3, 2));
}

TEST_F(StoreTest, SplitRunsGivesEachRowInTheSpanItsRecord) {
    for (int r = 1; r <= 10; ++r) PutLabel(1, r, "a label long enough");
    for (int r = 20; r <= 21; ++r) PutLabel(1, r, "second");
    SplitRuns(1, 4, 20);
    EXPECT_EQ(
        Records(1),
        (Layout{
            {1, 3}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {20, 1}, {21, 1}}));
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(TextAt(1, r), "a label long enough");
    EXPECT_EQ(TextAt(1, 21), "second");
}

TEST_F(StoreTest, AdjustReferenceTable) {
    const struct {
        int first, last, at, count;
        Adjusted result;
        int new_first, new_last;
    } cases[] = {
        {5, 9, 10, 2, Adjusted::kKept, 5, 9},       // insertion below
        {5, 9, 5, 2, Adjusted::kMoved, 7, 11},      // insertion at the first row
        {5, 9, 7, 2, Adjusted::kMoved, 5, 11},      // insertion inside grows the pair
        {5, 9, 1, -2, Adjusted::kMoved, 3, 7},      // deletion above
        {5, 9, 5, -5, Adjusted::kDestroyed, 5, 9},  // exactly the deleted block
        {6, 6, 5, -3, Adjusted::kDestroyed, 6, 6},  // one cell inside
        {5, 9, 3, -4, Adjusted::kMoved, 3, 5},      // the block takes the top part
        {5, 9, 8, -4, Adjusted::kMoved, 5, 7},      // the block takes the bottom part
        {5, 9, 6, -2, Adjusted::kMoved, 5, 7},      // the block inside shrinks the pair
        {5, 9, 10, -2, Adjusted::kKept, 5, 9},      // deletion below
        // Rows pushed past the last number that can be written fall off, as records do.
        {32000, 32767, 100, 10, Adjusted::kMoved, 32010, 32767},  // the bottom is cut
        {32760, 32765, 1, 10, Adjusted::kDestroyed, 32760, 32765},  // all of it falls off
        {5, 32767, 5, 1, Adjusted::kMoved, 6, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.first << ".." << c.last << " at " << c.at << " by " << c.count);
        int16_t first = static_cast<int16_t>(c.first), last = static_cast<int16_t>(c.last);
        EXPECT_EQ(AdjustReference(first, last, c.at, c.count), c.result);
        if (c.result != Adjusted::kDestroyed) {
            EXPECT_EQ(first, c.new_first);
            EXPECT_EQ(last, c.new_last);
        }
    }
}

}  // namespace
}  // namespace sheet
