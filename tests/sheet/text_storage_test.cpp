// Texts in cells: inline, chained in text slots, contiguous in the code area; compact
// labels and run records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/cell_store.h"
#include "store_fixture.h"

namespace sheet {
namespace {

using testing::StoreTest;
using Layout = std::vector<std::pair<int, int>>;

// A text whose bytes differ from one position to the next.
std::string Pattern(int length, char seed = 'a') {
    // The bytes repeat only after 23 positions, so text slots of 10 bytes that were swapped or
    // lost would show in a comparison.
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>(seed + i % 23);
    return s;
}

TEST_F(StoreTest, SlotsPerLength) {
    // One slot covers lengths 7 to 14 and each further slot adds 10 bytes: 24 needs two, 25 needs
    // three, and 240 needs 24, because 23 slots end at 234. Up to 6 bytes stay inside the record.
    const struct {
        int length, slots;
    } cases[] = {{0, 0}, {4, 0}, {6, 0}, {7, 1}, {14, 1}, {15, 2}, {24, 2}, {25, 3}, {240, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(SlotsForLength(c.length), c.slots);
        // And a stored text of that length takes exactly as many.
        const int free = FreeTextSlots();
        PutText(2, 2, Pattern(c.length));
        EXPECT_EQ(FreeTextSlots(), free - c.slots);
        EXPECT_EQ(TextAt(2, 2), Pattern(c.length));
        // Storing an empty text gives the slots back, so the next length starts from the same free
        // count.
        PutText(2, 2, "");
        EXPECT_EQ(FreeTextSlots(), free);
    }
}

TEST_F(StoreTest, TextsInlineAndChainedRoundTrip) {
    const int lengths[] = {1, 4, 6, 7, 14, 15, 24, 25, 239, 240, 1000};
    int row = 1;
    for (int n : lengths) PutText(3, row++, Pattern(n, static_cast<char>('A' + n % 7)));
    row = 1;
    for (int n : lengths)
        EXPECT_EQ(TextAt(3, row++), Pattern(n, static_cast<char>('A' + n % 7))) << n;
    // Row 2 holds the text of length 4, whose seed is 'A' + 4 % 7 = 'E'. It is short enough to lie
    // in the record itself, from byte 6 on.
    ASSERT_TRUE(Find(3, 2));
    EXPECT_EQ(g_cursor.record->length, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_cursor.record->Bytes()) + 6, 4),
              Pattern(4, 'E'));
}

// A text of 100 bytes takes 10 slots and one of 30 takes 3, so the second store has to free the
// old chain as well as allocate its own. A four-byte text needs none.
TEST_F(StoreTest, OverwritingTextsReleasesTheirSlots) {
    const int free = FreeTextSlots();
    PutText(1, 1, Pattern(100));
    PutText(1, 1, Pattern(30));
    EXPECT_EQ(FreeTextSlots(), free - SlotsForLength(30));
    EXPECT_EQ(TextAt(1, 1), Pattern(30));
    PutText(1, 1, "tiny");
    EXPECT_EQ(FreeTextSlots(), free);
}

TEST_F(StoreTest, TextPagesGrowIntoARing) {
    // 100 texts of 24 slots need a second text page.
    for (int r = 1; r <= 100; ++r) PutText(4, r, Pattern(240, static_cast<char>('a' + r % 20)));
    EXPECT_EQ(TextPageCount(), 2);
    // Seeds run up to 't', and 't' + 22 is 138, so some of these texts also hold bytes above 127.
    for (int r = 1; r <= 100; ++r)
        ASSERT_EQ(TextAt(4, r), Pattern(240, static_cast<char>('a' + r % 20)));
    // Freed slots on the first page are used again before a third page is taken.
    DeleteRows(Block(4, 1, 4, 50));
    // The 50 deleted texts gave back 50 * 24 = 1,200 slots, exactly what these 50 need. The count
    // below starts from one less than a page's records, so one slot of each text page is not
    // available for text.
    for (int r = 101; r <= 150; ++r) PutText(4, r, Pattern(240));
    EXPECT_EQ(TextPageCount(), 2);
    EXPECT_EQ(FreeTextSlots(), 2 * (kRecordsPerPage - 1) - 100 * 24);
}

TEST_F(StoreTest, SameLabelInConsecutiveRowsBecomesOneRun) {
    for (int r : {5, 6, 7}) PutLabel(1, r, "same");
    EXPECT_EQ(Records(1), (Layout{{5, 3}}));
    for (int r : {5, 6, 7}) EXPECT_EQ(TextAt(1, r), "same");
    // Row 6 has no record of its own: Find stops at the record that starts at row 5 and covers
    // three rows.
    ASSERT_TRUE(Find(1, 6));
    EXPECT_TRUE(g_cursor.record->IsRun());
    EXPECT_EQ(g_cursor.record->length, 6);  // the text and its 2-byte count

    PutLabel(1, 6, "changed");
    EXPECT_EQ(Records(1), (Layout{{5, 1}, {6, 1}, {7, 1}}));
    EXPECT_EQ(TextAt(1, 5), "same");
    EXPECT_EQ(TextAt(1, 6), "changed");
    EXPECT_EQ(TextAt(1, 7), "same");
    ASSERT_TRUE(Find(1, 5));
    EXPECT_FALSE(g_cursor.record->flags & LabelBits::kRun);  // a run of one is a plain label

    PutLabel(1, 6, "same");  // joins both neighbours again
    EXPECT_EQ(Records(1), (Layout{{5, 3}}));
}

TEST_F(StoreTest, ChangingTheMiddleOfALongRunSplitsIt) {
    for (int r = 1; r <= 10; ++r) PutLabel(2, r, "a long label text");
    EXPECT_EQ(Records(2), (Layout{{1, 10}}));
    PutLabel(2, 5, "x");
    EXPECT_EQ(Records(2), (Layout{{1, 4}, {5, 1}, {6, 5}}));
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(TextAt(2, r), r == 5 ? "x" : "a long label text") << r;
    // Cutting at an end leaves two parts rather than three: {1,4} becomes {1,1} and {2,3}, and
    // {6,5} becomes {6,4} and {10,1}.
    PutLabel(2, 1, "top");   // the first row of a run
    PutLabel(2, 10, "end");  // the last row of a run
    EXPECT_EQ(Records(2), (Layout{{1, 1}, {2, 3}, {5, 1}, {6, 4}, {10, 1}}));
}

TEST_F(StoreTest, OnlyEqualLabelsMerge) {
    PutLabel(3, 1, "abc");
    PutLabel(3, 2, "^abc");                     // another alignment
    PutLabel(3, 3, "^abc", LabelBits::kInput);  // an input cell
    PutLabel(3, 4, "abd");
    PutLabel(3, 6, "abd");  // not adjacent
    PutLabel(3, 7, "abd", LabelBits::kCodeArea);
    PutLabel(3, 8, "abd", LabelBits::kCodeArea);  // code-area labels never merge
    EXPECT_EQ(Records(3), (Layout{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}}));
    // Row 5 closes the gap between rows 4 and 6, and the three become one run. Row 7 has the same
    // text but stays apart because of its code-area flag.
    PutLabel(3, 5, "abd");
    EXPECT_EQ(Records(3), (Layout{{1, 1}, {2, 1}, {3, 1}, {4, 3}, {7, 1}, {8, 1}}));
}

