// Floating-point errors (resume points and abandoned formulas), a value stack that cannot
// take more, trap frames, and evaluating text with nested use of the compile buffer.
#include <gtest/gtest.h>

#include <string>

#include "evaluator_fixture.h"

namespace calc {
namespace {

using namespace calc::testing;
using sheet::testing::ScreenLine;

struct Case {
    const char* expression;
    const char* value;
};

TEST_F(EvalTest, DivisionAndPowerResumeWithErrAsTheirValue) {
    const Case cases[] = {
        {"1/0", "ERR"},
        {"@ISERR(1/0)", "int16 1"},          // an integer divisor of 0: ERR at once
        {"@ISERR(1/(0.5-0.5))", "int16 1"},  // a floating-point error at the resume point
        {"@ISERR(1E308/1E-10)", "int16 1"},  // division overflow
        {"@ISERR(0^-1)", "int16 1"},         // the general power function
        {"@ISERR(2^40000)", "int16 1"},
        {"@IF(@ISERR(1/(0.5-0.5)),7,8)", "int16 7"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
}

TEST_F(EvalTest, OtherFloatingPointErrorsAbandonTheExpression) {
    const Case cases[] = {
        {"1E200*1E200", "ERR"},
        {"@ISERR(1E200*1E200)", "ERR"},  // no resume point: the whole expression is ERR
        {"@ISERR(1E200^2)", "ERR"},      // exponents 1 to 4 multiply: no resume point
        {"@ISERR(1E308+1E308)", "ERR"},
        {"@ISERR(-1E308-1E308)", "ERR"},
        {"1+@ISERR(1E200*1E200)", "ERR"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
}

// A floating-point error loses every number held on the coprocessor: those levels become
// ERR; integers and numbers in memory stay.
TEST_F(EvalTest, AResumedErrorLosesTheCoprocessorLevels) {
    PutNumber(1, 1, 2.5);
    // The left operands are deep enough that the compiler keeps them first.
    EXPECT_EQ(Eval("((0.5*2)*1)*1+@ISERR(1/(0.5-0.5))"), "ERR");
    EXPECT_EQ(Eval("((1*2)*1)*1+@ISERR(1/(0.5-0.5))"), "int16 3");
    EXPECT_EQ(Eval("((A1*1)*1)*1+@ISERR(1/(0.5-0.5))"), "ERR");
    EXPECT_EQ(Eval("((0.5*2)*1)*1+@ISERR(1/0)"), "double 2");  // not a floating-point error
}

TEST_F(EvalTest, AFullValueStackAbandonsTheExpression) {
    // 60 pushes with no operator in between: the 51st level does not exist.
    Bytes code;
    for (int i = 0; i < 60; ++i) {
        const Bytes one = Int(i);
        code.insert(code.end(), one.begin(), one.end());
    }
    EXPECT_EQ(EvalCode(code), "ERR");
    EXPECT_EQ(Eval("1+2"), "int16 3");
}

TEST_F(EvalTest, AFullTextBufferAbandonsTheFormula) {
    // 40 strings of 240 characters need more than the 8192-byte text buffer.
    Formula(1, 1, "0");
    Formula(1, 2, "1+1");
    ResetChain();
    Bytes code;
    for (int i = 0; i < 40; ++i) {
        const Bytes s = Text(std::string(240, 'x'));
        code.insert(code.end(), s.begin(), s.end());
    }
    LoadCode(1, 1, Code({CellOp(257, 1, 1), W(static_cast<int>(code.size())), code}));
    Formula(1, 2, "1+1");
    MarkAllChanged();
    Recalculate();
    EXPECT_EQ(Value(1, 1), "ERR");
    EXPECT_EQ(Value(1, 2), "int32 2");
}

TEST_F(EvalTest, TrapFramesNestAtMostTwenty) {
    for (int i = 0; i < kMaxTrapFrames - 1; ++i) ASSERT_TRUE(OpenTrapFrame());
    // The 20th frame is the run's own.
    EXPECT_EQ(Eval("1+2"), "int16 3");
    ASSERT_TRUE(OpenTrapFrame());
    ASSERT_EQ(CompileText("1+2").status, CompileStatus::kOk);
    EXPECT_EQ(RunCompiled(g_compile.start), RunStatus::kTrapOverflow);
    EXPECT_EQ(Describe(sheet::Top()), "ERR");
    sheet::Pop();
    EXPECT_EQ(ScreenLine(0), "Internal error: errortrapon()");
    while (g_traps.depth > 0) CloseTrapFrame();
}

TEST_F(EvalTest, ClosingAFrameThatIsNotOpen) {
    CloseTrapFrame();
    EXPECT_EQ(g_traps.depth, 0);
    EXPECT_EQ(ScreenLine(0), "Internal error: errortrapoff()");
}

TEST_F(EvalTest, ARunRestoresTheRegistersItInterrupted) {
    g_eval.mode = EvalMode::kScan;
    g_eval.strict_integers = true;
    g_eval.range = {3, 4, 5, 6};
    EXPECT_EQ(Eval("@SUM(A1..A2)"), "int32 0");
    EXPECT_EQ(g_eval.mode, EvalMode::kScan);
    EXPECT_TRUE(g_eval.strict_integers);
    EXPECT_EQ(g_eval.range.first_column, 3);
    EXPECT_EQ(g_traps.depth, 0);
    g_eval = EvaluationRegisters{};
}

struct TextCase {
    const char* text;
    bool number;
    const char* value;
};

TEST_F(EvalTest, EvaluatingTextTriesANumberFirst) {
    const TextCase cases[] = {
        {"12%", true, "double 0.12"},
        {"1 1/2", true, "double 1.5"},
        {"", true, "int16 0"},
        {"32767+1", false, "int32 32768"},
        {"@SUM(1,2)*2", false, "int32 6"},
        {"\"a\"&\"b\"", false, "string \"ab\""},
    };
    for (const TextCase& c : cases) {
        ASSERT_EQ(sheet::PushString(c.text), sheet::StackStatus::kOk);
        const TextEvaluation r = EvaluateTopText();
        EXPECT_TRUE(r.Ok()) << c.text;
        EXPECT_EQ(r.number, c.number) << c.text;
        ASSERT_EQ(sheet::StackDepth(), 1) << c.text;
        EXPECT_EQ(Describe(sheet::Top()), c.value) << c.text;
        sheet::Pop();
    }
}

TEST_F(EvalTest, EvaluatingTextThatDoesNotCompile) {
    ASSERT_EQ(sheet::PushString("1+ 2"), sheet::StackStatus::kOk);
    const TextEvaluation r = EvaluateTopText();
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.compile.accepted, 2);
    ASSERT_EQ(sheet::StackDepth(), 1);
    EXPECT_EQ(Describe(sheet::Top()), "ERR");
    sheet::Pop();
}

TEST_F(EvalTest, EvaluatingTextCompilesBehindTheFillPositionAndPutsItBack) {
    // An expression in the compile buffer, then a text evaluated while it is in use.
    ASSERT_TRUE(CompileText("40+2").Ok());
    const int outer = g_compile.start;
    const int fill = g_compile.fill;
    ASSERT_EQ(sheet::PushString("@SUM(1,2,3)"), sheet::StackStatus::kOk);
    ASSERT_TRUE(EvaluateTopText().Ok());
    EXPECT_EQ(Describe(sheet::Top()), "int32 6");
    sheet::Pop();
    EXPECT_EQ(g_compile.fill, fill);
    EXPECT_EQ(RunAt(outer), "int16 42");
}

TEST_F(EvalTest, ValuesBelowTheRunStayUntouched) {
    ASSERT_EQ(sheet::PushString("below"), sheet::StackStatus::kOk);
    ASSERT_EQ(sheet::PushDouble(1.5), sheet::StackStatus::kOk);
    sheet::Top().type = sheet::ValueType::kCoprocessor;
    EXPECT_EQ(Eval("\"x\"&\"y\""), "string \"xy\"");
    ASSERT_EQ(sheet::StackDepth(), 2);
    EXPECT_EQ(Describe(sheet::Below(1)), "string \"below\"");
    // ... except a coprocessor level, lost to a floating-point error.
    EXPECT_EQ(Eval("@ISERR(1/(0.5-0.5))"), "int16 1");
    EXPECT_EQ(Describe(sheet::Top()), "ERR");
    sheet::PopTo(0);
}

TEST_F(EvalTest, SpillMovesCoprocessorLevelsIntoMemory) {
    ASSERT_EQ(sheet::PushDouble(1.5), sheet::StackStatus::kOk);
    sheet::Top().type = sheet::ValueType::kCoprocessor;
    ASSERT_EQ(sheet::PushInt16(3), sheet::StackStatus::kOk);
    ASSERT_EQ(sheet::PushDouble(2.5), sheet::StackStatus::kOk);
    sheet::Top().type = sheet::ValueType::kCoprocessor;
    Spill();
    EXPECT_EQ(sheet::Below(2).type, sheet::ValueType::kDouble);
    EXPECT_EQ(sheet::Below(2).slot.number, 1.5);
    EXPECT_EQ(sheet::Below(1).type, sheet::ValueType::kInt16);
    EXPECT_EQ(sheet::Top().type, sheet::ValueType::kDouble);
    sheet::PopTo(0);
}

}  // namespace
}  // namespace calc
