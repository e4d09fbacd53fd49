// Formula text from stored code: what compiles back to the same code, with the
// parentheses the binding strengths need and the constructs the parser's code shapes stand
// for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/app_functions.h"
#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "core/program_end.h"
#include "sheet/range_names.h"
#include "sheetbuild/commands.h"
#include "sheetbuild/formula_text.h"

namespace sheetbuild {
namespace {

class FormulaTextTest : public ::testing::Test {
  protected:
    void SetUp() override { PrepareWorksheet(); }
    void TearDown() override { core::ResetExitHandlers(); }

    static std::vector<uint8_t> Compile(const std::string& text) {
        std::vector<uint8_t> code;
        calc::CompileResult result;
        EXPECT_TRUE(CompileStored(text, code, result)) << text;
        return code;
    }
};

// Each text compiles, reads back as the expected text, and that text compiles to the same
// code.
TEST_F(FormulaTextTest, TextsCompileBackToTheirCode) {
    struct Case {
        const char* typed;
        const char* text;  // as it reads back
    };
    const Case cases[] = {
        {"+B3*2", "+B3*2"},
        {"(B3)*2", "+B3*2"},
        {"2*B3", "2*B3"},
        {"-B3", "-B3"},
        {"+B3-(C3+D3)", "+B3-(C3+D3)"},  // the right operand first: reversed subtraction
        {"+A1-B1*C1", "+A1-B1*C1"},
        {"+A1/(B1/C1)", "+A1/(B1/C1)"},  // reversed division keeps its parentheses
        {"(A1+B1)*(C1+D1)", "(A1+B1)*(C1+D1)"},
        {"+A1/B1/C1", "+A1/B1/C1"},
        {"+A1^2^3", "+A1^2^3"},  // every operator groups from the left
        {"+A1^(2^3)", "+A1^(2^3)"},
        {"-2^2", "-2^2"},  // unary minus binds more strongly than ^
        {"-(2^2)", "-(2^2)"},
        {"-(A1+B1)", "-(A1+B1)"},
        {"+A1<B1+C1", "+B1+C1>A1"},  // reordered: the mirrored comparison reads so
        {"+A1>=B1*C1", "+B1*C1<=A1"},
        {"+B1+C1>A1", "+B1+C1>A1"},
        {"+A1=B1#AND#C1", "+A1=B1#AND#C1"},
        {"+A1#OR#(B1#AND#C1)", "+B1#AND#C1#OR#A1"},
        {"(A1#OR#B1)#AND#C1", "+A1#OR#B1#AND#C1"},  // one level, from the left
        {"#NOT#A1=1", "#NOT#A1=1"},
        {"#NOT#(A1#AND#B1)", "#NOT#(A1#AND#B1)"},
        {"+A1&\"x\"&B1", "+A1&\"x\"&B1"},
        {"+\"say \"\"hi\"\"\"", "+\"say \"\"hi\"\"\""},
        {"+A1..B3+1", "+A1+1"},  // a range as a value stands for its first cell
        {"3.5", "+3.5"},         // a formula that would read as a number
        {"0.1*A1", "0.1*A1"},
        {"100000*A1", "100000*A1"},
        {"+A1*5.0", "+A1*5.0"},  // a 32-bit constant that a 16-bit one would hold
        {"+A1*1E+20", "+A1*1e+20"},
        {"+5", "+5"},  // a constant formula is not a number cell
        {"@PI", "@PI"},
        {"@TRUE", "@TRUE"},
        {"@SIN(A1)", "@SIN(A1)"},
        {"@ROUND(A1*2,B1+C1)", "@ROUND(A1*2,B1+C1)"},
        {"@MOD(A1,B1*C1)", "@MOD(A1,B1*C1)"},
        {"@PMT(A1,A2/12,A3*12)", "@PMT(A1,A2/12,A3*12)"},
        {"@IF(A1,B1,C1)", "@IF(A1,B1,C1)"},
        {"@IF(A1>0,@IF(B1,1,2),3)", "@IF(A1>0,@IF(B1,1,2),3)"},
        {"@CHOOSE(A1,1,B1+2,\"c\")", "@CHOOSE(A1,1,B1+2,\"c\")"},
        {"@SUM(A1..A3,B1,5)", "@SUM(A1..A3,B1,5)"},
        {"@COUNT(A1)", "@COUNT(A1)"},
        {"@MAX(A1..A3)-@MIN(B1..B3)", "@MAX(A1..A3)-@MIN(B1..B3)"},
        {"@SUM(@MAX(A1..A2),1)", "@SUM(@MAX(A1..A2),1)"},
        {"@AVG(A1..A2,3)", "@AVG(A1..A2,3)"},
        {"@STD(A1..A9)", "@STD(A1..A9)"},
        {"@VLOOKUP(A1,B1..C5,2)", "@VLOOKUP(A1,B1..C5,2)"},
        {"@NPV(0.1,A1..A5)", "@NPV(0.1,A1..A5)"},
        {"@INDEX(A1..C5,1,2)", "@INDEX(A1..C5,1,2)"},
        {"@DSUM(A1..C5,1,E1..E2)", "@DSUM(A1..C5,1,E1..E2)"},
        {"@COLS(A1..C3)", "@COLS(A1..C3)"},
        {"@CELL(\"type\",A1)", "@CELL(\"type\",A1)"},
        {"@@(\"A1\")", "@@(\"A1\")"},
        {"@SUM(@@(\"A1..B2\"))", "@SUM(@@(\"A1..B2\"))"},
        {"@APP(1,A1..B2,A3)", "@APP(1,A1..B2,A3)"},
        {"@TAX(A1,2)", "@TAX(A1,2)"},  // an application function
        {"@tax(a1)", "@TAX(A1)"},
        {"@sum(b5..b9)", "@SUM(B5..B9)"},
        {"+RATE*TABLE", "+RATE*D1"},  // a range used as a value: its first cell
        {"@SUM(TABLE)", "@SUM(TABLE)"},
    };
    ASSERT_TRUE(calc::RegisterAppFunction(160, "@TAX"));
    ASSERT_EQ(sheet::CreateName("RATE", {2, 5, 2, 5}), sheet::NameStatus::kOk);
    ASSERT_EQ(sheet::CreateName("TABLE", {4, 1, 6, 9}), sheet::NameStatus::kOk);
    const NameForRange names = [](const sheet::CellRange& r) -> std::optional<std::string> {
        if (r.first_column == 2 && r.first_row == 5 && r.last_column == 2 && r.last_row == 5)
            return "RATE";
        if (r.first_column == 4 && r.first_row == 1 && r.last_column == 6 && r.last_row == 9)
            return "TABLE";
        return std::nullopt;
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> code = Compile(c.typed);
        const FormulaText t = ExpressionText(code, names);
        ASSERT_TRUE(t.ok) << c.typed << ": " << t.error;
        EXPECT_EQ(t.text, c.text) << c.typed;
        EXPECT_EQ(Compile(t.text), code) << c.typed << " read back as " << t.text;
    }
}

TEST_F(FormulaTextTest, FormulaStartsAndSingleReferences) {
    struct Case {
        const char* typed;
        bool integers;
        const char* text;
    };
    const Case cases[] = {
        {"+B3", false, "+B3"},  // a single reference: the cell follows the length word
        {"+B3*2", true, "+B3*2"},
        {"@SUM(A1..A3)", false, "@SUM(A1..A3)"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> formula =
            calc::MakeFormulaCode(4, 7, Compile(c.typed), c.integers);
        bool integers = !c.integers;
        const FormulaText t = FormulaCodeText(formula, integers);
        ASSERT_TRUE(t.ok) << c.typed << ": " << t.error;
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(integers, c.integers);
    }
    bool integers = false;
    EXPECT_FALSE(FormulaCodeText(Compile("+B3"), integers).ok);  // no formula start
}

// Code the parser does not make gets no text and says why.
TEST_F(FormulaTextTest, CodeWithoutText) {
    auto code = [](std::initializer_list<uint16_t> words,
                   std::initializer_list<uint8_t> tail = {}) {
        std::vector<uint8_t> c;
        for (const uint16_t w : words) {
            c.push_back(static_cast<uint8_t>(w));
            c.push_back(static_cast<uint8_t>(w >> 8));
        }
        c.insert(c.end(), tail.begin(), tail.end());
        return c;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        const char* error;
    };
    const Case cases[] = {
        {"an invalid reference", code({302, 0, 0}), "operation 302"},
        {"an operand missing", code({9, 508}), "an operand is missing"},
        {"two operands left", code({5, 1, 5, 2, 508}), "the code leaves 2 operands"},
        {"a cut operand", code({1, 0}), "cut short"},
        {"an accumulation alone", code({5, 1, 467, 508}), "outside an aggregate"},
        {"a range to the last row", code({454, 2}, {0, 0, 1, 0, 0, 0}), "the sheet's last row"},
        {"@IF without its jump", code({5, 1, 472, 4, 5, 2, 508}), "@IF without the jump"},
        {"a negative constant", code({5, 0xFFFF, 508}), "the constant -1 has no text"},
        // The build tool's combined operations (A1+2 as one operation) are not the parser's.
        {"a combined operation",
         {0x01, 0x00, 0x00, 0x01, 0x00, 0x10, 0x01, 0x02, 0x00, 0xFC, 0x01},
         "operation 272"},
    };
    for (const Case& c : cases) {
        const FormulaText t = ExpressionText(c.code);
        EXPECT_FALSE(t.ok) << c.what << " gave " << t.text;
        EXPECT_NE(t.error.find(c.error), std::string::npos) << c.what << ": " << t.error;
    }
}

}  // namespace
}  // namespace sheetbuild
