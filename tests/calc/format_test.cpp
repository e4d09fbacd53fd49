// Value formats: value x format words x field -> display text, one table per family.
// Fields are written as W and T; every text is exactly W + T characters.
#include "calc/format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/international.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"

namespace calc {
namespace {

using V = DisplayValue;

// A word with no flag set. The number of decimals is or-ed into the low bits of word 3, so {kNone,
// 2} is a plain fixed format with two decimals, giving 12345.67.
constexpr uint16_t kNone = 0;
constexpr uint16_t kGeneral = Word2::kGeneral;
constexpr uint16_t kPlus = Word2::kPlusSign;
constexpr uint16_t kDrop = Word3::kDropZeros;
constexpr uint16_t kComma = Word3::kThousands;
// Currency and thousands are separate flags, and "$1,234.50" needs both. The low bits stay clear
// so that a row can or in its decimals.
constexpr uint16_t kMoney = Word3::kCurrency | Word3::kThousands;
constexpr uint16_t kPct = Word3::kPercent;
constexpr uint16_t kSci = Word3::kScientific;
constexpr uint16_t kParens = Word3::kParentheses;
// With this flag the low bits hold a date or time code instead of decimals: in the tables below, 1
// to 5 are dates and 6 to 9 are times.
constexpr uint16_t kDate = Word3::kDateTime;

// The row type that Check takes. Tests that need other columns, such as settings per row, declare
// a local Case, which hides this one inside their body.
struct Case {
    V value;
    FormatWords words;
    int width, trailing;
    const char* text;
};

// Runs every row under one settings object and goes on after a mismatch, so a single run shows all
// the failing rows. The words are printed in hex because they are flag sets, and std::dec is
// restored before W and T.
void Check(std::initializer_list<Case> cases, const FormatSettings& settings) {
    for (const Case& c : cases) {
        const std::string got = FormatValue(c.value, c.words, c.width, c.trailing, settings);
        EXPECT_EQ(got, c.text) << "value " << c.value.AsDouble() << " words " << std::hex
                               << c.words.word2 << '/' << c.words.word3 << std::dec << " W "
                               << c.width << " T " << c.trailing;
    }
}

TEST(NumberToText, GeneralNumberText) {
    struct Case {
        double value;
        const char* text;
    };
    // The rows fix both limits of the fixed notation: 1e-9 and 99999999999999 (14 digits) are
    // written out, while 1e-10 and 1e14 turn scientific. The scientific mantissa keeps its point
    // even with no decimals after it, as in "1.E+14". NaN and infinity have no digits and give
    // ERR.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {100, "100"},
        {-1.5, "-1.5"},
        {123.5, "123.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},  // 15 significant digits hide the binary tail
        {0.0012, "0.0012"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {-123456.789, "-123456.789"},
        {0.000000001, "0.000000001"},  // exponent -8 stays fixed
        {1e-10, "1.E-10"},
        {1.5e-10, "1.5E-10"},
        {-2.5e-12, "-2.5E-12"},
        {99999999999999, "99999999999999"},
        {1e14, "1.E+14"},
        {1e15, "1.E+15"},
        {1234567890123456789.0, "1.23456789012346E+18"},
        {1e300, "1.E+300"},
        {std::numeric_limits<double>::quiet_NaN(), "ERR"},
        {-std::numeric_limits<double>::infinity(), "ERR"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberToText(c.value, '.'), c.text) << c.value;
    // The decimal character passed in replaces the point in the fixed text and also in the
    // scientific mantissa.
    EXPECT_EQ(NumberToText(1.5, ','), "1,5");
    EXPECT_EQ(NumberToText(2.5e-20, ','), "2,5E-20");
}

// The digits a general number text shows, and the decimal exponent of the first of them.
struct ShownDigits {
    // Kept apart from the digits so that a lost or added minus sign counts as a mismatch too.
    bool negative = false;
    // Significant digits only, with no leading or trailing zeros: 0.0012 and 120 both hold "12"
    // and differ in the exponent alone.
    std::string digits;
    int exponent = 0;
    // Lets ASSERT_EQ compare sign, digits and exponent in one step.
    friend bool operator==(const ShownDigits&, const ShownDigits&) = default;
};

// Brings a text in fixed or scientific notation to one normal form, so that the notation chosen by
// NumberToText does not matter in the comparison. "100" and "1.E+2" would both give digits "1" and
// exponent 2. A text of zero leaves the digits empty, so callers must not pass one.
ShownDigits DigitsOfText(std::string_view text) {
    ShownDigits d;
    if (!text.empty() && text[0] == '-') {
        d.negative = true;
        text.remove_prefix(1);
    }
    // Without an 'E' this is npos, and substr(0, npos) below then covers the whole text.
    const size_t e = text.find('E');
    int point = 0;  // digits before the decimal point, leading zeros included
    bool in_fraction = false;
    size_t leading_zeros = 0;
    for (const char c : text.substr(0, e)) {
        if (c == '.') {
            in_fraction = true;
        } else {
            // Zeros count as leading only until the first other digit. Later ones, as in 1002, are
            // significant and go into the digits.
            if (d.digits.empty() && c == '0') {
                ++leading_zeros;
                if (!in_fraction) ++point;
                continue;
            }
            d.digits += c;
            if (!in_fraction) ++point;
        }
    }
    // For "0.0012" the loop counts one place before the point and three leading zeros, so the
    // exponent is 1 - 3 - 1 = -3. For "123456.789" it is 6 - 0 - 1 = 5.
    d.exponent = point - static_cast<int>(leading_zeros) - 1;
    // A scientific text states its exponent, which replaces the counted one. That is right only
    // because the mantissa has a single nonzero digit before the point. std::stoi accepts the sign
    // in "+14" as well as in "-10".
    if (e != std::string_view::npos) d.exponent = std::stoi(std::string(text.substr(e + 1)));
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// 15 significant digits rounded as printf rounds them: to the nearest, a tie to the even one.
ShownDigits DigitsOfPrintf(double value) {
    // The longest text has 22 characters: sign, digit, point, 14 decimals, 'e', exponent sign and
    // three exponent digits. The buffer leaves ample room.
    char text[40];
    // One digit before the point and 14 after it make the 15 significant digits that NumberToText
    // shows.
    std::snprintf(text, sizeof text, "%.14e", value);
    ShownDigits d;
    const std::string_view t(text);
    d.negative = t[0] == '-';
    // Steps over the minus sign, which would otherwise end up among the digits.
    const size_t first = d.negative ? 1 : 0;
    const size_t e = t.find('e');
    for (const char c : t.substr(first, e - first))
        if (c != '.') d.digits += c;
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    d.exponent = std::stoi(std::string(t.substr(e + 1)));
    return d;
}

// The general number text keeps exactly the digits printf's %.14e rounds to, whichever way
// they are worked out: values where rounding is decided in the last place (ties of binary
// fractions, neighbours of powers of ten and of decimal halfway points) and random doubles
// of every magnitude.
TEST(NumberToText, SignificantDigitsRoundAsPrintfDoes) {
    std::vector<double> values;
    // The range runs from 1e-320, a subnormal with few significant bits, up to 1e308, the last
    // power of ten a double can hold.
    for (int e = -320; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        double below = p, above = p;
        // The first pass adds the power itself twice, and the other seven add neighbours on each
        // side. Just below a power of ten, rounding to 15 digits can carry through every nine and
        // raise the exponent, which is where a digit routine easily goes wrong.
        for (int i = 0; i < 8; ++i) {
            values.push_back(below);
            values.push_back(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
        }
    }
    // Odd k only, because an even k gives the same value as k / 2 with the next e. These values
    // are exact in binary, so real ties occur: 2^-22 has 16 digits ending in 5, and the tie goes
    // to the even digit, 2.38418579101562E-7.
    for (int e = -60; e <= 40; ++e)
        for (int k = 1; k <= 999; k += 2) values.push_back(std::ldexp(k, e));  // 2^-22 = 2.384185791015625E-7
    // The fixed seed makes each run test the same values, so a failure can be repeated.
    std::mt19937_64 rng(20240915);
    for (int i = 0; i < 40000; ++i) {
        // 16 digits ending in 5: halfway between two 15-digit texts, but never exactly
        const double halfway = (static_cast<double>(rng() % 900'000'000'000'000) * 10 + 1e15 + 5) *
                               std::pow(10.0, static_cast<int>(rng() % 40) - 30);
        // The value and its closest doubles on both sides: a routine that loses even one unit on
        // the way rounds at least one of the three wrongly.
        values.push_back(std::nextafter(halfway, 0.0));
        values.push_back(halfway);
        values.push_back(std::nextafter(halfway, 1e308));
        // Random bits give random exponents, so very large and very small numbers turn up as often
        // as ordinary ones. Infinities and NaNs are left out because their text is ERR, which has
        // no digits to compare.
        const double any = std::bit_cast<double>(rng());
        if (std::isfinite(any)) values.push_back(any);
        // Shifting by 11 leaves 53 bits, just what a double's significand holds, so the conversion
        // is exact and ldexp changes only the scale.
        values.push_back(std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 110));
        // Sevenths do not terminate in binary or decimal, except when the numerator is a multiple
        // of 7.
        values.push_back(static_cast<double>(rng() % 10'000'000) / 7);
    }
    for (const double v : values) {
        // Some of the random values can be zero, and the two helpers describe zero differently:
        // DigitsOfText gives no digits and exponent -1, DigitsOfPrintf gives "0" and exponent 0.
        if (v == 0) continue;
        // ASSERT rather than EXPECT, since one fault could otherwise print hundreds of thousands
        // of failures. The negated value follows because rounding must not depend on the sign.
        ASSERT_EQ(DigitsOfText(NumberToText(v, '.')), DigitsOfPrintf(v)) << NumberToText(v, '.') << " for " << v;
        ASSERT_EQ(DigitsOfText(NumberToText(-v, '.')), DigitsOfPrintf(-v)) << NumberToText(-v, '.');
    }
}

TEST(FormatValue, FixedCommaCurrencyPercentScientific) {
    const FormatSettings s;
    // A text longer than W turns the whole field to stars, the trailing position included:
    // "$1,234.50" has 9 characters and fits W 9, but its negative needs W 10. Halves round away
    // from zero here, 0.5 to 1 and -2.5 to -3, unlike the ties to even of the general number text.
    // kWholeNumber rounds first and then adds its decimals, giving "-3.0". A carry also moves the
    // exponent: 9.995 with two decimals becomes 1.00E+01.
    Check(
        {
            {V::Number(1234.5), {kNone, kMoney | 2}, 9, 1, "$1,234.50 "},
            {V::Number(1234.5), {kNone, kMoney | 2}, 10, 1, " $1,234.50 "},
            {V::Number(1234.5), {kNone, kMoney | 2}, 8, 1, "*********"},  // one short: stars
            {V::Number(-1234.5), {kNone, kMoney | 2}, 10, 1, "-$1,234.50 "},
            {V::Number(-1234.5), {kNone, kMoney | 2}, 9, 1, "**********"},
            {V::Number(12345.67), {kNone, 2}, 8, 1, "12345.67 "},
            {V::Number(12345.67), {kNone, 2}, 7, 1, "********"},
            {V::Number(-12345.67), {kNone, 2}, 8, 1, "*********"},
            {V::Number(-1.5), {kNone, 2}, 9, 1, "    -1.50 "},
            {V::Number(1234567.891), {kNone, kComma}, 9, 1, "1,234,568 "},
            {V::Number(-1234567.891), {kNone, kComma | 2}, 13, 1, "-1,234,567.89 "},
            {V::Number(999), {kNone, kComma}, 5, 0, "  999"},
            {V::Number(99.995), {kNone, 2}, 6, 1, "100.00 "},
            {V::Number(0.996), {kNone, 2}, 6, 1, "  1.00 "},
            {V::Number(999.5), {kNone, 0}, 6, 1, "  1000 "},
            {V::Number(0.5), {kNone, 0}, 3, 1, "  1 "},
            {V::Number(3), {kNone, Word3::kPointAlways}, 3, 1, " 3. "},
            {V::Number(1.5), {kNone, kDrop | 4}, 5, 1, "  1.5 "},
            {V::Number(2), {kNone, kDrop | 4}, 5, 1, "    2 "},
            {V::Number(2), {kNone, kDrop | Word3::kPointAlways | 4}, 5, 1, "   2. "},
            {V::Number(0.125), {kNone, kPct | 1}, 6, 0, " 12.5%"},
            {V::Number(0.1255), {kNone, kPct | 1}, 6, 0, " 12.6%"},
            {V::Number(-0.5), {kNone, kPct}, 5, 0, " -50%"},
            {V::Number(12.5), {kNone, kPct}, 4, 0, "****"},
            {V::Integer(1), {kNone, kPct}, 5, 0, " 100%"},  // integers are percents too
            {V::Number(9.995), {kNone, kSci | 2}, 9, 1, " 1.00E+01 "},
            {V::Number(-12345), {kNone, kSci | 2}, 9, 1, "-1.23E+04 "},
            {V::Number(0.00012345), {kNone, kSci | 3}, 9, 1, "1.235E-04 "},
            {V::Number(0), {kNone, kSci | 2}, 9, 1, " 0.00E+00 "},
            {V::Number(9.999e99), {kNone, kSci | 2}, 9, 1, "1.00E+100 "},
            {V::Number(1e-99), {kNone, kSci | 2}, 9, 1, " 1.00E-99 "},
            {V::Number(-1e-100), {kNone, kSci | 2}, 9, 1, "**********"},  // exponent past -99
            {V::Number(1e100), {kNone, 2}, 20, 1, "*********************"},  // exponent past 99
            {V::Number(5), {kNone, Word3::kCreditDebit | 2}, 7, 1, " 5.00DR "},
            {V::Number(-5), {kNone, Word3::kCreditDebit | 2}, 7, 1, " 5.00CR "},
            {V::Number(5), {kPlus, 2}, 6, 1, " +5.00 "},
            {V::Number(-5), {kPlus, 2}, 6, 1, " -5.00 "},
            {V::Number(0), {kPlus, 2}, 6, 1, "  0.00 "},  // zero is not positive
            {V::Integer(-42), {kNone, 2}, 7, 1, " -42.00 "},
            {V::Integer(-2147483647 - 1), {kNone, kComma}, 14, 1, "-2,147,483,648 "},
            {V::Number(2.7), {kNone, Word3::kWholeNumber}, 3, 1, "  3 "},
            {V::Number(-2.5), {kNone, Word3::kWholeNumber | 1}, 5, 1, " -3.0 "},
            {V::Number(0.4), {kNone, Word3::kWholeNumber}, 3, 1, "  0 "},
        },
        s);
}

// General format: decimals adapt to W, narrowing retries cut instead of rounding, and the
// fall-back to scientific with W - 7 decimals.
TEST(FormatValue, GeneralFormat) {
    const FormatSettings s;
    // kDrop does two things in general format: it removes trailing zeros, and it refuses a text
    // that would show a nonzero value as zero.
    const FormatWords g{kGeneral, kDrop};
    // The 7 in W - 7 is the room for a sign, one digit, the point, 'E', the exponent sign and two
    // exponent digits. W 11 leaves 4 decimals, so -1234567890123 becomes "-1.2346E+12", exactly 11
    // characters, and the positive number has a blank where the sign would be. W 5 leaves nothing,
    // hence the stars.
    Check(
        {
            {V::Number(0), g, 8, 1, "       0 "},
            {V::Number(0.5), g, 8, 1, "     0.5 "},
            {V::Number(123.456), g, 8, 1, " 123.456 "},
            {V::Integer(-77), g, 8, 1, "     -77 "},
            {V::Number(1.0 / 3), g, 9, 1, "0.3333333 "},
            {V::Number(2.0 / 3), g, 9, 1, "0.6666666 "},      // cut, not rounded
            {V::Number(2.0 / 3), g, 14, 1, " 0.66666666667 "},  // 11 digits, rounded
            {V::Number(1.10000001), g, 9, 1, "1.1000000 "},   // cut digits keep their zeros
            {V::Number(1234567890123.0), g, 11, 1, " 1.2346E+12 "},
            {V::Number(-1234567890123.0), g, 11, 1, "-1.2346E+12 "},
            {V::Number(123456789012.0), g, 11, 1, " 1.2346E+11 "},
            {V::Number(123456789), g, 5, 1, "******"},  // W - 7 not positive
            {V::Number(1e14), g, 15, 1, "100000000000000 "},
            {V::Number(1e14), g, 14, 1, "         1E+14 "},
            {V::Number(1e15), g, 16, 1, "           1E+15 "},  // exponent 16: scientific
            {V::Number(1e20), g, 11, 1, "      1E+20 "},
            {V::Number(1e-9), g, 11, 1, "0.000000001 "},
            {V::Number(1e-10), g, 11, 1, "      1E-10 "},
            {V::Number(0.0000012345), g, 8, 1, "0.000001 "},
            {V::Number(0.0000012345), g, 7, 1, "********"},  // 0.00000 would read as zero
            {V::Number(0.5), g, 2, 1, "***"},
            {V::Number(0.5), {kGeneral, kNone}, 2, 1, " 0 "},  // without 0x0100 it may
            {V::Number(1e20), {kGeneral, kNone}, 11, 1, " 1.0000E+20 "},
            {V::Number(0.5), {kGeneral, kPct}, 4, 0, " 50%"},
            {V::Number(123456.7), {kGeneral, kSci | 3}, 9, 1, "1.235E+05 "},
            {V::Number(123456.7), {kGeneral, kSci | 3}, 8, 1, "1.23E+05 "},  // cut,
            {V::Number(123456.7), {kGeneral, kSci | 3}, 4, 1, "*****"},
        },
        s);
}

// Parentheses and the international settings, with the field taken from the column width.
TEST(FormatValue, ParenthesesAndInternationalSettings) {
    // Parentheses need both the kParens flag in the words and this permission in the settings. The
    // same words under plain show a minus sign.
    FormatSettings parens;
    parens.parentheses_allowed = true;
    FormatSettings plain;
    // Both separators are exchanged and the currency goes behind the number, so a part that still
    // used a fixed '.' or ',' or put the currency first would show up.
    FormatSettings european;
    european.thousands = '.';
    european.decimal = ',';
    european.currency = "DM";
    european.currency_before = false;
    // A currency text of three characters: each of them counts against W, so "-Fr.7" takes 5
    // places.
    FormatSettings long_currency;
    long_currency.currency = "Fr.";
    struct Case {
        const FormatSettings* settings;
        V value;
        FormatWords words;
        // The full width of the column. CellField splits it into W and T, as the expected text
        // depends on that split: in width 11, "($1,234.50)" fills every position, while the
        // positive amount keeps a blank at the end.
        int column_width;
        const char* text;
    };
    const Case cases[] = {
        {&parens, V::Number(-1234.5), {kNone, kMoney | kParens | 2}, 11, "($1,234.50)"},
        {&parens, V::Number(-1234.5), {kNone, kMoney | kParens | 2}, 10, "**********"},
        {&parens, V::Number(1234.5), {kNone, kMoney | kParens | 2}, 11, " $1,234.50 "},
        {&parens, V::Integer(-3), {kNone, kParens}, 4, " (3)"},
        {&parens, V::Number(-5), {kNone, kParens | Word3::kCreditDebit}, 6, " (5)CR"},
        {&plain, V::Number(-1234.5), {kNone, kMoney | kParens | 2}, 11, "-$1,234.50 "},
        {&plain, V::Number(-2.5), {kNone, kParens | Word3::kWholeNumber}, 4, " -3 "},
        {&european, V::Number(1234.5), {kNone, kMoney | 2}, 11, "1.234,50DM "},
        {&european, V::Number(-1234.5), {kNone, kMoney | 2}, 12, "-1.234,50DM "},
        {&european, V::Number(0.125), {kNone, kPct | 1}, 6, " 12,5%"},
        {&european, V::Number(1.0 / 3), {kGeneral, kDrop}, 8, "0,33333 "},
        {&european, V::Number(-12345), {kNone, kSci | 2}, 10, "-1,23E+04 "},
        {&long_currency, V::Number(-7), {kNone, Word3::kCurrency}, 6, "-Fr.7 "},
    };
    for (const Case& c : cases) {
        // CellField gets the value as well as the words, because only a negative number shown in
        // parentheses gives its trailing blank to the closing one.
        const Field f = CellField(c.column_width, c.words, c.value, *c.settings);
        EXPECT_EQ(FormatValue(c.value, c.words, f.width, f.trailing, *c.settings), c.text)
            << c.value.AsDouble() << " in width " << c.column_width;
    }
}

TEST(FormatValue, ZeroDisplayAndZeroText) {
    struct Case {
        int zero_display;
        const char* zero_text;
        V value;
        FormatWords words;
        const char* text;  // W 7, T 1
    };
    // The zero text uses all 8 positions, trailing blank included, and is cut rather than starred
    // when too long. Centring "-" leaves 7 blanks, 4 before and 3 after. kZeroBlank in the words
    // wins over the text, and the text in turn wins over a date format. The value decides, not its
    // display: 0.001 shows as 0.00 but is no zero.
    const Case cases[] = {
        {0, "", V::Number(0), {kNone, 2}, "   0.00 "},
        {0, "", V::Number(-0.0), {kNone, 2}, "   0.00 "},
        {0, "'x", V::Number(0), {kNone, Word3::kZeroBlank | 2}, "        "},
        {0, "", V::Number(5), {kNone, Word3::kZeroBlank | 2}, "   5.00 "},
        {1, "", V::Number(0), {kNone, 2}, "        "},
        {1, "", V::Integer(0), {kNone, 2}, "        "},
        {2, "'none", V::Number(0), {kNone, 2}, "none    "},
        {2, "\"none", V::Number(0), {kNone, 2}, "    none"},
        {2, "^-", V::Number(0), {kNone, 2}, "    -   "},
        {2, "\\-=", V::Number(0), {kNone, 2}, "-=-=-=-="},
        {2, "zero", V::Number(0), {kNone, 2}, "zero    "},
        {2, "'a long zero text", V::Number(0), {kNone, 2}, "a long z"},
        {2, "'", V::Number(0), {kNone, 2}, "        "},
        {2, "'x", V::Number(0), {kNone, Word3::kZeroBlank | 2}, "        "},
        {2, "'x", V::Number(0), {kNone, kDate | 1}, "x       "},
        {2, "'x", V::Number(0.001), {kNone, 2}, "   0.00 "},
        {1, "'x", V::Number(0), {kNone, 2}, "x       "},  // every non-zero mode shows the text
    };
    for (const Case& c : cases) {
        // Fresh settings for each row, so that no mode or text carries over from the row before.
        FormatSettings s;
        s.zero_display = c.zero_display;
        s.zero_text = c.zero_text;
        EXPECT_EQ(FormatValue(c.value, c.words, 7, 1, s), c.text)
            << "mode " << c.zero_display << " text \"" << c.zero_text << "\"";
    }
}

TEST(FormatValue, ErrAndNa) {
    const FormatSettings s;
    // ERR needs W 3 and NA needs W 2, whatever the format: date and bar words show the same texts,
    // aligned to the right. An infinite number is not treated as ERR here, as it is in
    // NumberToText, but fills the field with stars.
    Check(
        {
            {V::Err(), {kNone, 2}, 3, 1, "ERR "},
            {V::Err(), {kNone, 2}, 8, 1, "     ERR "},
            {V::Err(), {kNone, 2}, 2, 1, "***"},
            {V::Na(), {kNone, 2}, 2, 1, "NA "},
            {V::Na(), {kNone, 2}, 1, 1, "**"},
            {V::Na(), {kNone, kDate | 1}, 9, 1, "       NA "},
            {V::Err(), {Word2::kBar, kNone}, 4, 1, " ERR "},
            {V::Number(std::numeric_limits<double>::infinity()), {kNone, 2}, 4, 1, "*****"},
        },
        s);
}

TEST(FormatValue, Dates) {
    struct Case {
        // Affects codes 4 and 5 only in these rows: 1 puts the month first, 0 and 2 the day first,
        // 3 does so with dots, and 4 puts the year first with dashes.
        int date_setting;
        double serial;
        int code;
        int width;
        const char* text;  // T 1
    };
    // Serial 60 is a 29 February that 1900 did not have, so every later date is one higher than a
    // true day count. Valid serials run from 0 to 73050, and a fraction is ignored. Years from
    // 2000 on take four digits, so code 1 needs W 11 for 2005 but only W 9 for 1900.
    const Case cases[] = {
        {0, 60, 1, 9, "29-Feb-00 "},  // the 1900 leap day
        {0, 61, 1, 9, "01-Mar-00 "},
        {0, 1, 1, 9, "01-Jan-00 "},
        {0, 0, 1, 9, "00-Jan-00 "},
        {0, 60.75, 1, 9, "29-Feb-00 "},
        {0, 36525, 1, 9, "31-Dec-99 "},
        {0, 38353, 1, 11, "01-Jan-2005 "},
        {0, 73050, 1, 11, "31-Dec-2099 "},
        {0, 73051, 1, 11, "************"},
        {0, -1, 1, 11, "************"},
        {0, 60, 1, 8, "*********"},
        {0, 60, 0, 9, "29-Feb-00 "},  // code 0 reads as code 1
        {0, 60, 2, 6, "29-Feb "},
        {0, 60, 3, 6, "Feb-00 "},
        {0, 38353, 3, 8, "Jan-2005 "},
        {1, 60, 4, 8, "02/29/00 "},
        {0, 60, 4, 8, "29/02/00 "},
        {2, 60, 4, 8, "29/02/00 "},
        {3, 60, 4, 8, "29.02.00 "},
        {4, 60, 4, 8, "00-02-29 "},
        {4, 38353, 4, 10, "2005-01-01 "},
        {1, 38353, 4, 10, "01/01/2005 "},
        {1, 60, 5, 5, "02/29 "},
        {2, 60, 5, 5, "29/02 "},
        {3, 60, 5, 5, "29.02 "},
        {4, 60, 5, 5, "02-29 "},
        {4, 73050, 5, 5, "12-31 "},
    };
    for (const Case& c : cases) {
        FormatSettings s;
        s.date_setting = c.date_setting;
        // The cast is needed because c.code is not a constant, and braces do not allow narrowing
        // an int to uint16_t. Constant words such as kMoney | 2 pass without one because their
        // value is known to fit.
        const FormatWords w{kNone, static_cast<uint16_t>(kDate | c.code)};
        EXPECT_EQ(FormatValue(V::Number(c.serial), w, c.width, 1, s), c.text)
            << c.serial << " code " << c.code << " setting " << c.date_setting;
    }
}

TEST(FormatValue, Times) {
    // 13:05:09 as a fraction of a day: 13 * 3600 + 5 * 60 + 9 = 47109 seconds out of 86400.
    const double t130509 = 47109 / 86400.0;
    struct Case {
        int time_setting;
        double value;
        int code;
        const char* text;  // W 11, T 1
    };
    // The time is rounded to whole seconds before it is split up: 0.99999 is 86399.1 seconds and
    // stays 23:59:59, while 0.999995 is 86399.6, becomes 86400 and wraps to 00:00:00. The whole
    // part of a serial is ignored. Code 15 reads as 9, and the time setting changes only the
    // 24-hour codes. A negative value gives stars.
    const Case cases[] = {
        {1, t130509, 6, "01:05:09 PM "},
        {1, t130509, 7, "   01:05 PM "},
        {1, t130509, 8, "   13:05:09 "},
        {0, t130509, 8, "   13:05:09 "},
        {2, t130509, 8, "   13.05.09 "},
        {3, t130509, 8, "   13,05,09 "},
        {4, t130509, 8, "  13h05m09s "},
        {4, t130509, 9, "     13h05m "},
        {1, t130509, 9, "      13:05 "},
        {1, t130509, 15, "      13:05 "},
        {4, t130509, 6, "01:05:09 PM "},  // the 12-hour codes always use ":"
        {1, 38353 + t130509, 8, "   13:05:09 "},
        {1, 0, 6, "12:00:00 AM "},
        {1, 0.5, 6, "12:00:00 PM "},
        {1, 0.5, 8, "   12:00:00 "},
        {1, 1 / 24.0, 7, "   01:00 AM "},
        {1, 0.99999, 6, "11:59:59 PM "},
        {1, 0.99999, 8, "   23:59:59 "},
        {1, 0.999995, 8, "   00:00:00 "},  // rounds up to midnight, never 24:00:00
        {1, 0.999995, 6, "12:00:00 AM "},
        {1, -0.25, 8, "************"},
    };
    for (const Case& c : cases) {
        FormatSettings s;
        s.time_setting = c.time_setting;
        const FormatWords w{kNone, static_cast<uint16_t>(kDate | c.code)};
        EXPECT_EQ(FormatValue(V::Number(c.value), w, 11, 1, s), c.text)
            << c.value << " code " << c.code << " setting " << c.time_setting;
    }
    const FormatSettings s;
    // "01:05:09 PM" has 11 characters, so W 10 is one short even though T adds an eleventh
    // position.
    EXPECT_EQ(FormatValue(V::Number(t130509), {kNone, kDate | 6}, 10, 1, s), "***********");
}

TEST(FormatValue, YesNoAndBar) {
    FormatSettings comma;
    comma.decimal = ',';
    const FormatSettings s;
    const FormatWords yes_no{Word2::kYesNo, kNone};
    const FormatWords bar{Word2::kBar, kNone};
    // The bar has one sign for each whole unit, cut toward zero, so 3.7 gives three and -2.9 gives
    // two. Below one unit it shows the decimal character instead. It starts at the left and may
    // fill W + T, so 6 fits in 5 + 1 and 7 does not. Any nonzero number is a Y, even -0.1.
    Check(
        {
            {V::Number(5), yes_no, 3, 1, "  Y "},
            {V::Number(-0.1), yes_no, 3, 1, "  Y "},
            {V::Integer(0), yes_no, 3, 1, "  N "},
            {V::Number(1), yes_no, 0, 1, "*"},
            {V::Number(3.7), bar, 5, 1, "+++   "},
            {V::Number(-2), bar, 5, 1, "--    "},
            {V::Number(-2.9), bar, 5, 1, "--    "},
            {V::Number(0), bar, 5, 1, ".     "},
            {V::Number(0.9), bar, 5, 1, ".     "},
            {V::Number(6), bar, 5, 1, "++++++"},  // the bar may use the trailing blank
            {V::Number(7), bar, 5, 1, "******"},
            {V::Number(-1e300), bar, 5, 1, "******"},
        },
        s);
    // The mark for a bar without any unit is the decimal character of the settings, not a fixed
    // point.
    Check({{V::Number(0.2), bar, 3, 1, ",   "}}, comma);
}

// Whatever the value, words and field, the text is exactly W + T characters.
TEST(FormatValue, AlwaysFillsTheField) {
    const FormatSettings s;
    // Values at the edges: both zeros, numbers with 309 digits, the smallest subnormal, a time on
    // the last valid date, and both ends of int32. The smallest int32 has no positive counterpart
    // in 32 bits.
    const V values[] = {
        V::Number(0),       V::Number(-0.0),    V::Number(1e308),  V::Number(-1e308),
        V::Number(4.9e-324), V::Number(-123.456), V::Number(0.5),   V::Number(73050.5),
        V::Integer(-2147483647 - 1), V::Integer(2147483647), V::Err(), V::Na(),
    };
    // One entry or more for each display family, some with 15 decimals, so that texts far longer
    // than the field occur as well as short ones.
    const FormatWords words[] = {
        {kNone, 0},           {kNone, 15},           {kGeneral, kDrop},
        {kGeneral, kNone},    {kPlus, kMoney | 15},   {kNone, kSci | 15},
        {kNone, kPct | kDrop | 3}, {kNone, kParens | Word3::kCreditDebit | 2},
        {kNone, kDate | 1},   {kNone, kDate | 6},     {kNone, kDate | 8},
        {Word2::kBar, 0},     {Word2::kYesNo, 0},     {kGeneral, Word3::kWholeNumber},
    };
    FormatSettings parens = s;
    parens.parentheses_allowed = true;
    // 12 values, 14 pairs of words, 21 widths, 2 trailing counts and 2 settings make 14112 texts.
    // Width 0 is included, where nothing but the trailing position is left.
    for (const V& v : values) {
        for (const FormatWords& w : words) {
            for (int width = 0; width <= 20; ++width) {
                for (int trailing = 0; trailing <= 1; ++trailing) {
                    // The cast gives both pointers the same type. &s is already a pointer to const
                    // and &parens is not, and a braced list in a range-for needs a single element
                    // type.
                    for (const FormatSettings* settings : {&s, static_cast<const FormatSettings*>(&parens)}) {
                        const std::string text = FormatValue(v, w, width, trailing, *settings);
                        ASSERT_EQ(text.size(), static_cast<size_t>(width + trailing))
                            << v.AsDouble() << ' ' << w.word2 << '/' << w.word3 << " W " << width;
                    }
                }
            }
        }
    }
    // Negative sizes count as 0 and give an empty text. Converted to size_t unchecked, they would
    // become huge lengths.
    EXPECT_EQ(FormatValue(V::Number(1), {kNone, 0}, -3, -1, s), "");
}

TEST(FormatDateTime, TemplateTextsAndOtherWords) {
    FormatSettings s;
    s.zero_display = 1;  // FormatDateTime does not blank zeros
    // FormatValue in mode 1 with an empty zero text would return blanks for this value.
    EXPECT_EQ(FormatDateTime(V::Number(0), {kNone, kDate | 8}, 8, 0, s), "00:00:00");
    EXPECT_EQ(FormatDateTime(V::Number(61), {kNone, kDate | 1}, 9, 0, s), "01-Mar-00");
    // Words without kDate get the ordinary number format, here two decimals in 5 + 1 positions.
    EXPECT_EQ(FormatDateTime(V::Number(1.5), {kNone, 2}, 5, 1, s), " 1.50 ");
    EXPECT_EQ(FormatDateTime(V::Err(), {kNone, kDate | 1}, 4, 0, s), " ERR");
}

TEST(CellField, WidthAndTrailingBlank) {
    FormatSettings parens;
    parens.parentheses_allowed = true;
    const FormatSettings plain;
    struct Case {
        const FormatSettings* settings;
        int column_width;
        FormatWords words;
        V value;
        int width, trailing;
    };
    // W + T equals the column width in every row. The trailing blank is given up for a percent
    // format, and for a negative number whose parentheses are both asked for and allowed. ERR is
    // not negative and keeps it. Width 1 leaves W 0 and T 1, and width 0 leaves nothing, so
    // neither part goes below zero.
    const Case cases[] = {
        {&plain, 9, {kNone, 2}, V::Number(-1), 8, 1},
        {&plain, 9, {kNone, kPct}, V::Number(1), 9, 0},
        {&parens, 9, {kNone, kParens}, V::Number(-1), 9, 0},
        {&parens, 9, {kNone, kParens}, V::Integer(-1), 9, 0},
        {&parens, 9, {kNone, kParens}, V::Number(1), 8, 1},
        {&parens, 9, {kNone, kParens}, V::Err(), 8, 1},
        {&plain, 9, {kNone, kParens}, V::Number(-1), 8, 1},  // parentheses not allowed
        {&plain, 1, {kNone, 2}, V::Number(1), 0, 1},
        {&plain, 0, {kNone, 2}, V::Number(1), 0, 0},
        {&plain, 0, {kNone, kPct}, V::Number(1), 0, 0},
    };
    for (const Case& c : cases) {
        const Field f = CellField(c.column_width, c.words, c.value, *c.settings);
        EXPECT_EQ(f.width, c.width) << c.column_width << ' ' << c.words.word3;
        EXPECT_EQ(f.trailing, c.trailing) << c.column_width << ' ' << c.words.word3;
    }
}

// These tests write to worksheet state, settings and strings that belong to the whole program, so
// everything is reset before and after each of them.
class FormatStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        sheet::ResetWorksheetState();
        sheet::ResetSettingsBlock();
        sheet::ResetSettingsStrings();
    }
    // The same reset again, so that tests run later in this program do not see values left behind.
    void TearDown() override { SetUp(); }
};

TEST_F(FormatStateTest, GlobalWordsOfTheWindow) {
    // Each window has a 2-byte entry at base + 2 * window, with word 2 in the table at 0x129C and
    // word 3 in the one at 0x12A2. The bases are 6 bytes apart, so an entry for window 3 in the
    // first table would fall on the start of the second.
    sheet::SetStateWord(0x129C + 2, 0x0100);  // window 1: general
    sheet::SetStateWord(0x12A2 + 2, 0x0101);
    sheet::SetStateWord(0x129C + 4, 0x0000);  // window 2: two decimals
    sheet::SetStateWord(0x12A2 + 4, 0x0002);
    struct Case {
        uint16_t word2, word3;
        bool text_cell;
        int window;
        FormatWords words;
    };
    // The rows with 0x0200 in word 2 take both words from the window, and nothing of their own
    // remains: 0x4200/0x0003 becomes 0x0100/0x0101 in window 1. Without that bit the cell's words
    // come back unchanged.
    const Case cases[] = {
        {0x0000, 0x0003, false, 1, {0x0000, 0x0003}},
        {0x4200, 0x0003, false, 1, {0x0100, 0x0101}},
        {0x4200, 0x0003, false, 2, {0x0000, 0x0002}},
        {0x4200, 0x0003, true, 1, {0x4200, 0x0003}},  // text cells keep their own words
        {0x0200, 0x0000, false, 3, {0x0000, 0x0000}},  // no such window: no global words
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CellFormatWords(c.word2, c.word3, c.text_cell, c.window), c.words)
            << std::hex << c.word2 << '/' << c.word3 << " window " << c.window;
    }
}

TEST_F(FormatStateTest, CurrentSettingsComeFromTheBlockAndStrings) {
    sheet::g_settings.thousands_separator = '.';
    sheet::g_settings.decimal_point = ',';
    // 0 puts the currency behind the number, which is why currency_before is expected to be false
    // below.
    sheet::g_settings.currency_position = 0;
    sheet::SetSettingsCurrency("DM");
    // Must follow the separators, the currency position and the currency text, since it is what
    // carries them over to the international values. The fields set after it take effect without
    // another such call.
    sheet::UpdateInternationalFromSettings();
    sheet::g_settings.negative_parentheses = 1;
    sheet::g_settings.zero_display = 2;
    sheet::g_settings.date_setting = 3;
    sheet::g_settings.time_setting = 4;
    sheet::SetSettingsString(sheet::kZeroTextString, "^nil");
    const FormatSettings s = CurrentFormatSettings();
    EXPECT_EQ(s.thousands, '.');
    EXPECT_EQ(s.decimal, ',');
    EXPECT_EQ(s.currency, "DM");
    EXPECT_FALSE(s.currency_before);
    EXPECT_TRUE(s.parentheses_allowed);
    EXPECT_EQ(s.zero_display, 2);
    EXPECT_EQ(s.zero_text, "^nil");
    EXPECT_EQ(s.date_setting, 3);
    EXPECT_EQ(s.time_setting, 4);
    // Without a second argument the decimal character comes from the current settings, here the
    // comma.
    EXPECT_EQ(NumberToText(1.25), "1,25");
    // All the pieces at once: a parenthesis, "1.234,50", "DM" and the closing parenthesis are 1 +
    // 8 + 2 + 1 = 12 characters and fill W exactly.
    EXPECT_EQ(FormatValue(V::Number(-1234.5), {kNone, kMoney | kParens | 2}, 12, 0, s),
              "(1.234,50DM)");
}

TEST(DisplayValueOf, StackLevelsAndCells) {
    sheet::StackLevel level{};
    level.type = sheet::ValueType::kInt16;
    // An int16 level keeps its value in length, not in the slot. Reading the slot would give the 0
    // left by the initialization.
    level.length = -5;
    EXPECT_EQ(DisplayValueOf(level)->integer, -5);
    level.type = sheet::ValueType::kInt32;
    // 70000 does not fit in 16 bits, so a value cut to an int16 on the way would show up here.
    level.slot.integer = 70000;
    EXPECT_EQ(DisplayValueOf(level)->integer, 70000);
    level.type = sheet::ValueType::kCoprocessor;
    level.slot.number = 2.5;
    EXPECT_EQ(DisplayValueOf(level)->number, 2.5);
    // The slot still holds 2.5 from above; the type alone decides that this is ERR.
    level.type = sheet::ValueType::kErr;
    EXPECT_EQ(DisplayValueOf(level)->kind, V::Kind::kErr);
    // Strings and ranges have no numeric display, so the result is an empty optional. Callers must
    // check it before they dereference it.
    level.type = sheet::ValueType::kString;
    EXPECT_FALSE(DisplayValueOf(level).has_value());
    level.type = sheet::ValueType::kRange;
    EXPECT_FALSE(DisplayValueOf(level).has_value());

    using sheet::CellFlags;
    sheet::CellRecord record{};
    record.flags = CellFlags::kNumber;
    record.SetNumber(-0.25);
    EXPECT_EQ(DisplayValueOfCell(record)->number, -0.25);
    // The formula flag says where the number came from and does not change how it is displayed.
    record.flags = CellFlags::kInteger | CellFlags::kFormula;
    record.SetInteger(12);
    EXPECT_EQ(DisplayValueOfCell(record)->integer, 12);
    // The flags decide before the stored number does: the record still holds 12, yet kNa makes it
    // NA. In the same way kErr wins over kText below, and kBlank hides a number altogether.
    record.flags = CellFlags::kNumber | CellFlags::kNa;
    EXPECT_EQ(DisplayValueOfCell(record)->kind, V::Kind::kNa);
    record.flags = CellFlags::kText | CellFlags::kErr;
    EXPECT_EQ(DisplayValueOfCell(record)->kind, V::Kind::kErr);
    record.flags = CellFlags::kNumber | CellFlags::kBlank;
    EXPECT_FALSE(DisplayValueOfCell(record).has_value());
    // Plain text without an error flag gives no value, unlike the text cell with kErr above.
    record.flags = CellFlags::kText;
    EXPECT_FALSE(DisplayValueOfCell(record).has_value());
}

}  // namespace
}  // namespace calc
