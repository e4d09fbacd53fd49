// Loading stored formula code into the chain, its direct cell positions, unlinking and
// linking again, and the chain's links across code pages.
#include "calc/code_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/disassembler.h"
#include "calc/opcodes.h"
#include "code_builder.h"
#include "sheet/cell_store.h"
#include "sheet/store_fixture.h"
#include "vm/virtual_store.h"

namespace calc {
namespace {

using namespace calc::testing;
using sheet::CellPosition;

constexpr int kCodeBase = 536;

class LoaderTest : public sheet::testing::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ResetChain();
        }

    // A formula start for worksheet cell (column, row) followed by `code`.
    static Bytes Formula(int column, int row, const Bytes& code) {
        return Code({CellOp(257, column, row), W(static_cast<int>(code.size())), code});
    }

    // The executable code stored for the code-column cell, straight from its code page.
    static Bytes StoredBytes(int column, int row) {
        if (!sheet::Find(column + kCodeBase, row)) return {};
        const sheet::CellRecord* rec = sheet::RecordForReading(sheet::CursorPosition());
        const uint8_t* p = vm::PageForReading(rec->chain_page) + rec->chain_offset;
        return Bytes(p, p + rec->length);
    }
    static CellPosition CodePosition(int column, int row) {
        if (!sheet::Find(column + kCodeBase, row)) return {-1, -1};
        const sheet::CellRecord* rec = sheet::RecordForReading(sheet::CursorPosition());
        return {static_cast<int16_t>(rec->chain_page), static_cast<int16_t>(rec->chain_offset)};
    }
    static std::vector<int> Operations(const Bytes& code) {
        std::vector<int> ops;
        for (const auto& line : DisassembleLines(code, CodeForm::kExecutable)) ops.push_back(line.number);
        return ops;
    }
    static CellPosition PositionOf(int column, int row) {
        EXPECT_TRUE(sheet::Find(column, row));
        return sheet::CursorPosition();
    }
    static CellPosition DirectOperand(const Bytes& code, size_t at) {
        return sheet::UnpackDirectPosition(code.data() + at);
    }
    static uint16_t WordAt(CellPosition p) { return ReadWord(vm::PageForReading(p.page) + p.offset); }

    // The rows of the formula starts met walking the chain from its first formula,
    // following EOF links.
    static std::vector<int> ChainRows() {
        std::vector<int> rows;
        int page = g_chain.first_page;
        int offset = g_chain.first_offset;
        for (int guard = 0; guard < 100000 && page >= 0; ++guard) {
            const uint8_t* p = vm::PageForReading(page) + offset;
            const int n = OperationOfWord(ReadWord(p));
            if (n == Number(Op::kEof)) {
                page = ReadWord(p + 2);
                offset = 0;
                continue;
            }
            if (n != Number(Op::kFormula) && n != Number(Op::kFormulaDirect)) {
                EXPECT_EQ(n, Number(Op::kChainEnd)) << "at " << page << ":" << offset;
                break;
            }
            rows.push_back(n == Number(Op::kFormula)
                               ? ReadWord(p + 3)
                               : sheet::RecordForReading(sheet::UnpackDirectPosition(p + 2))->row);
            // The operand counts a single reference already; otherwise the code follows.
            const uint16_t word = ReadWord(p + 5);
            offset += 2 + OperandBytes(n, p + 2, 16384) +
                      ((word & kStartSingleReference) ? 0 : (word & kStartLengthMask));
        }
        return rows;
    }
};

