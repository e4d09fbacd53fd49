// Recalculation on chains built through the loading path: only what depends on a change is
// evaluated, 32 changes evaluate everything, ranges, the skip mark, the operations that
// are always evaluated, the stop cell and iteration, recalculating a range, and the failure
// of one formula leaving the rest of the pass alone.
#include <gtest/gtest.h>

#include <string>

#include "evaluator_fixture.h"

namespace calc {
namespace {

using namespace calc::testing;
using sheet::CellFlags;

class RecalcTest : public EvalTest {
  protected:
    // Evaluations made by one recalculation.
    static uint32_t Recalc() {
        const uint32_t before = g_recalc.evaluated;
        Recalculate();
        return g_recalc.evaluated - before;
    }
    static void Change(int column, int row, int32_t v) {
        Integer(column, row, v);
        NoteChange(column, row);
    }
};

// A1, A2 inputs; B1 = A1*2, B2 = A2*2, B3 = B1+1, B4 = 5.
class DependantsTest : public RecalcTest {
  protected:
    void SetUp() override {
        RecalcTest::SetUp();
        Integer(1, 1, 1);
        Integer(1, 2, 2);
        Formula(2, 1, "A1*2");
        Formula(2, 2, "A2*2");
        Formula(2, 3, "B1+1");
        Formula(2, 4, "5");
        MarkAllChanged();
        ASSERT_EQ(Recalc(), 4u);
    }
};

TEST_F(DependantsTest, OnlyDependantsAreEvaluated) {
    EXPECT_EQ(Value(2, 3), "int32 3");
    Change(1, 1, 10);
    EXPECT_EQ(Recalc(), 2u);  // B1, and B3 through B1
    EXPECT_EQ(Value(2, 1), "int32 20");
    EXPECT_EQ(Value(2, 3), "int32 21");
    Change(1, 2, 7);
    EXPECT_EQ(Recalc(), 1u);
    EXPECT_EQ(Value(2, 2), "int32 14");
    EXPECT_EQ(Recalc(), 0u);  // nothing changed
}

TEST_F(DependantsTest, ThirtyTwoChangesEvaluateEverything) {
    for (int r = 1; r <= 31; ++r) NoteChange(5, r);  // cells nothing depends on
    EXPECT_EQ(g_recalc.changed.count, 31);
    EXPECT_EQ(Recalc(), 0u);
    for (int r = 1; r <= 32; ++r) NoteChange(5, r);
    EXPECT_EQ(g_recalc.changed.count, kEverythingChanged);
    EXPECT_EQ(Recalc(), 4u);
    MarkAllChanged();
    EXPECT_EQ(Recalc(), 4u);
}

TEST_F(DependantsTest, ChangesOutsideTheWorksheetColumnsAreNotNoted) {
    NoteChange(0, 1);
    NoteChange(257, 1);
    EXPECT_EQ(g_recalc.changed.count, 0);
}

TEST_F(DependantsTest, SkipMarkKeepsTheStoredValue) {
    SetSkip(2, 1);
    ASSERT_TRUE(sheet::Find(2, 1));
    ASSERT_TRUE(sheet::SetInteger(99));
    Change(1, 1, 10);
    EXPECT_EQ(Recalc(), 0u);
    EXPECT_EQ(Value(2, 1), "int32 99");
    EXPECT_NE(Flags(2, 1) & CellFlags::kSkip, 0);
    MarkAllChanged();
    EXPECT_EQ(Recalc(), 3u);
    EXPECT_EQ(Value(2, 1), "int32 99");
    EXPECT_EQ(Value(2, 3), "int32 100");
}

TEST_F(DependantsTest, ChangesSurviveRecordsMoving) {
    // New records in column A move every later record: the chain is unlinked, and linked
    // again by the next recalculation.
    Integer(1, 5, 3);
    EXPECT_FALSE(g_chain.links_valid);
    Change(1, 1, 4);
    EXPECT_EQ(Recalc(), 2u);
    EXPECT_TRUE(g_chain.links_valid);
    EXPECT_EQ(Value(2, 3), "int32 9");
}

TEST_F(RecalcTest, RangesContainingAChange) {
    for (int r = 1; r <= 7; ++r) Integer(1, r, r);
    Formula(4, 1, "@SUM(A1..A3)");
    Formula(4, 2, "@SUM(A4..A6)");
    Formula(4, 3, "@COUNT(B1..C9)");
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 3u);
    struct RangeCase {
        int column, row;
        uint32_t evaluated;
    };
    const RangeCase cases[] = {
        {1, 2, 1},  // inside A1..A3
        {1, 3, 1},  // its last cell
        {1, 4, 1},  // the first of A4..A6
        {1, 7, 0},  // below both
        {2, 9, 1},  // inside B1..C9
        {4, 9, 0},  // beside B1..C9
    };
    for (const RangeCase& c : cases) {
        NoteChange(c.column, c.row);
        EXPECT_EQ(Recalc(), c.evaluated) << sheet::AddressText(c.column, c.row);
    }
}

TEST_F(RecalcTest, ChangedCellsThatDoNotExist) {
    Formula(2, 1, "A9+1");  // A9 is absent: the reference keeps its coordinates
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 1u);
    NoteChange(1, 9);
    EXPECT_EQ(Recalc(), 1u);
    NoteChange(1, 8);
    EXPECT_EQ(Recalc(), 0u);
}

