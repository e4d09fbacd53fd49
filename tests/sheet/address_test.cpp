/*
 * Checks that cell addresses and ranges are read from text and written back consistently. Two
 * tables drive the parsers, and the writers are then checked against fixed strings and by parsing
 * their output again. The last tests put text on the value stack and let the range parser fall
 * back to a name resolver or report a failure. Worksheet limits come from the shared g_state,
 * which one test narrows before it parses.
 */
#include "sheet/address.h"

#include <gtest/gtest.h>

#include <string>

#include "store_fixture.h"

namespace sheet {
namespace {

using testing::ScreenLine;
using testing::StoreTest;

struct AddressCase {
    const char* text;
    Bounds bounds;
    bool ok;
    int column, row;
};

const AddressCase kAddresses[] = {
    {"A1", Bounds::kWorksheet, true, 1, 1},
    {"$A$1", Bounds::kWorksheet, true, 1, 1},  // absolute marks change nothing
    {"a$1", Bounds::kWorksheet, true, 1, 1},
    {"iv32000", Bounds::kWorksheet, true, 256, 32000},  // lower case, the last cell
    {"AA10", Bounds::kWorksheet, true, 27, 10},
    {"Z9", Bounds::kWorksheet, true, 26, 9},
    {"IW1", Bounds::kWorksheet, false, 0, 0},  // column 257 is beyond the sheet
    {"IW1", Bounds::kAnywhere, true, 257, 1},
    {"IZ1", Bounds::kAnywhere, true, 260, 1},       // the parser's own limit
    {"JA1", Bounds::kAnywhere, false, 0, 0},        // 261 passes it
    {"A32009", Bounds::kWorksheet, false, 0, 0},    // beyond the last row
    {"A32009", Bounds::kAnywhere, true, 1, 32009},  // the largest row that can be written
    {"A32010", Bounds::kAnywhere, false, 0, 0},     // a digit after the row passed 3200
    {"A320010", Bounds::kAnywhere, false, 0, 0},
    {"A", Bounds::kWorksheet, false, 0, 0},   // no digits
    {"1A", Bounds::kWorksheet, false, 0, 0},  // digits first
    {"", Bounds::kWorksheet, false, 0, 0},
    {"A0", Bounds::kAnywhere, false, 0, 0},    // row 0 names no cell
    {"A1B", Bounds::kWorksheet, false, 0, 0},  // text left over
    {"A 1", Bounds::kWorksheet, false, 0, 0},
    {"A$", Bounds::kWorksheet, false, 0, 0},
    {"A1$", Bounds::kWorksheet, false, 0, 0},
};

TEST_F(StoreTest, ParseAddressTable) {
    for (const AddressCase& c : kAddresses) {
        SCOPED_TRACE(c.text);
        // No address yields -5, so a column still at -5 after a failed parse shows that it was not
        // written.
        int16_t column = -5, row = -5;
        EXPECT_EQ(ParseAddress(c.text, column, row, c.bounds), c.ok);
        if (c.ok) {
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(row, c.row);
        } else {
            EXPECT_EQ(column, -5);  // untouched on failure
        }
    }
}

// The worksheet limits are read from g_state at the time of the call, and leaving out the bounds
// argument applies them. With 5 columns and 100 rows E100 is the last cell; F is column 6 and row
// 101 is one too many, while kAnywhere ignores both settings.
TEST_F(StoreTest, ParseAddressRespectsTheWorksheetExtent) {
    g_state.last_column = 5;
    g_state.last_row = 100;
    int16_t column, row;
    EXPECT_TRUE(ParseAddress("E100", column, row));
    EXPECT_FALSE(ParseAddress("F1", column, row));
    EXPECT_FALSE(ParseAddress("A101", column, row));
    EXPECT_TRUE(ParseAddress("F101", column, row, Bounds::kAnywhere));
}

struct RangeCase {
    const char* text;
    bool ok;
    // Fields run first column, first row, last column, last row, so {1, 1, 2, 5} is A1..B5. Each
    // axis is ordered by itself: A5..B1 gives the same range although neither typed corner is A1
    // or B5.
    CellRange range;
};

const RangeCase kRanges[] = {
    {"A1..B5", true, {1, 1, 2, 5}},
    {"A1.B5", true, {1, 1, 2, 5}},
    {"A1...B5", true, {1, 1, 2, 5}},
    {"B5..A1", true, {1, 1, 2, 5}},  // normalised
    {"A5..B1", true, {1, 1, 2, 5}},
    {"$C$3", true, {3, 3, 3, 3}},  // one address is a one-cell range
    {"$A1..$B$2", true, {1, 1, 2, 2}},
    {"A1..", false, {}},
    {"..A1", false, {}},
    {"A1..B", false, {}},
    {"A1..B5..C7", false, {}},
    {"A1,B5", false, {}},
};

TEST_F(StoreTest, ParseRangeTable) {
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.text);
        CellRange r{};
        ASSERT_EQ(ParseRange(c.text, r), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r.first_column, c.range.first_column);
        EXPECT_EQ(r.first_row, c.range.first_row);
        EXPECT_EQ(r.last_column, c.range.last_column);
        EXPECT_EQ(r.last_row, c.range.last_row);
    }
}