TEST_F(StoreTest, RunTextsInlineUpToFourBytes) {
    const int free = FreeTextSlots();
    for (int r : {1, 2}) PutLabel(1, r, "abcd");
    for (int r : {1, 2}) PutLabel(2, r, "abcde");  // 7 with the count: one slot
    for (int r : {1, 2}) PutLabel(3, r, Pattern(40));
    // Each pair of rows shares one text. The 2-byte count is stored with it, so 40 characters need
    // 42 bytes, which is 4 slots, and "abcd" with 6 bytes still fits inline.
    EXPECT_EQ(FreeTextSlots(), free - 1 - SlotsForLength(42));
    EXPECT_EQ(TextAt(1, 2), "abcd");
    EXPECT_EQ(TextAt(2, 2), "abcde");
    EXPECT_EQ(TextAt(3, 1), Pattern(40));
}

TEST_F(StoreTest, CodeAreaTextsLieContiguous) {
    const std::string code = Pattern(100);
    EnsureCells(Cell(kCodeColumnBase + 3, 7), CellFlags::kText);
    ASSERT_TRUE(Find(kCodeColumnBase + 3, 7));
    ASSERT_EQ(StoreCode(code), StoreStatus::kOk);
    // A copy of the record, so the checks below do not depend on where the cursor points after the
    // page is requested.
    const CellRecord rec = *g_cursor.record;
    EXPECT_EQ(rec.chain_page, g_cell_store.code_page);
    EXPECT_EQ(rec.chain_offset, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(vm::PageForReading(rec.chain_page)), 100),
              code);
    EXPECT_EQ(g_cell_store.code_fill, 100);
    EXPECT_EQ(TextAt(kCodeColumnBase + 3, 7), code);

    // A shorter code is rewritten in place; a longer one takes fresh space.
    ASSERT_TRUE(Find(kCodeColumnBase + 3, 7));
    ASSERT_EQ(StoreCode(Pattern(60, 'k')), StoreStatus::kOk);
    EXPECT_EQ(g_cursor.record->chain_offset, 0);
    // Reuse depends on the current length, not on the space first taken: the code is 60 bytes long
    // by now, so 61 bytes go to offset 100 and the fill ends at 100 + 61 = 161.
    ASSERT_EQ(StoreCode(Pattern(61, 'k')), StoreStatus::kOk);
    EXPECT_EQ(g_cursor.record->chain_offset, 100);
    EXPECT_EQ(g_cell_store.code_fill, 161);
    EXPECT_EQ(TextAt(kCodeColumnBase + 3, 7), Pattern(61, 'k'));
}