TEST_F(RecalcTest, SingleReferenceFormulas) {
    Integer(7, 34, 5);
    Formula(13, 34, "G34");  // M34: only the reference is stored
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 1u);
    EXPECT_EQ(Value(13, 34), "int32 5");
    Change(7, 34, 6);
    EXPECT_EQ(Recalc(), 1u);
    EXPECT_EQ(Value(13, 34), "int32 6");
    NoteChange(7, 33);
    EXPECT_EQ(Recalc(), 0u);
}

TEST_F(RecalcTest, ChangesPropagateAndPassThirtyOne) {
    // Row k of column B adds 1 to the row above; B1 reads A1. C1 depends on nothing.
    Integer(1, 1, 0);
    for (int r = 1; r <= 40; ++r)
        Formula(2, r, r == 1 ? "A1+1" : "B" + std::to_string(r - 1) + "+1");
    Formula(3, 1, "7");
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 41u);
    EXPECT_EQ(Value(2, 40), "int32 40");
    // The 32nd evaluated cell makes the rest of the pass evaluate everything, C1 included.
    Change(1, 1, 100);
    EXPECT_EQ(Recalc(), 41u);
    EXPECT_EQ(Value(2, 40), "int32 140");
}

TEST_F(RecalcTest, FewerThan32ChangesScanTheRest) {
    Integer(1, 1, 0);
    for (int r = 1; r <= 20; ++r)
        Formula(2, r, r == 1 ? "A1+1" : "B" + std::to_string(r - 1) + "+1");
    Formula(3, 1, "7");
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 21u);
    Change(1, 1, 100);
    EXPECT_EQ(Recalc(), 20u);
}

TEST_F(RecalcTest, RandAndNowAreEvaluatedInEveryPass) {
    Integer(1, 1, 1);
    Formula(5, 1, "@RAND");
    Formula(5, 2, "@NOW");
    Formula(5, 3, "@IF(0,@RAND,1)");  // in a branch not taken: still every pass
    Formula(5, 4, "A1*2");
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 4u);
    const std::string first = Value(5, 1);
    EXPECT_EQ(Recalc(), 3u);
    EXPECT_NE(Value(5, 1), first);
    EXPECT_EQ(Value(5, 2).substr(0, 7), "double ");
}

// The cell @@ reads is named by a text only the run knows: the scan cannot tell whether it
// changed, so such a formula is evaluated in every pass, as a value and as a range.
TEST_F(RecalcTest, IndirectReferencesAreEvaluatedInEveryPass) {
    Integer(1, 1, 1);
    Integer(1, 2, 2);
    Formula(5, 1, "@@(\"A1\")");
    Formula(5, 2, "@SUM(@@(\"A1..A2\"))");
    Formula(5, 3, "A2*2");
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 3u);
    Change(1, 1, 7);
    EXPECT_EQ(Recalc(), 2u);
    EXPECT_EQ(Value(5, 1), "int32 7");
    EXPECT_EQ(Value(5, 2), "int32 9");
    EXPECT_EQ(Recalc(), 2u);  // nothing changed
}