TEST_F(LoaderTest, DirectFormsForCellsThatExistAndAreNotRuns) {
    PutNumber(1, 1, 1);            // A1
    PutLabel(3, 1, "same");        // C1..C3: one run record
    PutLabel(3, 2, "same");
    PutLabel(3, 3, "same");
    PutNumber(4, 1, 4);            // D1
    PutNumber(5, 1, 0);            // E1, the formula's own cell
    const Bytes body = Code({CellAt(1, 1), CellOp(265, 1, 1), CellOp(256, 4, 1), CellOp(284, 1, 1),
                             CellOp(307, 4, 1), CellOp(309, 2, 1), CellOp(310, 3, 2),
                             CellOp(299, 1, 1), CellOp(297, 2, 1), Str("A1"), O(9)});
    const Bytes stored = Formula(5, 1, body);
    ASSERT_EQ(LoadStoredCode(5 + kCodeBase, 1, stored), LoadStatus::kOk);
    EXPECT_TRUE(g_chain.links_valid);

    const Bytes linked = StoredBytes(5, 1);
    ASSERT_EQ(linked.size(), stored.size());
    // 257->261 and 1, 265, 256, 284, 307, 299 to their direct forms; B1 is absent and C2
    // lies in a run, so 309, 310 and 297 keep their coordinates.
    EXPECT_EQ(Operations(linked),
              (std::vector<int>{261, 263, 264, 267, 488, 311, 309, 310, 503, 297, 6, 9}));
    EXPECT_EQ(DirectOperand(linked, 2), PositionOf(5, 1));
    EXPECT_EQ(DirectOperand(linked, 9), PositionOf(1, 1));     // the 263
    EXPECT_EQ(DirectOperand(linked, 19), PositionOf(4, 1));    // the 267

    Bytes back;
    ASSERT_TRUE(ReadStoredCode(5 + kCodeBase, 1, back));
    EXPECT_EQ(back, stored);
    UnlinkChain();
    EXPECT_FALSE(g_chain.links_valid);
    EXPECT_EQ(Operations(StoredBytes(5, 1)),
              (std::vector<int>{257, 1, 265, 256, 284, 307, 309, 310, 299, 297, 6, 9}));
    ASSERT_TRUE(ReadStoredCode(5 + kCodeBase, 1, back));
    EXPECT_EQ(back, stored);  // unlinking gives back the stored bytes exactly
}

TEST_F(LoaderTest, SingleReferenceFormula) {
    PutNumber(1, 1, 1);
    PutNumber(6, 1, 0);
    const Bytes expression = Code({CellAt(1, 1), O(508)});
    const Bytes stored = MakeFormulaCode(6, 1, expression);
    EXPECT_EQ(stored, Code({CellOp(257, 6, 1), W(0x8003), Bytes{0, 1, 0}}));
    ASSERT_EQ(LoadStoredCode(6 + kCodeBase, 1, stored), LoadStatus::kOk);
    const Bytes linked = StoredBytes(6, 1);
    EXPECT_EQ(Operations(linked), std::vector<int>{261});
    EXPECT_EQ(ReadWord(linked.data() + 5), 0xC003);  // bit 14: the reference is direct
    EXPECT_EQ(DirectOperand(linked, 7), PositionOf(1, 1));
    UnlinkChain();
    EXPECT_EQ(StoredBytes(6, 1), Code({O(ExecutableWord(257)), Bytes{5, 1, 0}, W(0x8003), Bytes{0, 1, 0}}));
    Bytes back;
    ASSERT_TRUE(ReadStoredCode(6 + kCodeBase, 1, back));
    EXPECT_EQ(back, stored);
}

// Code after an END is never run, but it was loaded, and saving must write it back as it
// came (the fuzzer's input, byte for byte: INT 1, END, INT 2).
TEST_F(LoaderTest, CodeAfterEndReadsBackAsStored) {
    PutNumber(5, 1, 0);
    const Bytes stored = {0x01, 0x01, 0x04, 0x01, 0x00, 0x0a, 0x00, 0x05, 0x00,
                          0x01, 0x00, 0xfc, 0x01, 0x05, 0x00, 0x02, 0x00};
    ASSERT_EQ(LoadStoredCode(5 + kCodeBase, 1, stored), LoadStatus::kOk);
    Bytes back;
    ASSERT_TRUE(ReadStoredCode(5 + kCodeBase, 1, back));
    EXPECT_EQ(back, stored);
}

