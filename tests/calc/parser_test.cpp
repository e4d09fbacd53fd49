// Compiled code checked byte for byte against code worked out by hand from the rules:
// literals, references, operators, register estimates and mirrored operators, the
// function forms (aggregates, @CHOOSE, @IF, reference arguments, @D functions, spills,
// application functions), names, database-relative references, and the failures.
#include "calc/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/app_functions.h"
#include "calc/opcodes.h"
#include "code_builder.h"
#include "core/program_end.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "sheet/international.h"
#include "sheet/range_names.h"
#include "sheet/settings_block.h"
#include "sheet/store_fixture.h"
#include "sheet/value_stack.h"

namespace calc {
namespace {

using namespace calc::testing;

struct Case {
    std::string text;
    Bytes code;  // without the END that every compiled expression ends with
};

class ParserTest : public sheet::testing::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        sheet::ResetSettingsBlock();
        ResetParser();
        ClearAppFunctions();
    }

    void ExpectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            g_compile.fill = 0;
            const CompileResult r = CompileText(c.text);
            ASSERT_TRUE(r.Ok()) << c.text << " failed at " << r.accepted;
            Bytes expected = c.code;
            const Bytes end = O(Op::kEnd);
            expected.insert(expected.end(), end.begin(), end.end());
            const Bytes actual = LastCompiled(r);
            EXPECT_EQ(actual, expected) << c.text << "\ncompiled:\n"
                                        << Listing(actual) << "expected:\n"
                                        << Listing(expected);
        }
    }
};

TEST_F(ParserTest, LiteralsAndReferences) {
    ExpectCases({
        {"7", Int(7)},
        {"32759", Int(32759)},               // still a 16-bit integer
        {"32760", Long(32760)},              // one more needs 32 bits
        {"1.5", Real(1.5)},
        {"1E3", Long(1000)},                 // a whole number, exponent or not
        {"2.5E-1", Real(0.25)},              // the sign after E belongs to the number
        {"\"ab\"\"c\"", Str("ab\"c")},       // two double quotes stand for one
        {"\"\"", Str("")},
        {"", Int(0)},                        // the empty expression
        {"A1", CellAt(1, 1)},
        {"$B$2", CellAt(2, 2)},
        {"iv32000", CellAt(256, 32000)},
        {"A1..B3", CellAt(1, 1)},              // a range used as a value is its first cell
        {"B3.A1+1", Code({CellAt(1, 1), Int(1), O(Op::kAdd)})},  // corners normalised
    });
}

TEST_F(ParserTest, EachOperator) {
    ExpectCases({
        {"1+2", Code({Int(1), Int(2), O(Op::kAdd)})},
        {"1-2", Code({Int(1), Int(2), O(Op::kSub)})},
        {"1*2", Code({Int(1), Int(2), O(Op::kMul)})},
        {"1/2", Code({Int(1), Int(2), O(Op::kDiv)})},
        {"1^2", Code({Int(1), Int(2), O(Op::kSpill), O(Op::kPow)})},  // "^" spills first
        {"1=2", Code({Int(1), Int(2), O(Op::kEq)})},
        {"1<>2", Code({Int(1), Int(2), O(Op::kNe)})},
        {"1<=2", Code({Int(1), Int(2), O(Op::kLe)})},
        {"1>=2", Code({Int(1), Int(2), O(Op::kGe)})},
        {"1<2", Code({Int(1), Int(2), O(Op::kLt)})},
        {"1>2", Code({Int(1), Int(2), O(Op::kGt)})},
        {"1#AND#2", Code({Int(1), Int(2), O(Op::kAnd)})},
        {"1#or#2", Code({Int(1), Int(2), O(Op::kOr)})},
        {"#NOT#1", Code({Int(1), O(Op::kNot)})},
        {"-1", Code({Int(1), O(Op::kNeg)})},
        {"+1", Int(1)},                        // unary plus is ignored
        {"\"a\"&\"b\"", Code({Str("a"), Str("b"), O(Op::kConcat)})},
        {"-A1", Code({CellAt(1, 1), O(Op::kNeg)})},
    });
}

