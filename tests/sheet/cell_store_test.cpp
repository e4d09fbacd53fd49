/*
 * Exercises the store that keeps cells as records in one sequence, ordered by column and then by
 * row and spread over pages. The usual path is to create records with EnsureCells, place the
 * shared g_cursor with Find or a walk, and then read or write through that cursor; a miss in a
 * valid column leaves the place where a record would go. Texts travel over the value stack on
 * their way into a cell. Neighbouring equal labels share one run record, so several tests check
 * both the record and the row's distance within it.
 */
#include "sheet/cell_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"

namespace sheet {
namespace {

using testing::StoreTest;

// Numbers in rows 1..rows of a column, each holding its row.
void FillColumn(int column, int rows) {
    EnsureCells(
        {static_cast<int16_t>(column), 1, static_cast<int16_t>(column), static_cast<int16_t>(rows)},
        CellFlags::kNumber);
    StartRowCursor(column, 1);
    for (int r = 1; r <= rows; ++r) {
        ASSERT_TRUE(NextRow());
        ASSERT_TRUE(SetNumber(r));
    }
}

TEST_F(StoreTest, InitialisedStoreIsEmpty) {
    EXPECT_EQ(SequenceEnd(), (CellPosition{0, 0}));
    EXPECT_EQ(g_state.attributes.highest, -1);
    EXPECT_FALSE(Find(1, 1));
    EXPECT_EQ(g_cursor.insert_page, 0);
    EXPECT_EQ(g_cursor.insert_offset, 0);
    EXPECT_EQ(TextPageCount(), 1);
    EXPECT_EQ(FreeTextSlots(), kRecordsPerPage - 1);
    EXPECT_EQ(vm::g_pages.cursor_page, -1);
}

// Records take 12 bytes and 1365 of them fill a page: the last starts at 1364 * 12 = 16368 =
// 0x3FF0, and number 1366 opens page 1. The end of the sequence is the place after it, offset 12.
TEST_F(StoreTest, RecordsRunAcrossPageBoundaries) {
    FillColumn(1, 1366);
    ASSERT_TRUE(Find(1, 1365));
    EXPECT_EQ(CursorPosition(), (CellPosition{0, 0x3FF0}));
    EXPECT_EQ(vm::g_pages.cursor_page, 0);
    ASSERT_TRUE(Find(1, 1366));
    EXPECT_EQ(CursorPosition(), (CellPosition{1, 0}));
    EXPECT_EQ(vm::g_pages.cursor_page, 1);
    EXPECT_EQ(NextPosition({0, 0x3FF0}), (CellPosition{1, 0}));
    EXPECT_EQ(SequenceEnd(), (CellPosition{1, 12}));
    for (int r : {1, 2, 1364, 1365, 1366}) EXPECT_EQ(NumberAt(1, r), r) << r;
    EXPECT_EQ(ColumnOfPosition({0, 0x3FF0}), 1);
    EXPECT_EQ(ColumnOfPosition({1, 0}), 1);
    EXPECT_EQ(ColumnOfPosition({1, 12}), -1);  // the end of the sequence
    EXPECT_FALSE(Find(1, 1367));
    EXPECT_EQ(g_cursor.insert_page, 1);
    EXPECT_EQ(g_cursor.insert_offset, 12);
}

// Column 3 fills page 0 exactly, so the place after its last record must be given as {1, 0}, where
// column 4 starts, and not as an offset past 0x3FF0 on page 0.
TEST_F(StoreTest, ColumnsMeetAtAPageEdge) {
    FillColumn(3, 1365);
    EnsureCells(Block(4, 10, 4, 12), CellFlags::kNumber);
    EXPECT_EQ(ColumnStart(4), (CellPosition{1, 0}));
    ASSERT_TRUE(Find(3, 1365));
    EXPECT_EQ(CursorPosition(), (CellPosition{0, 0x3FF0}));
    ASSERT_TRUE(Find(4, 10));
    EXPECT_EQ(CursorPosition(), (CellPosition{1, 0}));
    ASSERT_TRUE(Find(4, 12));
    EXPECT_EQ(CursorPosition(), (CellPosition{1, 24}));
    // Misses on either side of the edge insert at the edge.
    EXPECT_FALSE(Find(3, 1366));
    EXPECT_EQ(g_cursor.insert_page, 1);
    EXPECT_EQ(g_cursor.insert_offset, 0);
    EXPECT_FALSE(Find(4, 9));
    EXPECT_EQ(g_cursor.insert_page, 1);
    EXPECT_EQ(g_cursor.insert_offset, 0);
    EXPECT_EQ(ColumnOfPosition({0, 0x3FF0}), 3);
    EXPECT_EQ(ColumnOfPosition({1, 0}), 4);
    EXPECT_EQ(ColumnOfPosition({0, 0}), 3);
}

// Three equal labels in adjacent rows become one record of span 3. A find inside it lands on the
// record at row 5 and reports how far down the row lies, 2 for row 7. A miss gives the record to
// insert before; below row 9 that is the start of column 3.
TEST_F(StoreTest, FindAroundARun) {
    PutNumber(2, 3, 30);
    PutLabel(2, 5, "x");
    PutLabel(2, 6, "x");
    PutLabel(2, 7, "x");
    PutNumber(2, 9, 90);
    ASSERT_EQ(Records(2), (std::vector<std::pair<int, int>>{{3, 1}, {5, 3}, {9, 1}}));
    const struct {
        int row;
        bool hit;
        int record_row;  // hit: the record's first row; miss: row of the record inserted before
        int distance;
    } cases[] = {
        {1, false, 3, 0}, {3, true, 3, 0},  {4, false, 5, 0}, {5, true, 5, 0},   {6, true, 5, 1},
        {7, true, 5, 2},  {8, false, 9, 0}, {9, true, 9, 0},  {10, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_EQ(Find(2, c.row), c.hit);
        if (c.hit) {
            EXPECT_EQ(g_cursor.record->row, c.record_row);
            EXPECT_EQ(g_cursor.run_distance, c.distance);
            EXPECT_EQ(g_cursor.flags, g_cursor.record->flags);
        } else {
            const CellPosition insert{g_cursor.insert_page, g_cursor.insert_offset};
            if (c.record_row)
                EXPECT_EQ(RecordForReading(insert)->row, c.record_row);
            else
                EXPECT_EQ(insert, ColumnStart(3));
            EXPECT_EQ(g_cursor.record, nullptr);
        }
    }
}

TEST_F(StoreTest, FindRefusesWhatNamesNoCell) {
    PutNumber(1, 1, 1);
    // An offset of -1 says there is no place to insert at, unlike a miss in a valid column, which
    // gives a real one.
    for (const auto& [column, row] : {std::pair{-1, 1}, {799, 1}, {1, 0}, {1, -3}}) {
        EXPECT_FALSE(Find(column, row));
        EXPECT_EQ(g_cursor.insert_offset, -1);
    }
    EXPECT_FALSE(Find(0, 1));  // column 0 is valid and empty
    EXPECT_EQ(g_cursor.insert_offset, 0);
}

// The two binary searches against a straight scan, over a column spread across pages and
// starting in the middle of one.
TEST_F(StoreTest, FindAgreesWithAScanAcrossPages) {
    // 700 records put the start of column 5 in the middle of page 0. Its 3000 records then take
    // ordinals 700 to 3699, and column 6 begins at 3700, on page 2.
    FillColumn(1, 700);
    const int rows = 9000;  // every third row: 3000 records over three pages
    for (int r = 3; r <= rows; r += 3) EnsureCells(Cell(5, r), CellFlags::kNumber);
    FillColumn(6, 3);
    ASSERT_EQ(ColumnStart(6).page, 2);
    const int32_t first = Ordinal(ColumnStart(5));
    for (int r = 1; r <= rows + 1; ++r) {
        const bool hit = Find(5, r);
        ASSERT_EQ(hit, r % 3 == 0 && r <= rows) << r;
        // r / 3 counts the records up to and including row r. For row 7 that is 2, the index of
        // row 9's record, before which row 7 would go; for row 6 the count includes the hit
        // itself, so one is taken off.
        const int32_t expected = first + r / 3 - (hit ? 1 : 0);
        const CellPosition at =
            hit ? CursorPosition() : CellPosition{g_cursor.insert_page, g_cursor.insert_offset};
        ASSERT_EQ(Ordinal(at), expected) << r;
    }
}

// The three bytes hold, low byte first, the page in 12 bits and above it the offset divided by 4
// in 12 bits. For {0x9A5, 0x3FF0} the offset gives 0xFFC, the whole 0xFFC9A5, and the bytes A5,
// C9, FF. Offsets must be multiples of 4, which those of 12-byte records are.
TEST_F(StoreTest, DirectPositions) {
    const struct {
        CellPosition position;
        uint8_t bytes[3];
    } cases[] = {
        {{0, 0}, {0x00, 0x00, 0x00}},
        {{1, 12}, {0x01, 0x30, 0x00}},
        {{0x9A5, 0x3FF0}, {0xA5, 0xC9, 0xFF}},
        {{2560, 0x1FF8}, {0x00, 0xEA, 0x7F}},
    };
    for (const auto& c : cases) {
        uint8_t out[3];
        PackDirectPosition(c.position, out);
        EXPECT_EQ(out[0], c.bytes[0]);
        EXPECT_EQ(out[1], c.bytes[1]);
        EXPECT_EQ(out[2], c.bytes[2]);
        EXPECT_EQ(UnpackDirectPosition(out), c.position);
    }
}

TEST_F(StoreTest, ColumnWalkFromARow) {
    for (int r : {2, 4, 8}) PutNumber(7, r, r);
    PutNumber(8, 1, 1);
    std::vector<int> rows;
    // The walk starts at the first record from the given row on, here row 4, and stops at the
    // column's end instead of running into column 8.
    for (bool more = StartColumnWalk(7, 3); more; more = NextInColumn())
        rows.push_back(g_cursor.record->row);
    EXPECT_EQ(rows, (std::vector<int>{4, 8}));
    EXPECT_FALSE(StartColumnWalk(7, 9));
    EXPECT_FALSE(StartColumnWalk(9, 1));
}

// Unlike a column walk, the row cursor stops at empty rows too: NextRow returns false for them yet
// still moves walk_row on, so false does not mean the end. Row 9, below the last record, is
// reported in the same way.
TEST_F(StoreTest, RowCursorReportsEveryRow) {
    PutNumber(3, 2, 2);
    for (int r : {4, 5, 6}) PutLabel(3, r, "run");
    PutNumber(3, 8, 8);
    std::string seen;
    StartRowCursor(3, 1);
    for (int r = 1; r <= 9; ++r) {
        const bool found = NextRow();
        EXPECT_EQ(g_cursor.walk_row, r);
        seen += found ? (g_cursor.record->IsRun() ? char('0' + g_cursor.run_distance) : 'v') : '.';
    }
    EXPECT_EQ(seen, ".v.012.v.");
    StartRowCursor(3, 5);  // starting inside the run
    ASSERT_TRUE(NextRow());
    EXPECT_EQ(g_cursor.run_distance, 1);
}

TEST_F(StoreTest, RangeWalkVisitsExistingRecordsOnce) {
    PutNumber(1, 2, 1);  // left of the range
    PutNumber(2, 1, 1);  // above it
    PutNumber(2, 3, 1);
    for (int r : {2, 3, 4, 5}) PutLabel(3, r, "r");  // a run reaching above the range
    PutNumber(3, 9, 1);                              // below it
    PutNumber(4, 4, 1);
    std::vector<std::pair<int, int>> seen;
    // The block spans columns 2 to 4 and rows 3 to 5. The run counts because its rows 3 to 5 lie
    // inside, and it is seen once, under its own first row 2.
    StartRangeWalk(Block(4, 5, 2, 3));  // corners in any order
    while (NextInRange()) seen.emplace_back(g_cursor.column, g_cursor.record->row);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 3}, {3, 2}, {4, 4}}));
}