// Chain: B1 = A1*2 before the stop cell F1 = F1+1, then F2 = F2+10.
class StopCellTest : public RecalcTest {
  protected:
    void SetUp() override {
        RecalcTest::SetUp();
        Integer(1, 1, 1);
        Formula(2, 1, "A1*2");
        Formula(6, 1, "F1+1");
        Formula(6, 2, "F2+10");
        sheet::g_state.stop_cell_column = 6;
        sheet::g_state.stop_cell_row = 1;
        MarkAllChanged();
        ASSERT_EQ(Recalc(), 3u);
    }
};

TEST_F(StopCellTest, FormulasFromTheStopCellOnAreEvaluatedEveryPass) {
    EXPECT_EQ(Recalc(), 2u);
    EXPECT_EQ(Value(6, 1), "double 2");  // the cells started as the number 0
    EXPECT_EQ(Value(6, 2), "double 20");
}

TEST_F(StopCellTest, IterationRunsAsManyPassesAsTheCount) {
    sheet::g_state.first_iteration_flag = 1;
    sheet::g_state.second_iteration_flag = 1;
    sheet::g_state.iteration_count = 5;
    const uint32_t passes = g_recalc.passes;
    Change(1, 1, 4);
    EXPECT_EQ(Recalc(), 11u);  // B1 in the first pass; F1 and F2 in all five
    EXPECT_EQ(g_recalc.passes - passes, 5u);
    EXPECT_EQ(Value(2, 1), "int32 8");
    EXPECT_EQ(Value(6, 1), "double 6");
    EXPECT_EQ(Value(6, 2), "double 60");
}

TEST_F(StopCellTest, IterationNeedsBothFlags) {
    sheet::g_state.first_iteration_flag = 1;
    sheet::g_state.iteration_count = 5;
    EXPECT_EQ(Recalc(), 2u);
    sheet::g_state.first_iteration_flag = 0;
    sheet::g_state.second_iteration_flag = 1;
    EXPECT_EQ(Recalc(), 2u);
}

TEST_F(RecalcTest, RecalculatingARangeInRowAndColumnOrder) {
    // G2 = A1, H1 = G2*10: row order computes H1 before G2, column order after.
    Integer(1, 1, 1);
    Formula(7, 1, "1");
    Formula(8, 1, "G2*10");
    Formula(7, 2, "A1");
    Formula(8, 2, "0");
    Formula(2, 1, "A1*2");  // outside the range
    Formula(9, 1, "H1+1");  // outside, depends on the range
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 6u);
    ASSERT_EQ(Value(8, 1), "double 0");  // in chain order H1 came before G2
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 6u);
    ASSERT_EQ(Value(8, 1), "int32 10");

    Integer(1, 1, 5);
    const uint32_t before = g_recalc.evaluated;
    RecalculateRange({7, 1, 8, 2}, RangeOrder::kRows);
    EXPECT_EQ(g_recalc.evaluated - before, 4u);
    EXPECT_EQ(Value(7, 2), "int32 5");
    EXPECT_EQ(Value(8, 1), "int32 10");  // G2 was still 1
    EXPECT_EQ(Value(2, 1), "int32 2");   // not in the range
    // The range's cells were noted: their dependants follow at the next recalculation,
    // H1 (through G2) and I1.
    EXPECT_EQ(Recalc(), 2u);
    EXPECT_EQ(Value(8, 1), "int32 50");
    EXPECT_EQ(Value(9, 1), "int32 51");

    Integer(1, 1, 6);
    RecalculateRange({8, 2, 7, 1}, RangeOrder::kColumns);
    EXPECT_EQ(Value(7, 2), "int32 6");
    EXPECT_EQ(Value(8, 1), "int32 60");  // G2 first
}