TEST_F(ParserTest, RightOperandNeedingMoreRegistersGoesFirst) {
    ExpectCases({
        // 2*3 needs two registers, the 1 one: the product first, the operator mirrored.
        {"1-2*3", Code({Int(2), Int(3), O(Op::kMul), Int(1), O(Op::kRevSub)})},
        {"1/(2+3)", Code({Int(2), Int(3), O(Op::kAdd), Int(1), O(Op::kRevDiv)})},
        {"1^(2*3)", Code({Int(2), Int(3), O(Op::kMul), Int(1), O(Op::kSpill), O(Op::kRevPow)})},
        {"1<(2+3)", Code({Int(2), Int(3), O(Op::kAdd), Int(1), O(Op::kGt)})},
        {"1>(2+3)", Code({Int(2), Int(3), O(Op::kAdd), Int(1), O(Op::kLt)})},
        {"1<=(2+3)", Code({Int(2), Int(3), O(Op::kAdd), Int(1), O(Op::kGe)})},
        {"1>=(2+3)", Code({Int(2), Int(3), O(Op::kAdd), Int(1), O(Op::kLe)})},
        {"1+2*3", Code({Int(2), Int(3), O(Op::kMul), Int(1), O(Op::kAdd)})},
        {"1=(2+3)", Code({Int(2), Int(3), O(Op::kAdd), Int(1), O(Op::kEq)})},
        {"1#AND#(2+3)", Code({Int(2), Int(3), O(Op::kAdd), Int(1), O(Op::kAnd)})},
        // "&" keeps its order; equal estimates keep it too.
        {"\"a\"&(\"b\"&\"c\")", Code({Str("a"), Str("b"), Str("c"), O(Op::kConcat), O(Op::kConcat)})},
        {"(1+2)-(3+4)", Code({Int(1), Int(2), O(Op::kAdd), Int(3), Int(4), O(Op::kAdd), O(Op::kSub)})},
        // A function of two arguments needs one register more than they do; of one, not.
        {"1-@ROUND(1,2)", Code({Int(1), Int(2), O(Op::kFnRound), Int(1), O(Op::kRevSub)})},
        {"1-@ABS(2)", Code({Int(1), Int(2), O(Op::kFnAbs), O(Op::kSub)})},
    });
}

TEST_F(ParserTest, PrecedenceShowsInTheCodesStructure) {
    ExpectCases({
        // 2*(3^2)+1 = 19
        {"2*3^2+1", Code({Int(3), Int(2), O(Op::kSpill), O(Op::kPow), Int(2), O(Op::kMul), Int(1), O(Op::kAdd)})},
        // 1+(2*(3^2))-1 = 18
        {"1+2*3^2-1",
         Code({Int(3), Int(2), O(Op::kSpill), O(Op::kPow), Int(2), O(Op::kMul), Int(1), O(Op::kAdd), Int(1), O(Op::kSub)})},
        // (-2)^2 = 4: unary minus binds more strongly than "^"
        {"-2^2", Code({Int(2), O(Op::kNeg), Int(2), O(Op::kSpill), O(Op::kPow)})},
        // (2^3)^2 = 64: "^" groups from the left
        {"2^3^2", Code({Int(2), Int(3), O(Op::kSpill), O(Op::kPow), Int(2), O(Op::kSpill), O(Op::kPow)})},
        {"#NOT#1=2#AND#3", Code({Int(1), Int(2), O(Op::kEq), O(Op::kNot), Int(3), O(Op::kAnd)})},
        {"1+2&3", Code({Int(2), Int(3), O(Op::kConcat), Int(1), O(Op::kAdd)})},  // "&" binds strongest
        {"A1..B3+1", Code({CellAt(1, 1), Int(1), O(Op::kAdd)})},
        {"((7))", Int(7)},
    });
}

