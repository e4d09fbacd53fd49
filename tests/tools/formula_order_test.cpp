// Calculation order and circular references.
#include <gtest/gtest.h>

#include <vector>

#include "calc/opcodes.h"
#include "sheetbuild/formula_order.h"

namespace sheetbuild {
namespace {

int16_t S(int v) { return static_cast<int16_t>(v); }

sheet::CellRange Cell(int c, int r) { return {S(c), S(r), S(c), S(r)}; }

TEST(FormulaOrder, ReadersComeAfterWhatTheyRead) {
    // 0: C1 reads B1; 1: B1 reads A1..A3 (holding 2's cell A2); 2: A2; 3: D9 reads nothing.
    const std::vector<FormulaCell> f = {
        {3, 1, {Cell(2, 1)}},
        {2, 1, {{1, 1, 1, 3}}},
        {1, 2, {}},
        {4, 9, {}},
    };
    const FormulaOrder o = OrderFormulas(f);
    EXPECT_EQ(o.order, (std::vector<int>{2, 1, 0, 3}));
    EXPECT_TRUE(o.cycles.empty());
}

TEST(FormulaOrder, IndependentFormulasKeepSourceOrder) {
    const std::vector<FormulaCell> f = {{5, 5, {}}, {1, 1, {}}, {3, 3, {Cell(9, 9)}}};
    EXPECT_EQ(OrderFormulas(f).order, (std::vector<int>{0, 1, 2}));
}

TEST(FormulaOrder, CyclesAreListed) {
    // 0 A1 reads B1, 1 B1 reads C1, 2 C1 reads A1: one cycle. 3 D1 reads itself. 4 E1 reads
    // A1 and comes after the cycle. 5 F1 reads E1.
    const std::vector<FormulaCell> f = {
        {1, 1, {Cell(2, 1)}},
        {2, 1, {Cell(3, 1)}},
        {3, 1, {Cell(1, 1)}},
        {4, 1, {Cell(4, 1)}},
        {5, 1, {Cell(1, 1)}},
        {6, 1, {Cell(5, 1)}},
    };
    const FormulaOrder o = OrderFormulas(f);
    ASSERT_EQ(o.cycles.size(), 2u);
    EXPECT_EQ(o.cycles[0], (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(o.cycles[1], (std::vector<int>{3}));
    EXPECT_EQ(o.order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(FormulaOrder, LongChainsNeedNoDeepRecursion) {
    constexpr int kCells = 30000;
    std::vector<FormulaCell> f;
    for (int r = kCells; r >= 1; --r) f.push_back({1, S(r), r > 1 ? std::vector{Cell(1, r - 1)} : std::vector<sheet::CellRange>{}});
    const FormulaOrder o = OrderFormulas(f);
    ASSERT_EQ(o.order.size(), static_cast<size_t>(kCells));
    EXPECT_EQ(o.order.front(), kCells - 1);  // A1 first
    EXPECT_EQ(o.order.back(), 0);
    EXPECT_TRUE(o.cycles.empty());
}

TEST(FormulaOrder, CodeReferences) {
    using calc::Op;
    std::vector<uint8_t> code;
    auto word = [&](int w) { code.push_back(static_cast<uint8_t>(w)); code.push_back(static_cast<uint8_t>(w >> 8)); };
    word(calc::Number(Op::kCell)); code.push_back(1); word(7);              // B7
    word(calc::Number(Op::kRange)); code.push_back(0); code.push_back(2); word(1); word(0);  // A1..C(last row)
    word(calc::Number(Op::kAddCell)); code.push_back(3); word(2);           // + D2
    word(calc::Number(Op::kStore)); code.push_back(4); word(4);             // a write, not a read
    word(calc::Number(Op::kEnd));
    const std::vector<sheet::CellRange> refs = CodeReferences(code, 500);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(sheet::RangeText(refs[0]), "B7..B7");
    EXPECT_EQ(sheet::RangeText(refs[1]), "A1..C500");
    EXPECT_EQ(sheet::RangeText(refs[2]), "D2..D2");
}

}  // namespace
}  // namespace sheetbuild