TEST_F(StoreTest, CoordinateWalkGoesFromTheFirstCornerToTheSecond) {
    PutNumber(2, 2, 22);
    std::vector<std::string> seen;
    // Direction follows the corners as given: columns go from 3 down to 2 within a row, then rows
    // from 2 to 1. Coordinates without a record are visited too, and CursorFound tells them apart.
    StartCoordinateWalk(Block(3, 2, 2, 1));
    while (NextCoordinate())
        seen.push_back(AddressText(g_cursor.walk_column, g_cursor.walk_row) +
                       (CursorFound() ? "*" : ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"C2", "B2*", "C1", "B1"}));
    StartCoordinateWalk(Cell(2, 2));
    ASSERT_TRUE(NextCoordinate());
    EXPECT_TRUE(CursorFound());
    EXPECT_FALSE(NextCoordinate());
}

// --- Reading and writing values -----------------------------------------------------------

struct PushCase {
    const char* name;
    void (*make)();  // builds the cell at (1, 1)
    ValueType type;
    const char* value;     // printed value
    const char* contents;  // PushContents, when it differs
};

std::string Printed() {
    const StackLevel& l = Top();
    switch (l.type) {
        case ValueType::kInt16:
            // A 16-bit integer is kept in the level's length field, not in the slot.
            return std::to_string(l.length);
        case ValueType::kInt32:
            return std::to_string(l.slot.integer);
        case ValueType::kDouble:
            return std::to_string(l.slot.number);
        case ValueType::kString:
            return std::string(TopText());
        case ValueType::kNa:
            return "NA";
        case ValueType::kErr:
            return "ERR";
        default:
            return "?";
    }
}

