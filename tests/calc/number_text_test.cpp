/*
 * Checks how typed text becomes a number, through two entry points: TextToNumber, which returns a
 * value, and TopTextToNumber, which replaces the string on top of the value stack. Most tests are
 * tables run through one helper that compares the result type as well as the value, because the
 * same number may come back as 16-bit, 32-bit or double depending on how it was written. The
 * separators and the currency come from the settings passed in, so the same text can be a number
 * under one set and ERR under another.
 */
#include "calc/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "sheet/international.h"
#include "sheet/value_stack.h"

namespace calc {
namespace {

using sheet::ValueType;

// The type is an expectation of its own: AsDouble gives 5 for both "5" and "5.", yet the first
// must be kInt16 and the second kInt32.
struct Case {
    const char* text;
    ValueType type;
    double value;  // ignored for ERR
};

// Failures do not stop the loop, and each names its text, so one run shows all the bad rows.
// Values are compared for exact equality, so an expected literal must be the very double the
// conversion yields.
void ExpectCases(const Case* cases, size_t n, const sheet::International& settings) {
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        const NumberValue v = TextToNumber(c.text, settings);
        EXPECT_EQ(v.type, c.type) << '"' << c.text << '"';
        if (c.type != ValueType::kErr) {
            EXPECT_EQ(v.AsDouble(), c.value) << '"' << c.text << '"';
        }
    }
}

// Plain digits stay 16-bit up to 32759, and a sign, parentheses or a currency leave that width
// alone. A decimal point, exponent, percent or fraction takes the result out of 16 bits even when
// it is whole and small: "5." and "4/2" are kInt32.
TEST(TextToNumber, DefaultSettings) {
    const Case cases[] = {
        {"1,234.5", ValueType::kDouble, 1234.5},
        {"1,23", ValueType::kErr, 0},          // a separator needs three digits after it
        {"1,2345", ValueType::kErr, 0},
        {",123", ValueType::kErr, 0},
        {"12,345,678", ValueType::kInt32, 12345678},
        {"12%", ValueType::kDouble, 0.12},
        {"100%", ValueType::kInt32, 1},        // whole after the percent: 32 bits, not 16
        {"(5)", ValueType::kInt16, -5},
        {"(-5)", ValueType::kErr, 0},
        {"$7", ValueType::kInt16, 7},
        {"7$", ValueType::kInt16, 7},
        {"($7)", ValueType::kInt16, -7},
        {"1 1/2", ValueType::kDouble, 1.5},
        {"-1 1/2", ValueType::kDouble, -1.5},
        {"3/4", ValueType::kDouble, 0.75},
        {"4/2", ValueType::kInt32, 2},
        {"1/0", ValueType::kErr, 0},           // a zero denominator
        {"1 1", ValueType::kErr, 0},
        {"32759", ValueType::kInt16, 32759},   // the 16-bit accumulation's last value
        {"-32759", ValueType::kInt16, -32759},
        {"32760", ValueType::kInt32, 32760},
        {"2147483647", ValueType::kInt32, 2147483647},
        {"2147483648", ValueType::kDouble, 2147483648.0},
        {"1.5", ValueType::kDouble, 1.5},
        {"1.0", ValueType::kInt32, 1},
        {"5.", ValueType::kInt32, 5},
        {".5", ValueType::kDouble, 0.5},
        {"0.1", ValueType::kDouble, 0.1},      // read exactly, not by multiplication
        {"0.3", ValueType::kDouble, 0.3},
        {"1E3", ValueType::kInt32, 1000},
        {"2.5d-1", ValueType::kDouble, 0.25},
        {"1e+2", ValueType::kInt32, 100},
        {"1E1000", ValueType::kErr, 0},        // at most three exponent digits
        {"1E400", ValueType::kErr, 0},         // beyond the doubles
        {"1E-400", ValueType::kInt32, 0},      // below them: zero
        {"1E", ValueType::kErr, 0},
        {"", ValueType::kInt16, 0},
        {"5  ", ValueType::kInt16, 5},         // trailing blanks go
        {" 5", ValueType::kErr, 0},
        {"+5", ValueType::kInt16, 5},
        {"--5", ValueType::kErr, 0},
        {"-", ValueType::kErr, 0},
        {"$", ValueType::kErr, 0},
        {".", ValueType::kErr, 0},
        {"abc", ValueType::kErr, 0},
        {"12a", ValueType::kErr, 0},
    };
    ExpectCases(cases, std::size(cases), sheet::International{});
}

// A number the doubles cannot hold is not a number, but says why (the parser names it).
TEST(TextToNumber, NumbersBeyondTheDoublesSaySo) {
    // The flag is for well-formed numbers that are too large. "1E1000" is refused for its fourth
    // exponent digit, so it counts as malformed, and "1E-400" becomes zero, which is no error.
    const struct {
        const char* text;
        bool out_of_range;
    } cases[] = {
        {"1E400", true},   {"-1E400", true},  {"(1E400)", true}, {"1E308", false},
        {"1E-400", false}, {"1E1000", false}, {"abc", false},    {"1,23", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToNumber(c.text, sheet::International{}).out_of_range, c.out_of_range) << c.text;
}

TEST(TextToNumber, OtherInternationalSettings) {
    sheet::International settings;
    // Point and comma swap roles, so "1.23" fails here: the point now groups thousands and needs
    // three digits after it.
    settings.thousands = '.';
    settings.decimal = ',';
    settings.argument = ';';
    std::strcpy(settings.currency, "DM");
    const Case cases[] = {
        {"1.234,5", ValueType::kDouble, 1234.5},
        {"1,5", ValueType::kDouble, 1.5},
        {"DM5", ValueType::kInt16, 5},
        {"5DM", ValueType::kInt16, 5},
        {"$5", ValueType::kErr, 0},
        {"1.23", ValueType::kErr, 0},
    };
    ExpectCases(cases, std::size(cases), settings);
}

TEST(TextToNumber, ReplacesTheValueStackTop) {
    // The stack is shared state; starting empty makes the depth of 3 and the text offset of 0
    // below meaningful.
    sheet::ResetValueStack();
    ASSERT_EQ(sheet::PushString("1,234.5"), sheet::StackStatus::kOk);
    EXPECT_TRUE(TopTextToNumber());
    EXPECT_EQ(sheet::Top().type, ValueType::kDouble);
    EXPECT_EQ(sheet::Top().slot.number, 1234.5);
    ASSERT_EQ(sheet::PushString("x"), sheet::StackStatus::kOk);
    // A failed conversion still replaces the text, leaving ERR on the same level, so the depth
    // does not change.
    EXPECT_FALSE(TopTextToNumber());
    EXPECT_EQ(sheet::Top().type, ValueType::kErr);
    ASSERT_EQ(sheet::PushString("-12"), sheet::StackStatus::kOk);
    EXPECT_TRUE(TopTextToNumber());
    EXPECT_EQ(sheet::Top().type, ValueType::kInt16);
    // A 16-bit integer is kept in the entry's length field, not in slot.number as the double above
    // is.
    EXPECT_EQ(sheet::Top().length, -12);
    EXPECT_EQ(sheet::StackDepth(), 3);
    // The freed text is reusable: the next string starts where the first string began.
    ASSERT_EQ(sheet::PushString("ab"), sheet::StackStatus::kOk);
    EXPECT_EQ(sheet::Top().start, 0);
    sheet::ResetValueStack();
}

}  // namespace
}  // namespace calc