TEST_F(StoreTest, ColumnLettersBothWays) {
    const struct {
        int column;
        const char* letters;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {256, "IV"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        EXPECT_EQ(ColumnLetters(c.column), c.letters);
        int16_t column, row;
        // Appending row 1 turns the letters into a full address, so the parser must undo what
        // ColumnLetters did: BA is 2 * 26 + 1 = 53.
        ASSERT_TRUE(ParseAddress(std::string(c.letters) + "1", column, row));
        EXPECT_EQ(column, c.column);
    }
    EXPECT_EQ(ColumnLetters(0), "");
}

TEST_F(StoreTest, WritingAddressesAndRanges) {
    EXPECT_EQ(AddressText(256, 32000), "IV32000");
    EXPECT_EQ(AddressText(0, 1), "");
    EXPECT_EQ(RangeText({1, 1, 2, 5}), "A1..B5");
    EXPECT_EQ(RangeText({3, 3, 3, 3}), "C3..C3");
    EXPECT_EQ(RangeText({1, 0, 2, 5}), "");
    // Every written range parses back to itself.
    for (const CellRange r : {CellRange{27, 9, 53, 100}, CellRange{1, 1, 256, 32000}}) {
        CellRange back{};
        ASSERT_TRUE(ParseRange(RangeText(r), back));
        EXPECT_EQ(RangeText(back), RangeText(r));
    }
}

bool ResolveTestName(std::string_view name, CellRange& out) {
    if (name != "TOTAL") return false;
    out = {2, 3, 4, 5};
    return true;
}

// TOTAL has no digits and cannot be an address, so it is left to the resolver, whose {2, 3, 4, 5}
// is written B3..D5. A2..A1 is unknown to the resolver and must succeed as a range, with its
// corners put in order.
TEST_F(StoreTest, RangeOrNameFallsBackToNames) {
    SetNameResolver(ResolveTestName);
    CellRange r{};
    ASSERT_EQ(PushString("TOTAL"), StackStatus::kOk);
    EXPECT_TRUE(ParseRangeOrName(r, Report::kQuiet));
    EXPECT_EQ(RangeText(r), "B3..D5");
    ASSERT_EQ(PushString("A2..A1"), StackStatus::kOk);
    EXPECT_TRUE(ParseRangeOrName(r, Report::kQuiet));
    EXPECT_EQ(RangeText(r), "A1..A2");
    SetNameResolver(nullptr);
}

TEST_F(StoreTest, AQuietFailureLeavesTheTextAlone) {
    CellRange r{};
    ASSERT_EQ(PushString("NOPE"), StackStatus::kOk);
    EXPECT_FALSE(ParseRangeOrName(r, Report::kQuiet));
    EXPECT_EQ(TopText(), "NOPE");
    EXPECT_EQ(ScreenLine(0), "");
}

TEST_F(StoreTest, AShownFailureAppendsInvalidCoordinateAndShowsIt) {
    CellRange r{};
    // ZZ is column 26 * 26 + 26 = 702, past even the parser's own limit of 260.
    ASSERT_EQ(PushString("ZZ99"), StackStatus::kOk);
    EXPECT_FALSE(ParseRangeOrName(r, Report::kShow));
    EXPECT_EQ(TopText(), "ZZ99 -- Invalid Coordinate");
    EXPECT_EQ(ScreenLine(0), "ZZ99 -- Invalid Coordinate");
    // The message replaces the text in its own level; nothing is pushed beside it.
    EXPECT_EQ(StackDepth(), 1);
}

}  // namespace
}  // namespace sheet