TEST_F(ParserTest, Aggregates) {
    const Bytes sum_a1_a3_5 = Code({O(Op::kSumStart), Range(1, 1, 1, 3), O(Op::kSumRange), Int(5), O(Op::kSumValue), O(Op::kFnSum)});
    ExpectCases({
        {"@SUM(A1..A3,5)", sum_a1_a3_5},
        {"@sum(A1..A3,5)", sum_a1_a3_5},  // names ignore case
        {"@SUM(A1)", Code({O(Op::kSumStart), Range(1, 1, 1, 1), O(Op::kSumRange), O(Op::kFnSum)})},
        {"@AVG(B1+1)", Code({O(Op::kSumStart), CellAt(2, 1), Int(1), O(Op::kAdd), O(Op::kSumValue), O(Op::kFnAvg)})},
        {"@COUNT(A1..A2)", Code({O(Op::kSumStart), Range(1, 1, 1, 2), O(Op::kCountRange), O(Op::kFnCount)})},
        {"@MIN(1,A1..B2)", Code({O(Op::kMinStart), Int(1), O(Op::kMinValue), Range(1, 1, 2, 2), O(Op::kMinRange), O(Op::kFnMin)})},
        {"@MAX(1)", Code({O(Op::kMaxStart), Int(1), O(Op::kMaxValue), O(Op::kFnMax)})},
        {"@VAR(1)", Code({O(Op::kSumStart), Int(1), O(Op::kVarValue), O(Op::kFnVar)})},
        {"@STD(A1..A2)", Code({O(Op::kSumStart), Range(1, 1, 1, 2), O(Op::kVarRange), O(Op::kFnStd)})},
    });
}

TEST_F(ParserTest, ChooseAndIf) {
    ExpectCases({
        // Alternatives INT 1 (4 bytes), STR "b" (5) and REAL# 2.5 (10), a JUMP (4) after
        // each but the last: offsets 0, 8, 17; total 27; jumps to the end: 19 and 10.
        {"@CHOOSE(A1,1,\"b\",2.5)",
         Code({CellAt(1, 1), O(Op::kFnChoose), W(3), W(0), W(8), W(17), W(27), Int(1), O(Op::kJump), W(19),
               Str("b"), O(Op::kJump), W(10), Real(2.5)})},
        {"@CHOOSE(0,\"a\")", Code({Int(0), O(Op::kFnChoose), W(1), W(0), W(5), Str("a")})},
        // SPILL c IFJUMP(past SPILL a JUMP) SPILL a JUMP(past SPILL b) SPILL b
        {"@IF(A1,1,2)", Code({O(Op::kSpill), CellAt(1, 1), O(Op::kJumpIfFalse), W(10), O(Op::kSpill), Int(1),
                              O(Op::kJump), W(6), O(Op::kSpill), Int(2)})},
        // The inner @IF is 26 bytes: the outer jumps are 2 + 7 + 4 and 2 + 26.
        {"@IF(1,\"yes\",@IF(0,2,3))",
         Code({O(Op::kSpill), Int(1), O(Op::kJumpIfFalse), W(13), O(Op::kSpill), Str("yes"), O(Op::kJump), W(28),
               O(Op::kSpill), O(Op::kSpill), Int(0), O(Op::kJumpIfFalse), W(10), O(Op::kSpill), Int(2), O(Op::kJump),
               W(6), O(Op::kSpill), Int(3)})},
    });
}

