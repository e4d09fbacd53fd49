#include <gtest/gtest.h>

#include <string>

#include "core/program_end.h"
#include "pc/video.h"
#include "sheet/cell_store.h"
#include "store_fixture.h"

namespace sheet {
namespace {

using testing::StoreTest;

AttributeTriple Distinct(int i) {
    return {0x2000, static_cast<uint16_t>(i), 0};
}

// Cells (1, 1..count), cell r carrying triple Distinct(r).
void CellsWithDistinctTriples(int count) {
    EnsureCells({1, 1, 1, static_cast<int16_t>(count)}, CellFlags::kNumber);
    StartRowCursor(1, 1);
    for (int r = 1; r <= count; ++r) {
        ASSERT_TRUE(NextRow());
        ASSERT_EQ(SetAttributes(Distinct(r)), StoreStatus::kOk);
        ASSERT_TRUE(SetNumber(r));
    }
}

AttributeTriple TripleAt(int column, int row) {
    EXPECT_TRUE(Find(column, row));
    LoadAttributes();
    return g_cursor.attributes;
}

TEST_F(StoreTest, EqualTriplesShareOneEntry) {
    EXPECT_EQ(FindOrAddAttributes(kDefaultAttributes), 0);
    EXPECT_EQ(FindOrAddAttributes({1, 2, 3}), 1);
    EXPECT_EQ(FindOrAddAttributes(kDefaultAttributes), 0);
    EXPECT_EQ(g_state.attributes.highest, 1);
    EXPECT_EQ(AttributesAt(1), (AttributeTriple{1, 2, 3}));
    EXPECT_EQ(g_state.attributes.word2[0], 0x4200);  // the table lives in the state block
}

TEST_F(StoreTest, CompactionMakesRoomAfterCellsAreDeleted) {
    CellsWithDistinctTriples(256);
    PutLabel(2, 1, "a label", LabelBits::kInput);  // its byte is no index
    ASSERT_EQ(g_state.attributes.highest, 255);
    DeleteRows({1, 1, 1, 10});  // ten triples fall out of use
    EnsureCells({3, 1, 3, 1}, CellFlags::kNumber);
    ASSERT_TRUE(Find(3, 1));
    ASSERT_EQ(SetAttributes(Distinct(1000)), StoreStatus::kOk);
    // 246 triples of the remaining cells, entry 0 that the new cell held while it was
    // compacted, and its own.
    EXPECT_EQ(g_state.attributes.highest, 247);
    EXPECT_EQ(TripleAt(3, 1), Distinct(1000));
    for (int r = 11; r <= 256; ++r) ASSERT_EQ(TripleAt(1, r), Distinct(r)) << r;
    ASSERT_TRUE(Find(2, 1));
    EXPECT_EQ(g_cursor.flags & 0xFF, LabelBits::kInput);
    EXPECT_EQ(NumberAt(1, 256), 256);
}

TEST_F(StoreTest, AFullTableAfterCompactionIsAnOverflow) {
    CellsWithDistinctTriples(256);
    EnsureCells({2, 1, 2, 1}, CellFlags::kNumber);
    ASSERT_TRUE(Find(2, 1));
    ASSERT_EQ(CheckCellStore(), "");
    EXPECT_THROW((void)SetAttributes(Distinct(999)), core::ProgramEnd);
    EXPECT_EQ(vm::LastStoreError(), vm::kAttributeTableOverflow);
    std::string line;
    for (int c = 0; c < 24; ++c) line += static_cast<char>(pc::ScreenCell(0, c) & 0xFF);
    EXPECT_EQ(line, "Attribute Table overflow");
    SetUp();  // the program ended: the store was released
}

}  // namespace
}  // namespace sheet
