// The operators on every pair of operand types: integer widths, overflow, strings as 0,
// ERR before NA, "/" and "^", unary minus, comparisons of strings and numbers, the fuzzy
// bit-pattern equality of doubles in memory, "&" and the logical operators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "evaluator_fixture.h"

namespace calc {
namespace {

using testing::EvalTest;

struct Case {
    const char* expression;
    const char* value;
};

class OperatorTest : public EvalTest {
  protected:
    void Check(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(Eval(cases[i].expression), cases[i].value) << cases[i].expression;
    }
    template <size_t N>
    void Check(const Case (&cases)[N]) {
        Check(cases, N);
    }
};

TEST_F(OperatorTest, ArithmeticKeepsIntegersWhileTheyFit) {
    // clang-format off
    const Case cases[] = {
        {"2+3", "int16 5"},
        {"32759+8", "int16 32767"},          // (32760 and above are read as int32)
        {"32759+9", "int32 32768"},          // int16 overflow: the 32-bit result
        {"-32759-9", "int16 -32768"},
        {"-32759-10", "int32 -32769"},
        {"32767+1", "int32 32768"},
        {"181*181", "int16 32761"},
        {"200*200", "int32 40000"},
        {"32768+1", "int32 32769"},          // an int32 operand: int32
        {"40000-40000", "int32 0"},          // stays int32 even when small
        {"2147483647+1", "double 2147483648"},  // int32 overflow: a double
        {"-2147483647-2", "double -2147483649"},
        {"65536*65536", "double 4294967296"},
        {"1.5+1", "double 2.5"},             // any double: a double
        {"1+0.5", "double 1.5"},
        {"2*0.25", "double 0.5"},
        {"40000*0.5", "double 20000"},
        {"3-4.5", "double -1.5"},
    };
    // clang-format on
    Check(cases);
}

TEST_F(OperatorTest, StringsCountAsZeroInArithmetic) {
    const Case cases[] = {
        {"\"abc\"+1", "int16 1"},        {"1-\"abc\"", "int16 1"},
        {"\"abc\"*\"x\"", "int16 0"},    {"\"abc\"+0.5", "double 0.5"},
        {"\"x\"-40000", "int32 -40000"},
    };
    Check(cases);
}

TEST_F(OperatorTest, ErrWinsOverNa) {
    const Case cases[] = {
        {"@NA+@ERR", "ERR"}, {"@ERR+@NA", "ERR"}, {"@NA+1", "NA"},     {"1-@NA", "NA"},
        {"@NA*\"x\"", "NA"}, {"@ERR*0.5", "ERR"}, {"0.5-@NA", "NA"},   {"@NA/0", "NA"},
        {"1/@NA", "NA"},     {"@ERR/@NA", "ERR"}, {"@NA^0", "NA"},     {"2^@ERR", "ERR"},
        {"@NA=1", "NA"},     {"@ERR<@NA", "ERR"}, {"\"a\"=@NA", "NA"}, {"-@NA", "NA"},
        {"-@ERR", "ERR"},
    };
    Check(cases);
}

TEST_F(OperatorTest, DivisionAlwaysGivesADouble) {
    // clang-format off
    const Case cases[] = {
        {"1/2", "double 0.5"},
        {"4/2", "double 2"},
        {"7/2", "double 3.5"},
        {"40000/8", "double 5000"},
        {"\"x\"/2", "double 0"},
        {"1/0", "ERR"},             // an integer divisor of 0: ERR at once
        {"1/\"x\"", "ERR"},         // a string divisor counts as 0
        {"1/(0.5-0.5)", "ERR"},     // a double 0: a floating-point error
        {"1E308/1E-10", "ERR"},     // overflow
    };
    // clang-format on
    Check(cases);
}

TEST_F(OperatorTest, PowerMultipliesForSmallIntegerExponents) {
    const Case cases[] = {
        {"2^0", "int16 1"},
        {"0^0", "int16 1"},
        {"2.5^0", "int16 1"},
        {"2^1", "double 2"},
        {"2^2", "double 4"},
        {"2^3", "double 8"},
        {"3^4", "double 81"},
        {"0.5^3", "double 0.125"},
        {"-2^2", "double 4"},
        {"2^3^2", "double 64"},
        {"2^5", "double 32"},
        {"2^-1", "double 0.5"},
        {"4^0.5", "double 2"},
        {"2^\"x\"", "int16 1"},
        {"\"x\"^2", "double 0"},
        {"2^40000", "ERR"},
        {"0^-1", "ERR"},
        {"(-8)^(1/3)", "ERR"},
        {"40000^2", "double 1.6e+09"},
    };
    Check(cases);
}

// 1.002 to the 4th by multiplication differs from the general power function in the last
// bit: an int16 exponent of 4 multiplies, the same exponent as an int32 does not.
TEST_F(OperatorTest, PowerOfFourIsRepeatedMultiplication) {
    PutNumber(1, 1, 1.002);
    Integer(1, 2, 4);
    const double multiplied = 1.002 * 1.002 * 1.002 * 1.002;
    ASSERT_NE(multiplied, std::pow(1.002, 4.0));
    sheet::StackLevel l{};
    l.type = sheet::ValueType::kDouble;
    l.slot.number = multiplied;
    EXPECT_EQ(Eval("A1^4"), testing::Describe(l));
    l.slot.number = std::pow(1.002, 4.0);
    EXPECT_EQ(Eval("A1^A2"), testing::Describe(l));
}

TEST_F(OperatorTest, UnaryMinus) {
    // clang-format off
    const Case cases[] = {
        {"-(5)", "int16 -5"},
        {"-(-32759-9)", "int32 32768"},               // -(-32768) does not fit 16 bits
        {"-(40000)", "int32 -40000"},
        {"-(-2147483647-1)", "double 2147483648"},    // -(smallest int32) does not fit 32
        {"-1.5", "double -1.5"},
        {"-\"abc\"", "int16 0"},
    };
    // clang-format on
    Check(cases);
}

TEST_F(OperatorTest, ComparisonsGiveInt16) {
    // clang-format off
    const Case cases[] = {
        {"1<2", "int16 1"},     {"2<=2", "int16 1"},    {"3>=4", "int16 0"},
        {"1<>1", "int16 0"},    {"1=1", "int16 1"},     {"2>1", "int16 1"},
        {"40000>32767", "int16 1"}, {"1.5<2", "int16 1"}, {"2=2.0", "int16 1"},
        {"\"abc\"=0", "int16 1"},   // a string compared with a number counts as 0
        {"\"abc\"<1", "int16 1"},
        {"1>\"x\"", "int16 1"},
        {"-0.5<\"x\"", "int16 1"},
    };
    // clang-format on
    Check(cases);
}

TEST_F(OperatorTest, StringComparison) {
    // clang-format off
    const Case cases[] = {
        {"\"abc\"=\"ABC\"", "int16 1"},   // a to z taken as A to Z
        {"\"abc\"<\"abd\"", "int16 1"},
        {"\"ab\"<\"abc\"", "int16 1"},    // the beginning of the other is smaller
        {"\"abc\"<\"ab\"", "int16 0"},
        {"\"abc\">\"ab\"", "int16 1"},
        {"\"a\"<\"[\"", "int16 1"},       // 'A' (65) before '[' (91), though 'a' is 97
        {"\"a\"<\"B\"", "int16 1"},
        {"\"\"<\"a\"", "int16 1"},
        {"\"\"=\"\"", "int16 1"},
        {"\"x\"<>\"X\"", "int16 0"},
    };
    // clang-format on
    Check(cases);
    // Bytes above 127 compare unsigned.
    EXPECT_EQ(Eval("\"\xE9\">\"z\""), "int16 1");
}

// Doubles in memory (cell values, constants) are equal when their bit patterns differ by at
// most 1 in the lowest 16-bit word; a double computed on the coprocessor compares exactly.
TEST_F(OperatorTest, DoublesInMemoryCompareFuzzily) {
    const double third = 0.3;
    PutNumber(1, 1, std::nextafter(third, 1.0));                       // A1: 1 unit above
    PutNumber(1, 2, third);                                            // A2
    PutNumber(1, 3, std::nextafter(std::nextafter(third, 1.0), 1.0));  // A3: 2 units
    PutNumber(1, 4, -third);                                           // A4
    PutNumber(1, 5, -std::nextafter(third, 1.0));                      // A5
    PutNumber(1, 6, -0.0);                                             // A6
    PutNumber(1, 7, std::nextafter(1.0, 2.0));                         // A7
    // clang-format off
    const Case cases[] = {
        {"A1=A2", "int16 1"},
        {"A1<>A2", "int16 0"},
        {"A1>A2", "int16 0"},          // equal, so not greater
        {"A1<=A2", "int16 1"},
        {"A3=A2", "int16 0"},          // two units apart
        {"A3>A2", "int16 1"},
        {"A4=A5", "int16 0"},          // negative numbers compare exactly
        {"A6=0", "int16 1"},           // minus zero equals zero
        {"A7=1", "int16 1"},           // an integer and a double in memory
        {"A1+0=A2", "int16 0"},        // computed on the coprocessor: exact
        {"A7+0=1", "int16 0"},
        {"0.1+0.2=0.3", "int16 0"},
        {"(A1+0)=@IF(1,A2,0)", "int16 1"},  // @IF's spill moves A1+0 into memory first
    };
    // clang-format on
    Check(cases);
}

TEST_F(OperatorTest, TheLowestWordDiffersModulo65536) {
    // Patterns that agree in their upper 48 bits and end in 0xFFFF and 0x0000 are 65535
    // units apart, yet 1 apart modulo 65536: equal.
    const double low = std::bit_cast<double>(uint64_t{0x3FF000000000FFFF});
    const double high = std::bit_cast<double>(uint64_t{0x3FF0000000000000});
    PutNumber(2, 1, low);
    PutNumber(2, 2, high);
    EXPECT_EQ(Eval("B1=B2"), "int16 1");
    EXPECT_EQ(CompareInMemory(low, high), 0);
    EXPECT_EQ(CompareInMemory(high, std::bit_cast<double>(uint64_t{0x3FF0000000000002})), -1);
}

TEST_F(OperatorTest, ConcatenationExaminesTheRightOperandFirst) {
    const Case cases[] = {
        {"\"ab\"&\"cd\"", "string \"abcd\""},
        {"\"\"&\"\"", "string \"\""},
        {"\"a\"&1", "ERR"},
        {"1&\"a\"", "ERR"},
        {"1&1", "ERR"},
        {"\"a\"&@ERR", "ERR"},
        {"\"a\"&@NA", "NA"},
        {"1&@NA", "NA"},
        {"@ERR&@NA", "ERR"},
        {"@NA&@NA", "NA"},
        {"@NA&\"a\"", "NA"},
        {"@ERR&\"a\"", "ERR"},
        {"@NA&1", "ERR"},
        {"@NA&@ERR", "ERR"},
        {"1.5&\"a\"", "ERR"},
    };
    Check(cases);
}

TEST_F(OperatorTest, ConcatenationCutsAt240Characters) {
    const std::string a(200, 'a'), b(200, 'b');
    const std::string joined = Eval("\"" + a + "\"&\"" + b + "\"");
    EXPECT_EQ(joined, "string \"" + a + std::string(40, 'b') + "\"");
}

TEST_F(OperatorTest, LogicalOperatorsReduceBothOperands) {
    const Case cases[] = {
        {"1#AND#1", "int16 1"},    {"1#AND#0", "int16 0"},    {"0#OR#2", "int16 1"},
        {"0#OR#0", "int16 0"},     {"0.5#AND#1", "int16 1"},  {"40000#and#1", "int16 1"},
        {"\"x\"#OR#0", "int16 0"}, {"\"x\"#OR#1", "int16 1"}, {"@NA#AND#0", "NA"},
        {"0#AND#@NA", "NA"},       {"@NA#OR#@ERR", "ERR"},    {"@ERR#AND#1", "ERR"},
        {"1#OR#@ERR", "ERR"},      {"#NOT#0", "int16 1"},     {"#NOT#2", "int16 0"},
        {"#NOT#0.25", "int16 0"},  {"#NOT#\"x\"", "int16 1"}, {"#NOT#@NA", "NA"},
        {"#NOT#@ERR", "ERR"},
    };
    Check(cases);
}

TEST_F(OperatorTest, ResultsOfOperatorsLiveOnTheCoprocessor) {
    PutNumber(1, 1, 2.5);
    EXPECT_EQ(EvalType("A1"), sheet::ValueType::kDouble);   // a cell value: memory
    EXPECT_EQ(EvalType("1.5"), sheet::ValueType::kDouble);  // a constant: memory
    EXPECT_EQ(EvalType("A1*2"), sheet::ValueType::kCoprocessor);
    EXPECT_EQ(EvalType("1/2"), sheet::ValueType::kCoprocessor);
    EXPECT_EQ(EvalType("-A1"), sheet::ValueType::kCoprocessor);
}

}  // namespace
}  // namespace calc