void MakeText(const char* text, Prefix prefix) {
    EnsureCells({1, 1, 1, 1}, CellFlags::kText);
    ASSERT_TRUE(Find(1, 1));
    // StoreText takes its text from the top of the stack and writes to the cell under the cursor,
    // so both must be ready first.
    ASSERT_EQ(PushString(text), StackStatus::kOk);
    ASSERT_EQ(StoreText(prefix), StoreStatus::kOk);
}

void MakeState(uint16_t kind, uint16_t state) {
    EnsureCells({1, 1, 1, 1}, kind);
    ASSERT_TRUE(Find(1, 1));
    ASSERT_TRUE(SetFlags(static_cast<uint16_t>(kind | state)));
}

void MakeNumber() {
    EnsureCells({1, 1, 1, 1}, CellFlags::kNumber);
    ASSERT_TRUE(Find(1, 1));
    ASSERT_TRUE(SetNumber(2.5));
}

void MakeInteger() {
    EnsureCells({1, 1, 1, 1}, CellFlags::kNumber);
    ASSERT_TRUE(Find(1, 1));
    ASSERT_TRUE(SetInteger(-70000));
}

void MakeLabel(const char* text) {
    ASSERT_EQ(PushString(text), StackStatus::kOk);
    // Needs no EnsureCells: the label is stored by coordinates and the record is made on the way.
    ASSERT_EQ(StoreCompactLabel(1, 1, 0), StoreStatus::kOk);
}