TEST_F(ParserTest, FunctionsTakingReferences) {
    ExpectCases({
        // @VLOOKUP and @HLOOKUP: first argument, third argument, then the range.
        {"@VLOOKUP(5,A1..C9,2)", Code({Int(5), Int(2), Range(1, 1, 3, 9), O(Op::kFnVlookup)})},
        {"@HLOOKUP(\"x\",A1..C9,3)", Code({Str("x"), Int(3), Range(1, 1, 3, 9), O(Op::kFnHlookup)})},
        // @INDEX: second and third arguments, then the range.
        {"@INDEX(A1..C9,1,2)", Code({Int(1), Int(2), Range(1, 1, 3, 9), O(Op::kFnIndex)})},
        {"@NPV(0.1,B1..B5)", Code({Real(0.1), Range(2, 1, 2, 5), O(Op::kFnNpv)})},
        {"@IRR(0.1,B1..B5)", Code({Real(0.1), Range(2, 1, 2, 5), O(Op::kFnIrr)})},
        {"@CELL(\"width\",A1)", Code({Str("width"), Range(1, 1, 1, 1), O(Op::kFnCellInfo)})},
        {"@COLS(A1..C3)", Code({Range(1, 1, 3, 3), O(Op::kFnCols)})},
        {"@ROWS(A1..C3)", Code({Range(1, 1, 3, 3), O(Op::kFnRows)})},
        {"@S(A1)", Code({Range(1, 1, 1, 1), O(Op::kFnS)})},
        {"@N(A1)", Code({Range(1, 1, 1, 1), O(Op::kFnN)})},
        // @D functions: the field, the input range as 450, the criteria range as 451.
        {"@DSUM(A1..C9,1,E1..E2)",
         Code({Int(1), RangeOp(Op::kDbInput, 1, 1, 3, 9), RangeOp(Op::kCriteria, 5, 1, 5, 2), O(Op::kFnDsum)})},
        {"@DCOUNT(A1..C9,\"f\",E1..E2)",
         Code({Str("f"), RangeOp(Op::kDbInput, 1, 1, 3, 9), RangeOp(Op::kCriteria, 5, 1, 5, 2), O(Op::kFnDcount)})},
        // An @@ result where a range is expected: its last operation becomes 304-306.
        {"@COLS(@@(\"A1..B2\"))", Code({Str("A1..B2"), O(Op::kAtRange), O(Op::kFnCols)})},
        {"@SUM(@@(\"A1..B2\"))", Code({O(Op::kSumStart), Str("A1..B2"), O(Op::kAtRange), O(Op::kSumRange), O(Op::kFnSum)})},
        {"@DSUM(@@(\"A1..C9\"),1,@@(\"E1\"))",
         Code({Int(1), Str("A1..C9"), O(Op::kAtDbInput), Str("E1"), O(Op::kAtCriteria), O(Op::kFnDsum)})},
        {"@@(\"A1\")", Code({Str("A1"), O(Op::kFnAt)})},
    });
}

TEST_F(ParserTest, SpillsAndOtherFunctions) {
    ExpectCases({
        {"@SIN(1)", Code({Int(1), O(Op::kSpill), O(Op::kFnSin)})},       // spill before the operation
        {"@ISERR(A1)", Code({CellAt(1, 1), O(Op::kSpill), O(Op::kFnIsErr)})},
        {"@ROUND(A1,2)", Code({CellAt(1, 1), Int(2), O(Op::kFnRound)})},
        {"@REPLACE(\"abc\",0,1,\"x\")", Code({Str("abc"), Int(0), Int(1), Str("x"), O(Op::kFnReplace)})},
        {"@PI", O(Op::kFnPi)},                                      // no arguments, no parentheses
        {"@NA+1", Code({O(Op::kFnNa), Int(1), O(Op::kAdd)})},
        {"@ABS(-A1)", Code({CellAt(1, 1), O(Op::kNeg), O(Op::kFnAbs)})},
        {"@ROUND(1;2)", Code({Int(1), Int(2), O(Op::kFnRound)})},       // ";" always separates
    });
}

