/*
 * Reads text as a number and can put the result in place of the value stack's top string.
 * TextToNumber peels off trailing blanks, currency and parentheses, then hands the rest to
 * ReadBody, which takes the sign and either branches to ReadFraction or walks the characters once.
 * That walk builds two results side by side, a 16-bit accumulator and a cleaned digit string:
 * small plain integers use the first, other numbers go through std::from_chars. Scan is the cursor
 * both readers move, and Typed makes the final choice of type.
 */
#include "calc/number_text.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <string>

namespace calc {
namespace {

using sheet::ValueType;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole digits accumulate in 16 bits while the value stays below 3276 before the next
// digit; one digit more would risk passing 32767.
constexpr int kInt16AccumulationLimit = 3276;

struct Scan {
    std::string_view s;
    size_t at = 0;

    bool AtEnd() const { return at >= s.size(); }
    char Peek() const { return AtEnd() ? '\0' : s[at]; }
    bool Take(char c) {
        // Peek gives '\0' at the end too, so the AtEnd test keeps a '\0' argument from matching
        // there.
        if (Peek() != c || AtEnd()) return false;
        ++at;
        return true;
    }
};

NumberValue Err() { return NumberValue{}; }

NumberValue OutOfRange() {
    NumberValue v;
    v.out_of_range = true;
    return v;
}

// A finished value in the smallest type: int16 when allowed, else int32 when whole and in
// range, else double.
NumberValue Typed(double value, bool int16_allowed, int16_t int16) {
    NumberValue v;
    if (!std::isfinite(value)) return OutOfRange();
    if (int16_allowed) {
        v.type = ValueType::kInt16;
        v.int16 = int16;
        return v;
    }
    // The range test must come before the cast, because converting a double outside int32 is
    // undefined. The text "4/2" ends here as the int32 2.
    if (value == std::floor(value) && value >= -2147483648.0 && value <= 2147483647.0) {
        v.type = ValueType::kInt32;
        v.int32 = static_cast<int32_t>(value);
        return v;
    }
    v.type = ValueType::kDouble;
    v.real = value;
    return v;
}

// Plain digits as a double (fractions and whole parts of fractions).
bool ReadDigits(Scan& sc, double& value) {
    const size_t begin = sc.at;
    value = 0;
    while (IsDigit(sc.Peek())) value = value * 10 + (sc.s[sc.at++] - '0');
    return sc.at > begin;
}

// [digits blanks] digits "/" digits, after the sign.
NumberValue ReadFraction(Scan sc, bool negative) {
    double whole = 0;
    double numerator = 0;
    double denominator = 0;
    if (!ReadDigits(sc, numerator)) return Err();
    if (sc.Peek() == ' ') {
        while (sc.Take(' ')) {
        }
        // The first run of digits was the whole part: "1 3/4" reads 1, moves it here, then reads 3
        // and 4, giving 1.75.
        whole = numerator;
        if (!ReadDigits(sc, numerator)) return Err();
    }
    if (!sc.Take('/') || !ReadDigits(sc, denominator) || !sc.AtEnd()) return Err();
    if (denominator == 0) return Err();
    const double value = whole + numerator / denominator;
    return Typed(negative ? -value : value, false, 0);
}

// The power of ten of the first significant digit of a cleaned number ("123e5" is 7).
int DecimalMagnitude(std::string_view digits) {
    const size_t e = digits.find('e');
    int exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view x = digits.substr(e + 1);
        const bool minus = !x.empty() && x.front() == '-';
        // std::from_chars takes no leading '+', so the sign is stripped here and a minus applied
        // afterwards.
        if (!x.empty() && (x.front() == '-' || x.front() == '+')) x.remove_prefix(1);
        std::from_chars(x.data(), x.data() + x.size(), exponent);
        if (minus) exponent = -exponent;
        digits = digits.substr(0, e);
    }
    const size_t point = std::min(digits.find('.'), digits.size());
    const size_t first = digits.find_first_of("123456789");
    // Without a nonzero digit the number is zero, so the result must not look like an overflow to
    // ReadBody.
    if (first == std::string_view::npos) return -1;
    // "0.001" has point 1 and first 4, giving -3; "123" has point 3 and first 0, giving 2.
    const int position = first < point ? static_cast<int>(point - first) - 1
                                        : -static_cast<int>(first - point);
    return position + exponent;
}

NumberValue ReadBody(std::string_view body, const sheet::International& settings,
                     bool negative) {
    Scan sc{body};
    if (sc.Take('-'))
        negative = !negative;
    else
        sc.Take('+');
    if (body.find('/') != std::string_view::npos) return ReadFraction(sc, negative);

    // The digits, cleaned of separators, for the exact conversion.
    std::string digits;
    int accumulator = 0;
    bool int16_fits = true;
    bool decimal_part = false;
    bool any_digit = false;

    // Whole part: a thousands separator needs digits before it and exactly three after.
    while (!sc.AtEnd()) {
        const char c = sc.Peek();
        if (IsDigit(c)) {
            // "32760" stands at 3276 after four digits, so the fifth clears int16_fits; digits
            // still collects the whole text, and the result is an int32.
            if (int16_fits && accumulator < kInt16AccumulationLimit)
                accumulator = accumulator * 10 + (c - '0');
            else
                int16_fits = false;
            digits += c;
            any_digit = true;
            ++sc.at;
        } else if (c == settings.thousands && c != settings.decimal) {
            if (!any_digit) return Err();
            ++sc.at;
            for (int k = 0; k < 3; ++k) {
                if (!IsDigit(sc.Peek())) return Err();
                const char d = sc.s[sc.at++];
                if (int16_fits && accumulator < kInt16AccumulationLimit)
                    accumulator = accumulator * 10 + (d - '0');
                else
                    int16_fits = false;
                digits += d;
            }
            // A fourth digit breaks the grouping: with ',' as the separator "1,234" passes and
            // "1,2345" does not.
            if (IsDigit(sc.Peek())) return Err();
        } else {
            break;
        }
    }
    if (sc.Peek() == settings.decimal && !sc.AtEnd()) {
        ++sc.at;
        decimal_part = true;
        digits += '.';
        while (IsDigit(sc.Peek())) {
            digits += sc.s[sc.at++];
            any_digit = true;
        }
    }
    if (!any_digit) return Err();

    bool exponent = false;
    const char e = sc.Peek();
    if (!sc.AtEnd() && (e == 'E' || e == 'e' || e == 'D' || e == 'd')) {
        ++sc.at;
        exponent = true;
        // std::from_chars knows only 'e' and 'E' as exponent letters, so 'D' is rewritten;
        // DecimalMagnitude also looks for the lower-case 'e'.
        digits += 'e';
        if (sc.Peek() == '-' || sc.Peek() == '+') digits += sc.s[sc.at++];
        int count = 0;
        while (IsDigit(sc.Peek())) {
            digits += sc.s[sc.at++];
            ++count;
        }
        // The limit of three digits also keeps the exponent within the int that DecimalMagnitude
        // parses.
        if (count == 0 || count > 3) return Err();
    }
    const bool percent = sc.Take('%');
    if (!sc.AtEnd()) return Err();

    const bool int16_allowed = int16_fits && !decimal_part && !exponent && !percent;
    if (int16_allowed) {
        // The accumulator never exceeds 32759, so the value fits int16 with either sign.
        const int v = negative ? -accumulator : accumulator;
        return Typed(v, true, static_cast<int16_t>(v));
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a number.
        if (DecimalMagnitude(digits) > 0) return OutOfRange();
        value = 0;
    } else if (ec != std::errc() || end != digits.data() + digits.size()) {
        return Err();
    }
    if (percent) value /= 100;
    return Typed(negative ? -value : value, false, 0);
}

bool StripPrefix(std::string_view& s, std::string_view p) {
    if (p.empty() || s.substr(0, p.size()) != p) return false;
    s.remove_prefix(p.size());
    return true;
}

bool StripSuffix(std::string_view& s, std::string_view p) {
    // The size test must come before the subtraction, which would wrap around for a text shorter
    // than p.
    if (p.empty() || s.size() < p.size() || s.substr(s.size() - p.size()) != p) return false;
    s.remove_suffix(p.size());
    return true;
}

}  // namespace

