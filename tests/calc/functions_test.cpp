// Constants and tests, @IF and @CHOOSE (only the branch taken is evaluated), @RAND's
// generator, @NOW's date serial, the aggregates, and the stack discipline of every
// function.
#include <gtest/gtest.h>

#include <string>

#include "evaluator_fixture.h"

namespace calc {
namespace {

using namespace calc::testing;
using sheet::CellFlags;

struct Case {
    const char* expression;
    const char* value;
};

void Check(std::initializer_list<Case> cases, std::string (*eval)(std::string_view)) {
    for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.value) << c.expression;
}

TEST_F(EvalTest, ConstantsAndTests) {
    Check(
        {
            {"@NA", "NA"},
            {"@ERR", "ERR"},
            {"@TRUE", "int16 1"},
            {"@FALSE", "int16 0"},
            {"@PI", "double 3.141592653589793"},
            {"@ISNA(@NA)", "int16 1"},
            {"@ISNA(@ERR)", "int16 0"},
            {"@ISNA(1)", "int16 0"},
            {"@ISERR(@ERR)", "int16 1"},
            {"@ISERR(@NA)", "int16 0"},
            {"@ISERR(\"x\")", "int16 0"},
            {"@ISNUMBER(1)", "int16 1"},
            {"@ISNUMBER(1.5)", "int16 1"},
            {"@ISNUMBER(40000)", "int16 1"},
            {"@ISNUMBER(@NA)", "int16 1"},  // NA and ERR count as numbers
            {"@ISNUMBER(@ERR)", "int16 1"},
            {"@ISNUMBER(\"a\")", "int16 0"},
            {"@ISSTRING(\"a\")", "int16 1"},
            {"@ISSTRING(\"\")", "int16 1"},
            {"@ISSTRING(@NA)", "int16 0"},
            {"@ISSTRING(1)", "int16 0"},
        },
        Eval);
}

TEST_F(EvalTest, TestsOfCells) {
    PutText(1, 1, "abc");
    Integer(1, 2, 4);
    State(1, 3, CellFlags::kNa);
    Check(
        {
            {"@ISSTRING(A1)", "int16 1"},
            {"@ISNUMBER(A1)", "int16 0"},
            {"@ISNUMBER(A2)", "int16 1"},
            {"@ISNUMBER(A9)", "int16 1"},  // an absent cell reads as 0
            {"@ISNA(A3)", "int16 1"},
        },
        Eval);
}

TEST_F(EvalTest, IfEvaluatesOnlyTheBranchTaken) {
    Check(
        {
            {"@IF(1,\"a\",\"b\")", "string \"a\""},
            {"@IF(0,\"a\",\"b\")", "string \"b\""},
            {"@IF(0.5,1,2)", "int16 1"},
            {"@IF(\"x\",1,2)", "int16 2"},  // a string condition is 0
            {"@IF(@NA,1,2)", "NA"},         // an NA or ERR condition is the result
            {"@IF(@ERR,1,2)", "ERR"},
            {"@IF(1,2,1E200*1E200)", "int16 2"},  // the other branch would abandon
            {"@IF(0,1E200*1E200,3)", "int16 3"},
            {"@IF(1,1E200*1E200,3)", "ERR"},
            {"@IF(1,@IF(0,1,2),3)+10", "int16 12"},
        },
        Eval);
}

TEST_F(EvalTest, IfWithItsValuesOnTheStack) {
    // Operation 59 itself, as stored code may hold it: all three values computed.
    EXPECT_EQ(EvalCode(Code({Int(1), Text("a"), Text("b"), O(Op::kFnIf)})), "string \"a\"");
    EXPECT_EQ(EvalCode(Code({Int(0), Text("a"), Text("b"), O(Op::kFnIf)})), "string \"b\"");
    EXPECT_EQ(EvalCode(Code({Text("x"), Int(5), Int(6), O(Op::kFnIf)})), "int16 6");
    EXPECT_EQ(EvalCode(Code({O(Op::kFnNa), Int(5), Int(6), O(Op::kFnIf)})), "NA");
}

TEST_F(EvalTest, ChooseEvaluatesOnlyTheAlternativeSelected) {
    Check(
        {
            {"@CHOOSE(0,\"a\",\"b\")", "string \"a\""},
            {"@CHOOSE(1,\"a\",\"b\")", "string \"b\""},
            {"@CHOOSE(2,\"a\",\"b\")", "ERR"},
            {"@CHOOSE(-1,\"a\",\"b\")", "ERR"},
            {"@CHOOSE(1.9,\"a\",\"b\")", "string \"b\""},  // truncated to 1
            {"@CHOOSE(\"x\",\"a\",\"b\")", "string \"a\""},
            {"@CHOOSE(@NA,\"a\",\"b\")", "NA"},
            {"@CHOOSE(40000,\"a\",\"b\")", "ERR"},
            {"@CHOOSE(1,1E200*1E200,\"b\")", "string \"b\""},
            {"@CHOOSE(0,1E200*1E200,\"b\")", "ERR"},
            {"@CHOOSE(2,1,2,3)*10", "int16 30"},
            {"@CHOOSE(0,5)", "int16 5"},
        },
        Eval);
}

TEST_F(EvalTest, RandomGenerator) {
    // state = state * 214013 + 2531011; bits 16 to 30 of the new state.
    SeedRandom(1);
    EXPECT_EQ(NextRandom(), 41);
    EXPECT_EQ(NextRandom(), 18467);
    EXPECT_EQ(NextRandom(), 6334);
    SeedRandom(0x7FFFFFFF);
    EXPECT_EQ(NextRandom(), static_cast<int>(((0x7FFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
    SeedRandom(1);
    sheet::StackLevel l{};
    l.type = sheet::ValueType::kDouble;
    l.slot.number = 41 / 32767.0;
    EXPECT_EQ(Eval("@RAND"), Describe(l));
    EXPECT_EQ(EvalType("@RAND"), sheet::ValueType::kCoprocessor);
}

// The calendar's own cases are in dates_test.cpp.
TEST_F(EvalTest, DateTimeSerials) {
    EXPECT_EQ(DateTimeSerial({2000, 1, 1, 12, 0, 0, 0}), 36526.5);
    EXPECT_EQ(DateTimeSerial({2000, 1, 1, 18, 0, 0, 99}), 36526.75);
    EXPECT_EQ(DateTimeSerial({2100, 1, 1, 0, 0, 0, 0}), -1);
}

TEST_F(EvalTest, NowIsTheClocksSerial) {
    const double before = DateTimeSerial(pc::GetDosDateTime());
    ASSERT_EQ(CompileText("@NOW").status, CompileStatus::kOk);
    ASSERT_EQ(RunCompiled(g_compile.start), RunStatus::kOk);
    const double after = DateTimeSerial(pc::GetDosDateTime());
    EXPECT_EQ(sheet::Top().type, sheet::ValueType::kCoprocessor);
    EXPECT_GE(sheet::Top().slot.number, before);
    EXPECT_LE(sheet::Top().slot.number, after);
    sheet::Pop();
}

class AggregateTest : public EvalTest {
  protected:
    // A1 1, A2 2, A3 2.5, A4 "x", A5 blank, A6 absent; B1 ERR, B2 NA; C1..C3 a run of labels;
    // D1 2147483647, D2 1.
    void SetUp() override {
        EvalTest::SetUp();
        Integer(1, 1, 1);
        Integer(1, 2, 2);
        PutNumber(1, 3, 2.5);
        PutText(1, 4, "x");
        State(1, 5, CellFlags::kBlank);
        State(2, 1, CellFlags::kErr);
        State(2, 2, CellFlags::kNa);
        for (int r = 1; r <= 3; ++r) PutLabel(3, r, "run");
        Integer(4, 1, 2147483647);
        Integer(4, 2, 1);
    }
};

TEST_F(AggregateTest, SumCountAverageMinimumMaximum) {
    ASSERT_EQ(Records(3).size(), 1u);  // C1..C3 is one run record
    Check(
        {
            {"@SUM(A1..A6)", "double 5.5"},  // the label counts as 0
            {"@SUM(A1..A2)", "int32 3"},     // integers only: an int32
            {"@SUM(A1,A2)", "int32 3"},
            {"@SUM(1,2)", "int32 3"},
            {"@SUM(1,2.5)", "double 3.5"},
            {"@SUM(\"x\",1)", "int32 1"},
            {"@SUM(A5..A9)", "int32 0"},
            {"@COUNT(A1..A6)", "int32 4"},  // blank and absent cells do not count
            {"@COUNT(C1..C3)", "int32 3"},  // a run counts once for each of its rows
            {"@COUNT(C2..C9)", "int32 2"},
            {"@COUNT(1,\"x\",3)", "int32 3"},
            {"@AVG(A1..A6)", "double 1.375"},
            {"@AVG(1,2)", "double 1.5"},
            {"@AVG(A6..A9)", "ERR"},      // nothing counted
            {"@MIN(A1..A6)", "int16 0"},  // the label, as 0
            {"@MIN(A1..A3)", "int32 1"},
            {"@MAX(A1..A3)", "double 2.5"},
            {"@MAX(A1..A2)", "int32 2"},
            {"@MAX(3,7,2)", "int16 7"},
            {"@MIN(3,-7.5,2)", "double -7.5"},
            {"@MIN(A6..A9)", "ERR"},  // no value met
            {"@SUM(@SUM(1,2),@MAX(4,5))", "int32 8"},
            {"@SUM(A1..A3)*2", "double 11"},
        },
        Eval);
}

TEST_F(AggregateTest, ErrAndNaCellsMakeTheResult) {
    Check(
        {
            {"@SUM(A1..B1)", "ERR"},
            {"@SUM(B2..B2)", "NA"},
            {"@SUM(B1..B2)", "ERR"},  // ERR before NA, whatever the order
            {"@SUM(B2,B1)", "ERR"},
            {"@COUNT(B2..B2)", "NA"},
            {"@MAX(1,@NA)", "NA"},
            {"@AVG(@ERR)", "ERR"},
            {"@MIN(A1..B2)", "ERR"},
        },
        Eval);
}

TEST_F(AggregateTest, AnIntegerSumMovesIntoTheDoubleSumOnOverflow) {
    Check(
        {
            {"@SUM(D1..D2)", "double 2147483648"},
            {"@SUM(2147483647,1,-1)", "double 2147483647"},
            {"@SUM(-2147483647-1,-1)", "double -2147483649"},
            {"@SUM(2147483647,0)", "int32 2147483647"},
        },
        Eval);
}

TEST_F(AggregateTest, RangesFromTextAndToTheLastRow) {
    sheet::g_state.last_row = 10;
    Check(
        {
            {"@SUM(@@(\"A1..A2\"))", "int32 3"},
            {"@SUM(@@(\"no address\"))", "ERR"},
            {"@COUNT(@@(\"C1\"))", "int32 1"},
        },
        Eval);
    // A last row of 0 stands for the worksheet's last row.
    EXPECT_EQ(
        EvalCode(Code({O(Op::kSumStart), Range(1, 1, 1, 0), O(Op::kCountRange), O(Op::kFnCount)})),
        "int32 4");
    // One cell accumulated from its operand, as a range of one cell.
    EXPECT_EQ(
        EvalCode(Code({O(Op::kSumStart), CellOp(457, 1, 3), CellOp(457, 1, 6), O(Op::kFnSum)})),
        "double 2.5");
    EXPECT_EQ(EvalCode(Code({O(Op::kSumStart), CellOp(458, 1, 6), O(Op::kFnCount)})), "int32 0");
}

TEST_F(AggregateTest, NeighbouringWindowsStayRightWhenRecordsMove) {
    for (int r = 1; r <= 10; ++r) Integer(5, r, r);  // E1..E10
    EXPECT_EQ(Eval("@SUM(E3..E5)"), "int32 12");
    EXPECT_EQ(Eval("@SUM(E4..E6)"), "int32 15");
    // Deleting E1 and E2 moves every later record of the sequence two places up.
    sheet::DeleteRows({5, 1, 5, 2});
    EXPECT_EQ(Eval("@SUM(E4..E6)"), "int32 15");
    EXPECT_EQ(Eval("@SUM(E6..E8)"), "int32 21");
    EXPECT_EQ(Eval("@SUM(E1..E3)"), "int32 3");
    EXPECT_EQ(Eval("@SUM(E9..E20)"), "int32 19");
    EXPECT_EQ(Eval("@SUM(E11..E20)"), "int32 0");
    // A new record in front of the column moves it one place down.
    Integer(4, 5, 1000);
    EXPECT_EQ(Eval("@SUM(E9..E10)"), "int32 19");
    EXPECT_EQ(Eval("@SUM(D3..E5)"), "int32 1012");
}

// Every function takes exactly its own arguments off the stack and leaves one value, so the
// expression around it computes on: the 5 computed first lies beneath the arguments.
TEST_F(EvalTest, FunctionsTakeExactlyTheirArguments) {
    Integer(1, 1, 1);
    const std::string left = "(5*1*1*1)+";
    int checked = 0;
    for (int n = kFirstFunction; n <= kLastFunction; ++n) {
        const uint8_t count = kArgumentCount[n];
        if (count == kAnyArguments || count == kNotFunction || StackArguments(n) != count)
            continue;
        std::string call = kOperations[n].name;
        if (count > 0) {
            call += "(";
            for (int a = 0; a < count; ++a) call += a ? ",1" : "1";
            call += ")";
        }
        EXPECT_EQ(Eval(left + "@ISSTRING(" + call + ")*0"), "int16 5") << call;
        ++checked;
    }
    EXPECT_GT(checked, 60);
    // Functions with range arguments, the aggregates, @APP.
    Check(
        {
            {"(5*1*1*1)+@ISSTRING(@VLOOKUP(1,A1..B3,1))*0", "int16 5"},
            {"(5*1*1*1)+@ISSTRING(@HLOOKUP(1,A1..B3,1))*0", "int16 5"},
            {"(5*1*1*1)+@ISSTRING(@INDEX(A1..B3,1,1))*0", "int16 5"},
            {"(5*1*1*1)+@ISSTRING(@NPV(0.1,A1..B3))*0", "int16 5"},
            {"(5*1*1*1)+@ISSTRING(@IRR(0.1,A1..B3))*0", "int16 5"},
            {"(5*1*1*1)+@ISSTRING(@CELL(\"type\",A1..B3))*0", "int16 5"},
            {"(5*1*1*1)+@ISSTRING(@COLS(A1..B3))*0", "int16 5"},
            {"(5*1*1*1)+@ISSTRING(@DSUM(A1..B3,1,A1..B3))*0", "int16 5"},
            {"(5*1*1*1)+@ISSTRING(@VAR(1,2))*0", "int16 5"},
            {"(5*1*1*1)+@ISSTRING(@STD(A1..A3,4))*0", "int16 5"},
            {"(5*1*1*1)+@ISSTRING(@APP(\"x\",1))*0", "int16 5"},
            {"@ABS(-3)", "int16 3"},
        },
        Eval);
}

}  // namespace
}  // namespace calc
