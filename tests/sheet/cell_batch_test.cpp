// Placing many cells at once: the records land in order among the columns that exist
// already, those keep their contents, and a refused batch changes nothing.
#include <gtest/gtest.h>

#include <vector>

#include "sheet/cell_batch.h"
#include "sheet/cell_store.h"
#include "store_fixture.h"

namespace sheet {
namespace {

using testing::StoreTest;

int16_t S(int v) { return static_cast<int16_t>(v); }

TEST_F(StoreTest, BatchPlacesRecordsAroundExistingColumns) {
    // Columns before, between and after the batch's columns, across a page boundary.
    PutNumber(1, 5, 15);
    PutText(3, 2, "a text long enough to be chained in slots");
    PutNumber(kRangeNameColumn, 1, 798);
    bool hook_ran = false;
    // The lambda captures nothing, so it reaches the local flag through this static pointer.
    static bool* ran = &hook_ran;
    SetBeforeRecordsMove([] { *ran = true; });

    std::vector<BatchCell> batch;
    // Column 1 has one record, so these start at the second place of page 0. With 1365 records to
    // a page, row 1364 is the last on page 0 and row 1365 opens page 1.
    for (int r = 1; r <= 1500; ++r) batch.push_back({2, S(r), CellFlags::kNumber});
    // A span of 3 from row 7 ends at row 9, so the next record, at row 10, just fits.
    batch.push_back({4, 7, static_cast<uint16_t>(CellFlags::kCompactLabel | LabelBits::kRun), 3});
    batch.push_back({4, 10, CellFlags::kText});
    batch.push_back({S(2 + kCodeColumnBase), 1, CellFlags::kText});
    ASSERT_EQ(PlaceCells(batch), BatchStatus::kOk);
    EXPECT_TRUE(hook_ran);  // column 3's records moved
    SetBeforeRecordsMove(nullptr);

    // The batch creates records without values; these rows are then found and filled through the
    // cursor like other cells. Rows 1365 and 1366 lie just past the page boundary.
    for (int r : {1, 700, 1365, 1366, 1500}) {
        ASSERT_TRUE(Find(2, r)) << r;
        ASSERT_TRUE(SetNumber(r));
    }
    EXPECT_EQ(NumberAt(2, 1366), 1366);
    EXPECT_FALSE(Find(2, 1501));
    EXPECT_EQ(NumberAt(1, 5), 15);
    EXPECT_EQ(TextAt(3, 2), "a text long enough to be chained in slots");
    EXPECT_EQ(NumberAt(kRangeNameColumn, 1), 798);
    // The run covers rows 7 to 9 and takes its text through the loader's path.
    ASSERT_TRUE(Find(4, 8));
    EXPECT_EQ(g_cursor.run_distance, 1);
    ASSERT_EQ(StoreLabelAt(CursorPosition(), "run", 3), StoreStatus::kOk);
    // Stored with the cursor on row 8 and read back from row 9: the run has one text for its three
    // rows.
    EXPECT_EQ(TextAt(4, 9), "run");
    EXPECT_FALSE(Find(4, 6));
    EXPECT_TRUE(Find(2 + kCodeColumnBase, 1));
    // The pairs are a record's first row and its span.
    EXPECT_EQ(Records(4), (std::vector<std::pair<int, int>>{{7, 3}, {10, 1}}));
}

TEST_F(StoreTest, BatchIsRefusedWhole) {
    PutNumber(5, 1, 51);
    struct Case {
        const char* what;
        std::vector<BatchCell> cells;
        BatchStatus status;
    };
    const Case cases[] = {
        {"unsorted rows", {{2, 3, CellFlags::kNumber}, {2, 1, CellFlags::kNumber}}, BatchStatus::kOutOfOrder},
        {"unsorted columns", {{3, 1, CellFlags::kNumber}, {2, 9, CellFlags::kNumber}}, BatchStatus::kOutOfOrder},
        {"the same cell twice", {{2, 1, CellFlags::kNumber}, {2, 1, CellFlags::kNumber}}, BatchStatus::kOutOfOrder},
        {"a run overlapping the next cell",
         {{2, 1, static_cast<uint16_t>(CellFlags::kCompactLabel | LabelBits::kRun), 3}, {2, 3, CellFlags::kNumber}},
         BatchStatus::kOutOfOrder},
        {"a column holding records", {{2, 1, CellFlags::kNumber}, {5, 2, CellFlags::kNumber}}, BatchStatus::kColumnNotEmpty},
        {"column 0", {{0, 1, CellFlags::kNumber}}, BatchStatus::kBadCell},
        {"row 0", {{2, 0, CellFlags::kNumber}}, BatchStatus::kBadCell},
        {"a row past 32000", {{2, 32001, CellFlags::kNumber}}, BatchStatus::kBadCell},
        {"a span without the run bit", {{2, 1, CellFlags::kNumber, 2}}, BatchStatus::kBadCell},
    };
    // The store is not reset between cases, so a refused batch that left anything behind would
    // also disturb the next one. In the case that runs into column 5, the first cell is valid by
    // itself, yet it must not be placed either.
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceCells(c.cells), c.status) << c.what;
        EXPECT_FALSE(Find(2, 1)) << c.what;
        EXPECT_EQ(NumberAt(5, 1), 51) << c.what;
    }
}

}  // namespace
}  // namespace sheet