// clang-format off
const PushCase kPushCases[] = {
    {"absent",         [] {},                                                ValueType::kInt16,  "0",           nullptr},
    {"number",         MakeNumber,                                           ValueType::kDouble, "2.500000",    nullptr},
    {"integer",        MakeInteger,                                          ValueType::kInt32,  "-70000",      nullptr},
    {"left text",      [] { MakeText("'plain label", Prefix::kInterpret); }, ValueType::kString, "plain label", "'plain label"},
    {"right text",     [] { MakeText("\"right", Prefix::kInterpret); },      ValueType::kString, "right",       "'right"},
    {"repeating text", [] { MakeText("\\-=", Prefix::kInterpret); },        ValueType::kString, "-=",          "\\-="},
    {"literal prefix", [] { MakeText("^kept", Prefix::kLiteral); },          ValueType::kString, "^kept",       "'^kept"},
    {"compact label",  [] { MakeLabel("^mid"); },                            ValueType::kString, "mid",         "'mid"},
    {"blank number",   [] { MakeState(CellFlags::kNumber, CellFlags::kBlank); }, ValueType::kInt16, "0",        nullptr},
    {"blank text",     [] { MakeState(CellFlags::kText, CellFlags::kBlank); },   ValueType::kString, "",        nullptr},
    {"ERR",            [] { MakeState(CellFlags::kNumber, CellFlags::kErr); },   ValueType::kErr,   "ERR",      nullptr},
    {"NA",             [] { MakeState(CellFlags::kText, CellFlags::kNa); },      ValueType::kNa,    "NA",       nullptr},
};
// clang-format on

