/*
 * Checks the table of range names, which is kept in a cell-store column with one name to a row,
 * and the pick list built from it. CreateName places names in byte order, the lookups turn a name
 * into its row, and NameRange or ResolveName turns that into a cell range. ListNames lays the
 * names out in a second column, several to a line. The tests share no names, because the fixture
 * starts a fresh worksheet before each one.
 */
#include "sheet/range_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/cell_store.h"
#include "sheet/worksheet_state.h"
#include "store_fixture.h"

namespace sheet {
namespace {

class RangeNamesTest : public testing::StoreTest {
protected:
    // Goes by the stored count instead of walking the column, so a wrong count gives a wrong list
    // even when the records are right.
    static std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int row = 1; row <= g_state.range_name_count; ++row) out.push_back(NameAt(row));
        return out;
    }
    static std::vector<std::string> PickLines(int lines) {
        std::vector<std::string> out;
        for (int row = 1; row <= lines; ++row) out.push_back(TextAt(kPickListColumn, row));
        return out;
    }
    // Entries on a pick-list line have a fixed width, the last one included, so expected lines are
    // built from padded names.
    static std::string Padded(std::string s) {
        s.resize(kPickNameWidth, ' ');
        return s;
    }
};

TEST_F(RangeNamesTest, TableStaysSortedShorterPrefixFirst) {
    for (const char* name : {"B", "ABC", "\xE9T", "AB", "A", "Z"})
        ASSERT_EQ(CreateName(name, {1, 1, 1, 1}), NameStatus::kOk) << name;
    // Bytes compare unsigned: 0xE9 sorts after "Z".
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "AB", "ABC", "B", "Z", "\xE9T"}));
    EXPECT_EQ(g_state.range_name_count, 6);
    EXPECT_EQ(FindName("AB"), 2);
    // A miss returns the complement of the insert row: ~2 is -3, negative and so distinct from a
    // row number, and complementing it again gives 2, between "A" and "AB".
    EXPECT_EQ(FindName("AA"), ~2);   // would go in row 2
    EXPECT_EQ(FindName("ABCD"), ~4);
    EXPECT_EQ(FindName(""), ~1);
}

// Names are kept in upper case; a name typed in lower case finds the same row, while one
// kept with lower-case letters of its own is still found as it stands. The table itself
// (FindName) compares exactly.
TEST_F(RangeNamesTest, ATypedNameInLowerCaseFindsTheUpperCaseName) {
    for (const char* name : {"RATE", "TOTAL", "Mixed"})
        ASSERT_EQ(CreateName(name, {1, 1, 1, 1}), NameStatus::kOk) << name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"Mixed", "RATE", "TOTAL"}));
    EXPECT_EQ(FindTypedName("total"), 3);
    EXPECT_EQ(FindTypedName("Rate"), 2);
    EXPECT_EQ(FindTypedName("Mixed"), 1);
    // MIXED would belong in row 1, since 'I' sorts before 'i', but "mixed" as typed sorts after
    // "TOTAL" in row 3, hence 4.
    EXPECT_EQ(FindTypedName("mixed"), ~4) << "no MIXED: the miss is the text's own insert position";
    EXPECT_EQ(FindTypedName("tot"), ~4) << "after every upper-case name";
    EXPECT_EQ(FindName("total"), ~4);
    CellRange r{};
    EXPECT_TRUE(ResolveName("rate", r));
}

TEST_F(RangeNamesTest, RangeOfAName) {
    // An end row of -1 stands for this last row, so "WHOLE" reads back as ending in D2000.
    g_state.last_row = 2000;
    // The order is column, row, column, row: {3, 9, 2, 4} gives the corners C9 and B4, which come
    // back as B4..C9.
    ASSERT_EQ(CreateName("COSTS", {3, 9, 2, 4}), NameStatus::kOk);   // corners normalised
    ASSERT_EQ(CreateName("WHOLE", {1, 1, 4, -1}), NameStatus::kOk);  // down to the last row
    // Columns 4 and 1 swap, but -1 must not be taken for a row smaller than 10, or the open end
    // would become the top.
    ASSERT_EQ(CreateName("LOG", {4, 10, 1, -1}), NameStatus::kOk);   // columns still normalised
    CellRange r{};
    ASSERT_TRUE(NameRange(FindName("LOG"), r));
    EXPECT_EQ(RangeText(r), "A10..D2000");
    ASSERT_TRUE(NameRange(FindName("COSTS"), r));
    EXPECT_EQ(RangeText(r), "B4..C9");
    ASSERT_TRUE(NameRange(FindName("WHOLE"), r));
    EXPECT_EQ(RangeText(r), "A1..D2000");
    // With three names, row 4 is the first one past the table.
    EXPECT_FALSE(NameRange(4, r));
    // Redefining keeps one row and takes the new range.
    ASSERT_EQ(CreateName("COSTS", {5, 5, 5, 6}), NameStatus::kOk);
    EXPECT_EQ(g_state.range_name_count, 3);
    ASSERT_TRUE(ResolveName("COSTS", r));
    EXPECT_EQ(RangeText(r), "E5..E6");
    EXPECT_FALSE(ResolveName("COST", r));
}