TEST_F(ParserTest, ApplicationFunctions) {
    ASSERT_TRUE(RegisterAppFunction(156, "@THREEONE("));
    ExpectCases({
        // References go as range values (448), then @APP with the count and entry + 156.
        {"@THREEONE(A1..B2,5)", Code({RangeOp(Op::kAppRange, 1, 1, 2, 2), Int(5), O(Op::kFnApp), W(2 | 156 << 8)})},
        {"@threeone", Code({O(Op::kFnApp), W(0 | 156 << 8)})},
        {"@THREEONE(@@(\"A1\"))", Code({Str("A1"), O(Op::kAtAppRange), O(Op::kFnApp), W(1 | 156 << 8)})},
        // "@APP" written out: the first argument is not counted, the code is 114.
        {"@APP(\"X\",1)", Code({Str("X"), Int(1), O(Op::kFnApp), W(1 | 114 << 8)})},
    });
}

TEST_F(ParserTest, NamesResolveToTheirRange) {
    sheet::g_state.last_row = 500;
    ASSERT_EQ(sheet::CreateName("TOTAL", {2, 2, 3, 4}), sheet::NameStatus::kOk);
    ASSERT_EQ(sheet::CreateName("!HID", {4, 1, 4, 1}), sheet::NameStatus::kOk);
    ASSERT_EQ(sheet::CreateName("ALLB", {2, 1, 2, -1}), sheet::NameStatus::kOk);
    ExpectCases({
        {"@SUM(TOTAL)", Code({O(Op::kSumStart), Range(2, 2, 3, 4), O(Op::kSumRange), O(Op::kFnSum)})},
        {"TOTAL*2", Code({CellAt(2, 2), Int(2), O(Op::kMul)})},
        {"!HID", CellAt(4, 1)},                                       // hidden names work
        {"@SUM(ALLB)", Code({O(Op::kSumStart), Range(2, 1, 2, 500), O(Op::kSumRange), O(Op::kFnSum)})},  // to the last row
        // A leading "$" on the whole text is dropped before the name is looked up.
        {"$TOTAL*2", Code({CellAt(2, 2), Int(2), O(Op::kMul)})},
        {"@SUM($TOTAL)", Code({O(Op::kSumStart), Range(2, 2, 3, 4), O(Op::kSumRange), O(Op::kFnSum)})},
        {"$A$1..$B$2+1", Code({CellAt(1, 1), Int(1), O(Op::kAdd)})},
    });
    EXPECT_FALSE(CompileText("TOTALS").Ok());
    EXPECT_FALSE(CompileText("$$TOTAL").Ok());  // one "$" only
}

TEST_F(ParserTest, DatabaseRelativeReferences) {
    g_database.input = {1, 1, 3, 9};  // A1..C9: field names in row 1, records from row 2
    ExpectCases({
        {"B2", CellOp(Op::kDbCell, 2, 2)},
        {"D2", CellOp(Op::kDbCell, 4, 2)},                  // anywhere in the first data row
        {"D5", CellAt(4, 5)},                         // outside
        {"B5+1", Code({CellOp(Op::kDbCell, 2, 5), Int(1), O(Op::kAdd)})},
        {"@SUM(A2..B3)", Code({O(Op::kSumStart), RangeOp(Op::kDbRange, 1, 2, 2, 3), O(Op::kSumRange), O(Op::kFnSum)})},
        {"@SUM(A2..D3)", Code({O(Op::kSumStart), Range(1, 2, 4, 3), O(Op::kSumRange), O(Op::kFnSum)})},  // D3 outside
    });
}

TEST_F(ParserTest, InternationalSeparators) {
    sheet::SetInternational(',', '.', '|', "$");
    ExpectCases({
        {"@ROUND(1|2)", Code({Int(1), Int(2), O(Op::kFnRound)})},
        {"@ROUND(1;2)", Code({Int(1), Int(2), O(Op::kFnRound)})},
    });
    EXPECT_EQ(CompileText("@ROUND(1,2)").accepted, 7);  // "," no longer separates
    sheet::SetInternational('.', ',', ';', "DM");
    ExpectCases({{"1,5+1", Code({Real(1.5), Int(1), O(Op::kAdd)})}});
}