TEST_F(StoreTest, PushValueAndContentsByKind) {
    for (const PushCase& c : kPushCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.make();
        // The result is ignored because the absent case misses, and PushValue then has to give a
        // 16-bit 0.
        Find(1, 1);
        ASSERT_EQ(PushValue(), StackStatus::kOk);
        EXPECT_EQ(Top().type, c.type);
        EXPECT_EQ(Printed(), c.value);
        Find(1, 1);
        ASSERT_EQ(PushContents(), StackStatus::kOk);
        // Contents put a prefix before a text: the backslash for repeating text, an apostrophe for
        // the others shown, even where the text was typed with a quote or caret. A literal ^kept
        // keeps its caret as text and becomes '^kept.
        EXPECT_EQ(Printed(), c.contents ? c.contents : c.value);
        EXPECT_EQ(CheckCellStore(), "");
    }
}

TEST_F(StoreTest, ReadNumberAndText) {
    PutNumber(1, 1, 1.5);
    EnsureCells(Cell(1, 2), CellFlags::kInteger);
    Find(1, 2);
    ASSERT_TRUE(SetInteger(12));
    PutText(1, 3, "a longer text than six");
    EXPECT_EQ(NumberAt(1, 1), 1.5);
    EXPECT_EQ(NumberAt(1, 2), 12.0);
    EXPECT_EQ(NumberAt(1, 3), 0.0);
    ASSERT_TRUE(Find(1, 3));
    EXPECT_EQ(TextLength(), 22);
    char buffer[5];
    EXPECT_EQ(ReadText(buffer, 5), 22);  // the full length, only 5 bytes copied
    EXPECT_EQ(std::string(buffer, 5), "a lon");
    ASSERT_TRUE(Find(1, 1));
    EXPECT_EQ(TextLength(), 0);
}

TEST_F(StoreTest, WritersNeedACell) {
    EXPECT_FALSE(Find(2, 2));
    EXPECT_FALSE(SetNumber(1));
    EXPECT_FALSE(SetInteger(1));
    EXPECT_FALSE(SetFlags(0));
    EXPECT_FALSE(ClearValueState());
    EXPECT_EQ(SetAttributes(kDefaultAttributes), StoreStatus::kNoCell);
    ASSERT_EQ(PushString("x"), StackStatus::kOk);
    EXPECT_EQ(StoreText(), StoreStatus::kNoCell);
    EXPECT_EQ(StackDepth(), 1);  // the text stays for the caller
    EXPECT_FALSE(Find(2, 2));
}

TEST_F(StoreTest, ANumberReplacingATextGivesItsSlotsBack) {
    const int free = FreeTextSlots();
    PutText(1, 1, std::string(100, 't'));
    EXPECT_EQ(FreeTextSlots(), free - SlotsForLength(100));
    ASSERT_TRUE(Find(1, 1));
    ASSERT_TRUE(SetNumber(4));
    // Writing the number changes the cell's kind and must also free the text's chain, or its slots
    // would stay taken with no cell using them.
    EXPECT_EQ(FreeTextSlots(), free);
    EXPECT_EQ(g_cursor.flags & CellFlags::kKindMask, CellFlags::kNumber);
    EXPECT_EQ(NumberAt(1, 1), 4);
}