TEST_F(RecalcTest, AFormulaComputingOneOverZeroLeavesErr) {
    Formula(1, 1, "1/0");
    Formula(1, 2, "1E200*1E200+1");  // abandoned
    Formula(1, 3, "A1+1");
    Formula(1, 4, "40+2");
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 4u);
    EXPECT_EQ(Value(1, 1), "ERR");
    EXPECT_EQ(Value(1, 2), "ERR");
    EXPECT_EQ(Value(1, 3), "ERR");
    EXPECT_EQ(Value(1, 4), "int32 42");
}

TEST_F(RecalcTest, AFormulaLeavingTwoValuesStoresErr) {
    Formula(1, 1, "0");
    Formula(1, 2, "0");
    Formula(1, 3, "0");
    ResetChain();
    const Bytes two = Code({Int(1), Int(2)});
    const Bytes none = O(Op::kSpill);
    LoadCode(1, 1, Code({CellOp(Op::kFormula, 1, 1), W(static_cast<int>(two.size())), two}));
    LoadCode(1, 2, Code({CellOp(Op::kFormula, 1, 2), W(static_cast<int>(none.size())), none}));
    Formula(1, 3, "3");
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 3u);
    EXPECT_EQ(Value(1, 1), "ERR");
    EXPECT_EQ(Value(1, 2), "ERR");  // no value at all
    EXPECT_EQ(Value(1, 3), "int32 3");
}

TEST_F(RecalcTest, ResultsOfEveryTypeAreStored) {
    PutText(1, 1, "a text longer than six");
    Formula(2, 1, "1.5");
    Formula(2, 2, "\"text\"");
    Formula(2, 3, "@NA");
    Formula(2, 4, "A1&\"!\"");
    Formula(2, 5, "40000");
    Formula(2, 6, "\"a label of some length\"");
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 6u);
    EXPECT_EQ(Value(2, 1), "double 1.5");
    EXPECT_EQ(Value(2, 2), "string \"text\"");
    EXPECT_EQ(Value(2, 3), "NA");
    EXPECT_EQ(Value(2, 4), "string \"a text longer than six!\"");
    EXPECT_EQ(Value(2, 5), "int32 40000");
    // The formula bit stays whatever the result.
    for (int r = 1; r <= 6; ++r) EXPECT_NE(Flags(2, r) & CellFlags::kFormula, 0) << r;
    // A chained text replaced by a number gives its slots back.
    const int free_before = sheet::FreeTextSlots();
    ResetChain();
    Formula(2, 6, "7");
    MarkAllChanged();
    Recalc();
    EXPECT_EQ(Value(2, 6), "int32 7");
    EXPECT_GT(sheet::FreeTextSlots(), free_before);
}

TEST_F(RecalcTest, BranchesThatEndTheFormula) {
    // The jump ending a branch lands on the end of the formula's code.
    Integer(1, 1, 1);
    Formula(2, 1, "@IF(A1,10,20)");
    Formula(2, 2, "@IF(A1-1,10,20)");
    Formula(2, 3, "@CHOOSE(A1-1,\"a\",\"b\")");
    Formula(2, 4, "@CHOOSE(A1,\"a\",\"b\")");
    Formula(2, 5, "@IF(@NA,1,2)");
    Formula(2, 6, "B1+B2");
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 6u);
    EXPECT_EQ(Value(2, 1), "int32 10");
    EXPECT_EQ(Value(2, 2), "int32 20");
    EXPECT_EQ(Value(2, 3), "string \"a\"");
    EXPECT_EQ(Value(2, 4), "string \"b\"");
    EXPECT_EQ(Value(2, 5), "NA");
    EXPECT_EQ(Value(2, 6), "int32 30");
}

TEST_F(RecalcTest, StoredCodeEndingWithEnd) {
    // END inside a formula's code ends that formula, not the pass.
    Formula(1, 1, "0");
    Formula(1, 2, "0");
    ResetChain();
    const Bytes code = Code({Int(4), O(Op::kEnd)});
    LoadCode(1, 1, Code({CellOp(Op::kFormula, 1, 1), W(static_cast<int>(code.size())), code}));
    Formula(1, 2, "5");
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 2u);
    EXPECT_EQ(Value(1, 1), "int32 4");
    EXPECT_EQ(Value(1, 2), "int32 5");
}