TEST_F(LoaderTest, RecordsMovingUnlinksAndLinkingFindsTheNewPlaces) {
    PutNumber(1, 1, 1);
    PutNumber(4, 1, 4);
    PutNumber(5, 1, 0);
    const Bytes stored = Formula(5, 1, Code({CellAt(1, 1), CellOp(309, 2, 1), CellAt(4, 1), O(9), O(8)}));
    ASSERT_EQ(LoadStoredCode(5 + kCodeBase, 1, stored), LoadStatus::kOk);
    ASSERT_TRUE(g_chain.links_valid);

    // A new cell in column B moves the records of D1 and E1: the chain unlinks first.
    PutNumber(2, 1, 2);
    EXPECT_FALSE(g_chain.links_valid);
    EXPECT_EQ(Operations(StoredBytes(5, 1)), (std::vector<int>{257, 1, 309, 1, 9, 8}));

    LinkChain();
    EXPECT_TRUE(g_chain.links_valid);
    const Bytes linked = StoredBytes(5, 1);
    EXPECT_EQ(Operations(linked), (std::vector<int>{261, 263, 313, 263, 9, 8}));
    EXPECT_EQ(DirectOperand(linked, 2), PositionOf(5, 1));
    EXPECT_EQ(DirectOperand(linked, 9), PositionOf(1, 1));
    EXPECT_EQ(DirectOperand(linked, 14), PositionOf(2, 1));
    EXPECT_EQ(DirectOperand(linked, 19), PositionOf(4, 1));
    LinkChain();  // already linked: nothing changes
    EXPECT_EQ(StoredBytes(5, 1), linked);
}

TEST_F(LoaderTest, ChainCrossesCodePages) {
    // Each formula is 7 + 4 + 1190 = 1201 bytes: 13 fit in a page with the 4-byte link,
    // the 14th goes to offset 0 of a fresh page.
    const std::string text(1190, 'x');
    std::vector<Bytes> stored;
    for (int row = 1; row <= 20; ++row) {
        stored.push_back(Formula(5, row, Str(text)));
        ASSERT_EQ(stored.back().size(), 1201u);
        ASSERT_EQ(LoadStoredCode(5 + kCodeBase, row, stored.back()), LoadStatus::kOk) << row;
    }
    const CellPosition first = CodePosition(5, 1);
    const CellPosition fourteenth = CodePosition(5, 14);
    EXPECT_EQ(first, (CellPosition{g_chain.first_page, g_chain.first_offset}));
    for (int row = 1; row <= 13; ++row)
        EXPECT_EQ(CodePosition(5, row), (CellPosition{first.page, static_cast<int16_t>(first.offset + (row - 1) * 1201)}));
    EXPECT_NE(fourteenth.page, first.page);
    EXPECT_EQ(fourteenth.offset, 0);
    // The link behind the 13th names the page of the 14th; the last one ends the chain.
    const CellPosition link{first.page, static_cast<int16_t>(first.offset + 13 * 1201)};
    EXPECT_EQ(WordAt(link), ExecutableWord(Op::kEof));
    EXPECT_EQ(WordAt({link.page, static_cast<int16_t>(link.offset + 2)}), fourteenth.page);
    EXPECT_EQ(WordAt({fourteenth.page, static_cast<int16_t>(7 * 1201)}), ExecutableWord(Op::kChainEnd));

    std::vector<int> rows;
    for (int row = 1; row <= 20; ++row) rows.push_back(row);
    EXPECT_EQ(ChainRows(), rows);
    UnlinkChain();
    EXPECT_EQ(ChainRows(), rows);
    for (int row = 1; row <= 20; ++row) {
        Bytes back;
        ASSERT_TRUE(ReadStoredCode(5 + kCodeBase, row, back));
        EXPECT_EQ(back, stored[row - 1]) << row;
    }
}

TEST_F(LoaderTest, OtherCodeSpaceNeverOverwritesTheChain) {
    ASSERT_EQ(LoadStoredCode(5 + kCodeBase, 1, Formula(5, 1, Int(1))), LoadStatus::kOk);
    // Code space taken between two formulas, and after the last: the links stay whole.
    const CellPosition between = sheet::AllocateCodeSpace(6);
    std::memset(vm::PageForWriting(between.page) + between.offset, 0xEE, 6);
    ASSERT_EQ(LoadStoredCode(5 + kCodeBase, 2, Formula(5, 2, Int(2))), LoadStatus::kOk);
    EXPECT_EQ(CodePosition(5, 2).offset, 0);  // a fresh page the link can name
    const CellPosition after = sheet::AllocateCodeSpace(6);
    std::memset(vm::PageForWriting(after.page) + after.offset, 0xEE, 6);
    EXPECT_EQ(ChainRows(), (std::vector<int>{1, 2}));
}