TEST_F(RangeNamesTest, TheAddressParserResolvesNamesThroughTheTable) {
    // ParseRangeOrName reads its text from the value stack and finds names through the installed
    // resolver, so both must be in place before the call.
    InstallNameResolver();
    ASSERT_EQ(CreateName("!TOTAL", {2, 2, 2, 8}), NameStatus::kOk);
    ASSERT_EQ(PushString("!TOTAL"), StackStatus::kOk);
    CellRange r{};
    EXPECT_TRUE(ParseRangeOrName(r, Report::kQuiet));
    EXPECT_EQ(RangeText(r), "B2..B8");
    Pop();
    // TearDown does not clear the resolver, so the test that installs it also removes it.
    SetNameResolver(nullptr);
}

TEST_F(RangeNamesTest, DeletingNames) {
    ASSERT_EQ(CreateName("ONLY", {1, 1, 1, 1}), NameStatus::kOk);
    EXPECT_EQ(DeleteName("ONLY"), NameStatus::kOk);
    EXPECT_EQ(g_state.range_name_count, 0);
    EXPECT_EQ(ColumnRecordCount(kRangeNameColumn), 0);
    EXPECT_EQ(DeleteName("ONLY"), NameStatus::kNotFound);

    for (const char* name : {"A", "B", "C"}) ASSERT_EQ(CreateName(name, {1, 1, 1, 1}), NameStatus::kOk);
    EXPECT_EQ(DeleteName("B"), NameStatus::kOk);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));  // the row below moved up
    EXPECT_EQ(FindName("C"), 2);
    EXPECT_EQ(ColumnRecordCount(kRangeNameColumn), 2);
}

TEST_F(RangeNamesTest, InvalidNames) {
    EXPECT_EQ(CreateName("", {1, 1, 1, 1}), NameStatus::kInvalidName);
    EXPECT_EQ(CreateName(std::string(kMaxNameLength + 1, 'N'), {1, 1, 1, 1}), NameStatus::kInvalidName);
    EXPECT_EQ(CreateName(std::string(kMaxNameLength, 'N'), {1, 1, 1, 1}), NameStatus::kOk);
    EXPECT_EQ(g_state.range_name_count, 1);
}

TEST_F(RangeNamesTest, PickListOfNineNamesInThreeRows) {
    for (const char* name : {"N1", "N2", "N3", "N4", "!HIDDEN", "N5", "N6", "N7", "N8", "N9"})
        ASSERT_EQ(CreateName(name, {1, 1, 1, 1}), NameStatus::kOk);
    EXPECT_EQ(ListNames(kRangeNameColumn), 9);
    EXPECT_EQ(PickLines(3), (std::vector<std::string>{
                                Padded("N1") + Padded("N2") + Padded("N3") + Padded("N4"),
                                Padded("N5") + Padded("N6") + Padded("N7") + Padded("N8"),
                                Padded("N9")}));
    EXPECT_EQ(g_state.pick_list_rows, kPickListGrowth);  // grown by 50 rows at once
    EXPECT_EQ(ColumnRecordCount(kPickListColumn), kPickListGrowth);
}

TEST_F(RangeNamesTest, PickListGrowsBy50Rows) {
    for (int i = 0; i < 205; ++i) {
        char name[8];
        // Zero padding makes byte order agree with number order; without it "N10" would sort
        // before "N2" and the expected lines would differ.
        std::snprintf(name, sizeof name, "N%03d", i);
        ASSERT_EQ(CreateName(name, {1, 1, 1, 1}), NameStatus::kOk);
    }
    EXPECT_EQ(ListNames(kRangeNameColumn), 205);
    EXPECT_EQ(g_state.pick_list_rows, 100);  // 52 lines
    EXPECT_EQ(TextAt(kPickListColumn, 52), Padded("N204"));
    EXPECT_EQ(TextAt(kPickListColumn, 51), Padded("N200") + Padded("N201") + Padded("N202") + Padded("N203"));
}

TEST_F(RangeNamesTest, GraphNamesAreListedToo) {
    const std::string settings(kGraphSettingsBytes, '\x01');
    // A graph name's cell holds the name followed directly by its settings bytes, which the
    // listing must leave out.
    PutText(kGraphNameColumn, 1, "!PIE" + settings);  // "!" hides range names only
    PutText(kGraphNameColumn, 2, "SALES" + settings);
    // PutText writes only the cells, so the count that belongs to them is set by hand.
    g_state.graph_name_count = 2;
    EXPECT_EQ(ListNames(kGraphNameColumn), 2);
    EXPECT_EQ(TextAt(kPickListColumn, 1), Padded("!PIE") + Padded("SALES"));
    EXPECT_EQ(ListNames(5), 0);  // not a name table
}

}  // namespace
}  // namespace sheet