TEST_F(RecalcTest, StoringIntoANewCellWhileTheChainRuns) {
    // B1 stores 7 into the absent A5: creating it moves B1's record and the records after
    // it while B1's formula runs; its result still reaches B1, and B2 still computes.
    Integer(1, 1, 1);
    Formula(2, 1, "0");
    Formula(2, 2, "0");
    ResetChain();
    const Bytes code = Code({Int(7), CellOp(Op::kStore, 1, 5), CellAt(1, 1)});
    LoadCode(2, 1, Code({CellOp(Op::kFormula, 2, 1), W(static_cast<int>(code.size())), code}));
    Formula(2, 2, "A1+B1");
    ASSERT_TRUE(g_chain.links_valid);
    MarkAllChanged();
    ASSERT_EQ(Recalc(), 2u);
    EXPECT_EQ(Value(1, 5), "int32 7");
    EXPECT_EQ(Value(2, 1), "int32 1");
    EXPECT_EQ(Value(2, 2), "int32 2");
    EXPECT_EQ(sheet::CheckCellStore(), "");
    // The next recalculation links the chain again and stores into the existing cell.
    Change(1, 1, 3);
    EXPECT_EQ(Recalc(), 2u);
    EXPECT_TRUE(g_chain.links_valid);
    EXPECT_EQ(Value(2, 2), "int32 6");
}

TEST_F(RecalcTest, AbsentFormulaCellsAreSteppedOver) {
    Formula(1, 1, "1");
    LoadCode(26, 9, MakeFormulaCode(26, 9, Int(5)));  // Z9 has no cell
    Formula(1, 2, "2");
    MarkAllChanged();
    EXPECT_EQ(Recalc(), 2u);
    EXPECT_EQ(Value(1, 2), "int32 2");
}

TEST_F(RecalcTest, AChainAcrossCodePages) {
    Integer(1, 1, 0);
    constexpr int kRows = 1500;  // about 20 bytes a formula: two code pages and more
    for (int r = 1; r <= kRows; ++r)
        Formula(2, r, r == 1 ? "A1+1" : "B" + std::to_string(r - 1) + "+1");
    MarkAllChanged();
    EXPECT_EQ(Recalc(), static_cast<uint32_t>(kRows));
    EXPECT_EQ(Value(2, kRows), "int32 " + std::to_string(kRows));
    Change(1, 1, 1000);
    EXPECT_EQ(Recalc(), static_cast<uint32_t>(kRows));
    EXPECT_EQ(Value(2, kRows), "int32 " + std::to_string(kRows + 1000));
}

TEST_F(RecalcTest, AfterEntryFollowsTheRecalculationSetting) {
    Integer(1, 1, 1);
    Formula(2, 1, "A1*2");
    MarkAllChanged();
    Recalc();
    static int status_redraws = 0;
    status_redraws = 0;
    g_recalc.redraw_status = [] { ++status_redraws; };

    sheet::g_state.automatic_recalculation = 0;
    Change(1, 1, 5);
    AfterEntry();
    EXPECT_TRUE(g_recalc.needed);
    EXPECT_EQ(status_redraws, 1);
    EXPECT_EQ(Value(2, 1), "int32 2");  // keeps its old value
    Recalculate();
    EXPECT_FALSE(g_recalc.needed);
    EXPECT_EQ(Value(2, 1), "int32 10");

    sheet::g_state.automatic_recalculation = 1;
    Change(1, 1, 6);
    AfterEntry();
    EXPECT_FALSE(g_recalc.needed);
    EXPECT_EQ(Value(2, 1), "int32 12");
}

TEST_F(RecalcTest, NoFormulasNothingHappens) {
    MarkAllChanged();
    EXPECT_EQ(Recalc(), 0u);
    EXPECT_EQ(g_recalc.passes, 0u);
    EXPECT_FALSE(g_recalc.needed);
}

}  // namespace
}  // namespace calc