struct Failure {
    const char* text;
    int accepted;
};

TEST_F(ParserTest, SyntaxErrorsReportHowFarTheyGot) {
    const Failure failures[] = {
        {"@PI()", 3},            // a function without arguments takes no parentheses
        {"@ABS 3", 0},           // a blank inside the name's token
        {"@ABS(3", 6},           // no closing parenthesis
        {"@ROUND(1)", 8},        // too few arguments
        {"@ROUND(1,2,3)", 10},   // too many
        {"A1 +B1", 0},           // blank inside a token
        {"A1+ B1", 3},
        {"1 ", 0},
        {" 1", 0},
        {"1+", 2},               // an operand is still expected
        {"(1", 2},
        {"1)", 1},
        {"()", 1},
        {"\"abc", 0},            // no closing quote
        {"1,2", 1},              // a separator outside a function
        {"@SUM(1,)", 7},
        {"@SUM()", 5},
        {"@CHOOSE(1)", 9},       // fewer than two arguments
        {"@COLS(5)", 7},         // a number where a reference must be
        {"@VLOOKUP(1,2,3)", 14},
        {"@FOO(1)", 0},          // unknown function
        {"#AND#1", 0},
        {"1#XOR#2", 1},
        {"IW1", 0},              // beyond the last column
        {"A1..B", 0},
        {"1..2", 0},
        {"1**2", 2},
        {"-", 1},
    };
    for (const Failure& f : failures) {
        const CompileResult r = CompileText(f.text);
        EXPECT_EQ(r.status, CompileStatus::kSyntax) << f.text;
        EXPECT_EQ(r.accepted, f.accepted) << f.text;
        EXPECT_TRUE(g_parser.failed) << f.text;
    }
    EXPECT_TRUE(CompileText("1").Ok());
    EXPECT_FALSE(g_parser.failed);
}