TEST_F(LoaderTest, MalformedCodeIsRefused) {
    EXPECT_EQ(LoadStoredCode(5 + kCodeBase, 1, Code({Int(1), O(300)})), LoadStatus::kBadCode);
    Bytes truncated = Str("abc");
    truncated.pop_back();
    EXPECT_EQ(LoadStoredCode(5 + kCodeBase, 1, truncated), LoadStatus::kBadCode);
    EXPECT_EQ(LoadStoredCode(5, 1, Int(1)), LoadStatus::kBadCell);  // not a code column
    EXPECT_FALSE(ChainHasFormulas());
}

// A formula of the application file is refused unless it is one formula start whose length
// word gives exactly the code after it, holding none of the operations that only the loader
// and the linker place: direct positions (meaningful only once linked), formula starts,
// EOF and CHAINEND.
TEST_F(LoaderTest, StoredFormulasMustBeWhatTheChainReliesOn) {
    PutNumber(1, 1, 1);
    PutNumber(5, 1, 0);
    const Bytes far_page{0xFF, 0x0F, 0x00};  // page 4095, beyond every page number
    const struct {
        const char* what;
        Bytes stored;
    } refused[] = {
        {"no formula start", Int(1)},
        {"a direct formula start", Code({O(261), far_page, W(4), Int(1)})},
        {"a length word short of the code", Code({CellOp(257, 5, 1), W(4), Int(1), Int(2)})},
        {"a length word past the code", Code({CellOp(257, 5, 1), W(8), Int(1)})},
        {"a single reference of 4 bytes", Code({CellOp(257, 5, 1), W(0x8004), Bytes{0, 1, 0, 0}})},
        {"a single reference marked direct", Code({CellOp(257, 5, 1), W(0xC003), far_page})},
        {"a direct cell", Formula(5, 1, Code({O(263), far_page}))},
        {"a direct operator cell", Formula(5, 1, Code({Int(1), O(488), far_page}))},
        {"a second formula start", Formula(5, 1, Code({Int(1), CellOp(257, 5, 1), W(0)}))},
        {"an EOF", Formula(5, 1, Code({Int(1), O(Op::kEof), W(3)}))},
        {"a CHAINEND", Formula(5, 1, Code({Int(1), O(Op::kChainEnd)}))},
    };
    for (const auto& c : refused)
        EXPECT_EQ(LoadStoredCode(5 + kCodeBase, 1, c.stored), LoadStatus::kBadCode) << c.what;
    EXPECT_FALSE(ChainHasFormulas());
    // The forms the chain does hold.
    EXPECT_EQ(LoadStoredCode(5 + kCodeBase, 1, Formula(5, 1, Code({Int(1), O(Op::kEnd)}))),
              LoadStatus::kOk);
    EXPECT_EQ(LoadStoredCode(5 + kCodeBase, 1, Code({CellOp(258, 5, 1), W(0)})), LoadStatus::kOk);
    EXPECT_EQ(LoadStoredCode(5 + kCodeBase, 1, Code({CellOp(257, 5, 1), W(0x8003), Bytes{0, 1, 0}})),
              LoadStatus::kOk);
}

TEST_F(LoaderTest, MakeFormulaCode) {
    const Bytes expression = Code({Int(1), CellAt(1, 1), O(9), O(508)});
    EXPECT_EQ(MakeFormulaCode(3, 7, expression),
              Code({CellOp(257, 3, 7), W(11), Int(1), CellAt(1, 1), O(9)}));
    EXPECT_EQ(MakeFormulaCode(3, 7, expression, true),
              Code({CellOp(258, 3, 7), W(11), Int(1), CellAt(1, 1), O(9)}));
}

}  // namespace
}  // namespace calc
