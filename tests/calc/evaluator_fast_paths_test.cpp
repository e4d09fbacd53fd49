// The loop's fast paths against the rules they shortcut: a constant or a number cell that
// "+", "-" or "*" takes combined with the double beneath it, @SUM and @AVG of one range in
// one step, a number result written into its cell in place. Each case is a chain formula
// (cells in direct form, as loading makes them), with the neighbours that must fall back
// to the ordinary path: integers, strings, ERR and NA, strict integers, overflow.
#include <gtest/gtest.h>

#include <string>

#include "evaluator_fixture.h"

namespace calc {
namespace {

using namespace calc::testing;
using sheet::CellFlags;

class FastPathTest : public EvalTest {
  protected:
    // A1 1.5, A2 a label, A3 ERR, A4 the int32 4, A5 NA; B1..B3 1.5, a label, 2;
    // C1..C2 the largest int32 and 1; D1..D2 1 and ERR; E1..E3 nothing; F1 -0.
    void SetUp() override {
        EvalTest::SetUp();
        PutNumber(1, 1, 1.5);
        PutText(1, 2, "x");
        State(1, 3, CellFlags::kErr);
        Integer(1, 4, 4);
        State(1, 5, CellFlags::kNa);
        PutNumber(2, 1, 1.5);
        PutText(2, 2, "label");
        Integer(2, 3, 2);
        Integer(3, 1, 2147483647);
        Integer(3, 2, 1);
        Integer(4, 1, 1);
        State(4, 2, CellFlags::kErr);
        PutNumber(6, 1, -0.0);
    }

    struct Case {
        const char* formula;
        const char* value;  // the formula cell's value after a recalculation
        bool strict = false;
    };

    void Check(std::initializer_list<Case> cases) {
        int row = 10;
        for (const Case& c : cases) Formula(8, row++, c.formula, c.strict);
        MarkAllChanged();
        Recalculate();
        row = 10;
        for (const Case& c : cases) EXPECT_EQ(Value(8, row++), c.value) << c.formula;
    }
};

TEST_F(FastPathTest, ConstantsAndCellsCombinedWithTheDoubleBeneath) {
    Check({
        {"A1*2+3", "double 6"},
        {"A1*1.0001+7-0.5", "double 8.00015"},
        {"A1*40000", "double 60000"},       // a LONG constant
        {"A1+A1*A1", "double 3.75"},        // a cell that * takes
        {"A1-A4", "double -2.5"},           // an integer cell
        {"A4*2+3", "int32 11"},             // integers beneath: integer arithmetic
        {"A2+A1", "double 1.5"},            // a string beneath counts as 0
        {"A1+A2", "double 1.5"},            // a label cell as the operand
        {"A1+A3", "ERR"},
        {"A1*A5", "NA"},
        {"A1*1E308*10", "ERR"},             // overflow abandons the formula
        {"A1*2/3", "double 1"},             // "/" is not combined
        {"2*A1+3", "double 6"},
        {"A1*2", "int32 4", true},          // strict integers: A1 reads as 2
        {"A1*1.6", "double 3.2", true},     // 2 * 1.6: a double, stored as one
    });
}

TEST_F(FastPathTest, SumAndAverageOfOneRange) {
    Check({
        {"@SUM(B1..B3)", "double 3.5"},
        {"@SUM(B1..B3)*2+1", "double 8"},
        {"@AVG(B1..B3)", "double 1.1666666666666667"},  // the label is counted
        {"@SUM(C1..C2)", "double 2147483648"},          // the integer sum overflows
        {"@SUM(B3..B3)", "int32 2"},
        {"@SUM(D1..D2)", "ERR"},
        {"@SUM(A5..A5)", "NA"},
        {"@SUM(E1..E3)", "int32 0"},
        {"@AVG(E1..E3)", "ERR"},
        {"@SUM(F1..F1)", "double 0"},
        {"@SUM(B3..B1)", "double 3.5"},                 // corners in any order
        {"@SUM(B1..B3,C2)", "double 4.5"},              // two arguments: the ordinary path
        {"@SUM(B1..B3)", "int32 4", true},
    });
}

TEST_F(FastPathTest, ResultsStoredInPlaceKeepTheCellsKindRight) {
    // A formula cell that held a label (a text kind) takes a number, and one that held a
    // number takes a label.
    PutText(8, 1, "old");
    ASSERT_TRUE(sheet::Find(8, 1));
    ASSERT_TRUE(sheet::SetFlags(sheet::g_cursor.flags | CellFlags::kFormula));
    Check({{"A1*2", "double 3"}, {"\"a\"&\"b\"", "string \"ab\""}, {"A4+1", "int32 5"}});
    Formula(8, 1, "A1*2");
    MarkAllChanged();
    Recalculate();
    EXPECT_EQ(Value(8, 1), "double 3");
    EXPECT_EQ(Flags(8, 1) & CellFlags::kKindMask, CellFlags::kNumber);
}

}  // namespace
}  // namespace calc