// What is wrong, and the character it is wrong at: the token at fault, the text starting
// there for `extent` characters.
TEST_F(ParserTest, SyntaxErrorsSayWhatIsWrongAndWhere) {
    using E = SyntaxError;
    ASSERT_EQ(sheet::CreateName("TOTAL", {2, 2, 3, 4}), sheet::NameStatus::kOk);
    const struct {
        const char* text;
        SyntaxError error;
        int accepted;
        const char* token;   // the text at fault
        int function;        // kArgumentCount, kNeedsReference
        int argument;        // kNeedsReference
    } cases[] = {
        {"1 2", E::kUnexpected, 2, "2", -1, 0},             // two operands, no operator
        {"(1) 2", E::kUnexpected, 4, "2", -1, 0},
        {"1+2x", E::kUnexpected, 3, "x", -1, 0},            // a number run into letters
        {"12%x+1", E::kUnexpected, 3, "x", -1, 0},
        {"1x 2", E::kUnexpected, 1, "x", -1, 0},            // the first fault stands
        {"1#XOR#2", E::kUnexpected, 1, "#XOR#", -1, 0},
        {"1,2", E::kUnexpected, 1, ",", -1, 0},             // a separator outside a function
        {"1.2.3", E::kBadNumber, 0, "1.2.3", -1, 0},
        {"1e400", E::kNumberOutOfRange, 0, "1e400", -1, 0},
        {"2*1E400+1", E::kNumberOutOfRange, 2, "1E400", -1, 0},
        {"\"abc", E::kUnclosedString, 0, "\"abc", -1, 0},
        {"@FOO(1)", E::kUnknownFunction, 0, "@FOO", -1, 0},
        {"1+@foo", E::kUnknownFunction, 2, "@foo", -1, 0},
        {"TOTALS*2", E::kUndefinedName, 0, "TOTALS", -1, 0},
        {"1+$TOTALS", E::kUndefinedName, 2, "$TOTALS", -1, 0},
        {"IW1", E::kBadReference, 0, "IW1", -1, 0},        // beyond the last column
        {"A1..B", E::kBadReference, 0, "A1..B", -1, 0},
        {"A1 +B1", E::kBlank, 0, "A1 ", -1, 0},            // the token the blank touches
        {"A1+ B1", E::kBlank, 3, " B1", -1, 0},
        {"\"a\" +1", E::kBlank, 3, " ", -1, 0},
        {"1+", E::kUnexpectedEnd, 2, "", -1, 0},
        {"(1", E::kMissingParenthesis, 2, "", -1, 0},
        {"@ROUND(1)", E::kArgumentCount, 8, ")", 63, 0},
        {"@ROUND(1,2,3)", E::kArgumentCount, 10, ",", 63, 0},
        {"@ABS+1", E::kArgumentCount, 0, "@ABS", 33, 0},     // no parentheses
        {"@CHOOSE(1)", E::kArgumentCount, 9, ")", 48, 0},
        {"@COLS(5)", E::kNeedsReference, 7, ")", 99, 1},
        {"@VLOOKUP(1,2,3)", E::kNeedsReference, 14, ")", 85, 2},
        {"@DSUM(A1..C9,1,5)", E::kNeedsReference, 16, ")", 91, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CompileResult r = CompileText(c.text);
        EXPECT_EQ(r.status, CompileStatus::kSyntax);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(std::string(c.text).substr(r.accepted, r.extent), c.token);
        EXPECT_EQ(r.function, c.function);
        EXPECT_EQ(r.argument, c.argument);
    }
}

// Typed text in the code page, character for character; a character it lacks is refused
// with its position in characters.
TEST(ProgramText, TypedTextInTheCodePage) {
    const struct {
        const char* typed;
        const char* program;  // null: refused
        SyntaxError error;
        int at;
        char32_t character;
    } cases[] = {
        {"1+2", "1+2", SyntaxError::kNone, 0, 0},
        {"\"caf\xC3\xA9\"", "\"caf\x82\"", SyntaxError::kNone, 0, 0},    // é
        {"\"\xC2\xBD\"", "\"\xAB\"", SyntaxError::kNone, 0, 0},          // ½
        {"\"\xC3\xA9\xE2\x82\xAC\"", nullptr, SyntaxError::kNotInCodePage, 2, U'\u20AC'},
        {"\"a\tb\"", nullptr, SyntaxError::kNotInCodePage, 2, U'\t'},
        {"\"\xFF\"", nullptr, SyntaxError::kNotUtf8, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CompileResult failure;
        const std::optional<std::string> text = ProgramText(c.typed, failure);
        ASSERT_EQ(text.has_value(), c.program != nullptr);
        if (text) {
            EXPECT_EQ(*text, c.program);
            continue;
        }
        EXPECT_EQ(failure.status, CompileStatus::kSyntax);
        EXPECT_EQ(failure.error, c.error);
        EXPECT_EQ(failure.accepted, c.at);
        EXPECT_EQ(failure.character, c.character);
    }
}

// "1+(1+(...(1)...))" nested n deep keeps n + 1 operands pending.
std::string Nested(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "1+(";
    s += "1";
    s += std::string(static_cast<size_t>(n), ')');
    return s;
}

TEST_F(ParserTest, NestingBeyondTheValueStackIsRefused) {
    // The text sits at level 1: 49 levels remain for pending operands.
    ASSERT_EQ(sheet::PushString(Nested(48)), sheet::StackStatus::kOk);
    EXPECT_TRUE(Compile().Ok());
    ASSERT_EQ(sheet::PushString(Nested(49)), sheet::StackStatus::kOk);
    CompileResult r = Compile();
    EXPECT_EQ(r.status, CompileStatus::kTooDeep);
    EXPECT_EQ(r.accepted, 3 * 49);  // the innermost operand found no level
    EXPECT_EQ(sheet::StackDepth(), 0);

    // Ten levels in use below the text leave ten fewer.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(sheet::PushInt16(0), sheet::StackStatus::kOk);
    ASSERT_EQ(sheet::PushString(Nested(38)), sheet::StackStatus::kOk);
    EXPECT_TRUE(Compile().Ok());
    ASSERT_EQ(sheet::PushString(Nested(39)), sheet::StackStatus::kOk);
    EXPECT_EQ(Compile().status, CompileStatus::kTooDeep);
    EXPECT_EQ(sheet::StackDepth(), 10);
}

TEST_F(ParserTest, OperatorStackHolds257Entries) {
    auto parenthesised = [](int n) {
        return std::string(static_cast<size_t>(n), '(') + "1" + std::string(static_cast<size_t>(n), ')');
    };
    EXPECT_TRUE(CompileText(parenthesised(257)).Ok());
    const CompileResult r = CompileText(parenthesised(258));
    EXPECT_EQ(r.status, CompileStatus::kTooDeep);
    EXPECT_EQ(r.accepted, 257);
}

TEST_F(ParserTest, CodeMustFitTheCompileBuffer) {
    // STR with n characters is 2 + 2 + n bytes, END 2 more: 2000 bytes for n = 1994.
    const std::string fits = "\"" + std::string(1994, 'x') + "\"";
    const std::string too_long = "\"" + std::string(1995, 'x') + "\"";
    EXPECT_TRUE(CompileText(fits).Ok());
    ResetParser();
    EXPECT_EQ(CompileText(too_long).status, CompileStatus::kTooLong);
    // Behind code already in the buffer there is less room.
    ResetParser();
    ASSERT_TRUE(CompileText("1").Ok());
    EXPECT_EQ(CompileText(fits).status, CompileStatus::kTooLong);
    EXPECT_EQ(g_compile.fill, 6);
}

TEST_F(ParserTest, NestedCompilesContinueAtTheFillPosition) {
    const CompileResult first = CompileText("1+2");
    ASSERT_TRUE(first.Ok());
    EXPECT_EQ(g_compile.start, 0);
    const int fill = g_compile.fill;
    EXPECT_EQ(fill, first.length);
    const Bytes before(g_compile.bytes, g_compile.bytes + fill);

    const CompileResult inner = CompileText("A1");
    ASSERT_TRUE(inner.Ok());
    EXPECT_EQ(g_compile.start, fill);
    EXPECT_EQ(LastCompiled(inner), Code({CellAt(1, 1), O(Op::kEnd)}));
    EXPECT_EQ(Bytes(g_compile.bytes, g_compile.bytes + fill), before);
}

TEST_F(ParserTest, CompileTakesTheTextFromTheValueStack) {
    ASSERT_EQ(sheet::PushInt16(5), sheet::StackStatus::kOk);
    ASSERT_EQ(sheet::PushString("2*A1"), sheet::StackStatus::kOk);
    const CompileResult r = Compile();
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(LastCompiled(r), Code({Int(2), CellAt(1, 1), O(Op::kMul), O(Op::kEnd)}));
    EXPECT_EQ(sheet::StackDepth(), 1);  // the text is popped
    EXPECT_EQ(Compile().status, CompileStatus::kNoText);
    EXPECT_EQ(sheet::StackDepth(), 1);
}

TEST_F(ParserTest, StackLevelOutsideItsBoundsEndsTheProgram) {
    ASSERT_EQ(sheet::StackDepth(), 0);
    core::ResetExitHandlers();  // keep the store for the fixture's checks
    EXPECT_THROW(Compile(), core::ProgramEnd);
    std::string line;
    for (int c = 0; c < 80; ++c) line += static_cast<char>(pc::ScreenCell(0, c) & 0xFF);
    EXPECT_EQ(line.substr(0, 59), "Unexpected error: VPARSE: stack_level > 0 && stack_level <=");
}

}  // namespace
}  // namespace calc