double NumberValue::AsDouble() const {
    switch (type) {
        case ValueType::kInt16: return int16;
        case ValueType::kInt32: return int32;
        case ValueType::kDouble: return real;
        default: return 0;
    }
}

NumberValue TextToNumber(std::string_view text, const sheet::International& settings) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return Typed(0, true, 0);

    const std::string_view currency = settings.Currency();
    // The || stops at the first match, so at most one currency string is taken: with "$" as the
    // currency, "$5$" leaves "5$", which ReadBody refuses.
    bool currency_seen = StripPrefix(text, currency) || StripSuffix(text, currency);
    bool negative = false;
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        negative = true;
        text = text.substr(1, text.size() - 2);
        // With "$" as the currency, "($5)" loses its parentheses and then the "$"; ReadBody gets
        // "5" with negative set and returns the int16 -5.
        if (!currency_seen) currency_seen = StripPrefix(text, currency) || StripSuffix(text, currency);
        // A sign inside the parentheses would contradict them.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return Err();
    }
    // Only a blank text counts as 0; "()" or a currency string alone leaves nothing here and is
    // ERR.
    if (text.empty()) return Err();
    return ReadBody(text, settings, negative);
}

bool TopTextToNumber() {
    if (!sheet::TopIs(ValueType::kString)) return false;
    // The result holds plain numbers and no view of the text, so it stays valid while the stack's
    // top is replaced below.
    const NumberValue v = TextToNumber(sheet::TopText());
    switch (v.type) {
        case ValueType::kInt16: sheet::ReplaceTopInt16(v.int16); return true;
        case ValueType::kInt32: sheet::ReplaceTopInt32(v.int32); return true;
        case ValueType::kDouble: sheet::ReplaceTopDouble(v.real); return true;
        default: sheet::ReplaceTopErr(); return false;
    }
}

}  // namespace calc