TEST_F(StoreTest, AValueWrittenIntoARunChangesOnlyItsRow) {
    for (int r = 1; r <= 5; ++r) PutLabel(1, r, "fill");
    ASSERT_TRUE(Find(1, 3));
    ASSERT_TRUE(SetNumber(33));
    // Splitting leaves rows 1 to 2, row 3 alone, and rows 4 to 5; the outer two must both still
    // reach the text.
    EXPECT_EQ(Records(1), (std::vector<std::pair<int, int>>{{1, 2}, {3, 1}, {4, 2}}));
    EXPECT_EQ(NumberAt(1, 3), 33);
    EXPECT_EQ(TextAt(1, 2), "fill");
    EXPECT_EQ(TextAt(1, 5), "fill");
}

TEST_F(StoreTest, StoreTextInternsThePrefixAlignment) {
    MakeText("^centre", Prefix::kInterpret);
    ASSERT_TRUE(Find(1, 1));
    LoadAttributes();
    // The caret is taken off the text and lives on only as the alignment bits of the attributes.
    EXPECT_EQ(g_cursor.attributes.word1 & Alignment::kMask, Alignment::kCentred);
    EXPECT_EQ(TextAt(1, 1), "centre");
    EXPECT_EQ(g_cursor.flags & CellFlags::kKindMask, CellFlags::kText);
}

TEST_F(StoreTest, LoadAttributesConvertsALabelByte) {
    PutLabel(1, 1, "x", LabelBits::kInput | LabelBits::kOpen | Alignment::kRight);
    ASSERT_TRUE(Find(1, 1));
    LoadAttributes();
    EXPECT_EQ(g_cursor.attributes.word1, 0x0100 | 0x2200 | Alignment::kRight);
    // With no cell under the cursor, loading gives the default attributes instead of keeping the
    // previous cell's.
    EXPECT_FALSE(Find(1, 2));
    LoadAttributes();
    EXPECT_EQ(g_cursor.attributes, kDefaultAttributes);
}

TEST_F(StoreTest, SetAttributesKeepsTheHighFlagByte) {
    EnsureCells(Cell(1, 1), CellFlags::kProtected | CellFlags::kFormula | CellFlags::kSkip);
    ASSERT_TRUE(Find(1, 1));
    ASSERT_EQ(SetAttributes({0x2010, 0x1234, 0x0001}), StoreStatus::kOk);
    // The low flag byte may change, as outside labels it holds the index into the attribute table;
    // the protection, formula and skip bits share the high byte and must survive.
    EXPECT_EQ(g_cursor.flags & 0xFF00,
              CellFlags::kProtected | CellFlags::kFormula | CellFlags::kSkip);
    LoadAttributes();
    EXPECT_EQ(g_cursor.attributes, (AttributeTriple{0x2010, 0x1234, 0x0001}));
}

// A label's low flag byte holds its own bits and leaves no room for a table index, so setting
// attributes changes the cell into a text, which can hold one, with the same wording.
TEST_F(StoreTest, SetAttributesTurnsAFixedLabelIntoAText) {
    PutLabel(1, 1, "a label of some length");
    ASSERT_TRUE(Find(1, 1));
    ASSERT_EQ(SetAttributes(kDefaultAttributes), StoreStatus::kOk);
    EXPECT_EQ(g_cursor.flags & CellFlags::kKindMask, CellFlags::kText);
    EXPECT_EQ(TextAt(1, 1), "a label of some length");
}

TEST_F(StoreTest, HookRunsBeforeSheetRecordsChange) {
    static int calls;
    calls = 0;
    SetBeforeRecordsMove([] { ++calls; });
    InitCellStore();  // keeps the hook
    EnsureCells(Cell(300, 1), CellFlags::kText);  // only internal columns move
    // Column 300 lies past the sheet's 256 columns, and the hook concerns only records of the
    // sheet itself.
    EXPECT_EQ(calls, 0);
    EnsureCells(Cell(3, 1), CellFlags::kText);
    EXPECT_EQ(calls, 1);
    const int before = calls;
    EnsureCells(Cell(3, 1), CellFlags::kText);  // nothing missing, nothing moves
    DeleteRows(Block(4, 1, 9, 9));              // nothing to delete
    EXPECT_EQ(calls, before);
    ShiftRows(3, 1, 2);
    // Only an increase is asked for, so a shift may run the hook more than once.
    EXPECT_GT(calls, before);
}

}  // namespace
}  // namespace sheet