TEST_F(StoreTest, CodeThatDoesNotFitStartsAFreshPage) {
    const CellPosition first = AllocateCodeSpace(16000);
    const CellPosition second = AllocateCodeSpace(380);
    EXPECT_EQ(second.page, first.page);  // exactly 16380 bytes still fit
    EXPECT_EQ(second.offset, 16000);
    const CellPosition third = AllocateCodeSpace(1);
    EXPECT_NE(third.page, first.page);
    EXPECT_EQ(third.offset, 0);
    // Code space lies within a single page, so a request larger than a page is refused with page
    // -1.
    EXPECT_EQ(AllocateCodeSpace(kPageFill + 1).page, -1);
}

TEST_F(StoreTest, CodeOnlyGoesIntoCodeCells) {
    EnsureCells(Cell(2, 2), CellFlags::kText);
    ASSERT_TRUE(Find(2, 2));
    EXPECT_EQ(StoreCode("abc"), StoreStatus::kNoCell);
    // The scratch cell holds code too.
    EnsureCells(Cell(kScratchColumn, 99), CellFlags::kText);
    ASSERT_TRUE(Find(kScratchColumn, 99));
    EXPECT_EQ(StoreCode(Pattern(50)), StoreStatus::kOk);
    EXPECT_EQ(TextAt(kScratchColumn, 99), Pattern(50));
}

TEST_F(StoreTest, CodeAreaLabelsKeepTheirTextContiguous) {
    const int free = FreeTextSlots();
    PutLabel(5, 5, Pattern(30), LabelBits::kCodeArea);
    EXPECT_EQ(FreeTextSlots(), free);
    ASSERT_TRUE(Find(5, 5));
    EXPECT_EQ(g_cursor.record->chain_page, g_cell_store.code_page);
    EXPECT_EQ(TextAt(5, 5), Pattern(30));
}

TEST_F(StoreTest, TheLoaderStoresLabelsAtPositions) {
    EnsureCells(Cell(1, 4), static_cast<uint16_t>(CellFlags::kCompactLabel | LabelBits::kRun |
                                                  Alignment::kCentred));
    EnsureCells(Cell(2, 1), CellFlags::kCompactLabel);
    ASSERT_EQ(StoreLabelAt(ColumnStart(1), Pattern(20), 3), StoreStatus::kOk);
    ASSERT_EQ(StoreLabelAt(ColumnStart(2), "one", 7),
              StoreStatus::kOk);  // no run bit: count unused
    // The count of 3 makes the record cover rows 4 to 6, which is why row 6 can be read below.
    EXPECT_EQ(Records(1), (Layout{{4, 3}}));
    EXPECT_EQ(TextAt(1, 6), Pattern(20));
    EXPECT_EQ(Records(2), (Layout{{1, 1}}));
    EXPECT_EQ(TextAt(2, 1), "one");
    // SequenceEnd lies behind the last record, so no label is there to fill.
    EXPECT_EQ(StoreLabelAt(SequenceEnd(), "x", 1), StoreStatus::kNoCell);
    PutNumber(3, 1, 1);
    EXPECT_EQ(StoreLabelAt(ColumnStart(3), "x", 1), StoreStatus::kNoCell);  // not a label
}

TEST_F(StoreTest, TextsUpToTheStackBufferFit) {
    EnsureCells(Cell(1, 1), CellFlags::kText);
    ASSERT_TRUE(Find(1, 1));
    ASSERT_EQ(PushString(Pattern(kMaxTextLength)), StackStatus::kOk);
    ASSERT_EQ(StoreText(Prefix::kLiteral), StoreStatus::kOk);
    EXPECT_EQ(TextAt(1, 1), Pattern(kMaxTextLength));
    // Longer texts can only come from a file: refused, the cell unchanged.
    EnsureCells(Cell(2, 1), CellFlags::kCompactLabel);
    EXPECT_EQ(StoreLabelAt(ColumnStart(2), Pattern(kMaxTextLength + 1), 1), StoreStatus::kTooLong);
    EXPECT_EQ(TextAt(2, 1), "");
}

TEST_F(StoreTest, ReleasingACursorTextEmptiesIt) {
    const int free = FreeTextSlots();
    PutText(1, 1, Pattern(50));
    ASSERT_TRUE(Find(1, 1));
    // Works on the record that Find left under the cursor, so the Find above has to come first.
    ReleaseCursorText();
    EXPECT_EQ(FreeTextSlots(), free);
    EXPECT_EQ(TextAt(1, 1), "");
}

}  // namespace
}  // namespace sheet
