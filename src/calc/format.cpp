#include "calc/format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "calc/dates.h"
#include "sheet/international.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"

namespace calc {
namespace {

using sheet::CellFlags;
using sheet::ValueType;

constexpr int kSignificantDigits = 15;
constexpr int kMaxExponent = 99;           // digit texts with larger exponents do not show
constexpr int kGeneralFixedLow = -8;       // general format stays fixed for these exponents
constexpr int kGeneralFixedHigh = 15;
constexpr int kGeneralDigitBudget = 11;    // integer plus fraction digits, first attempt
constexpr int kScientificOverhead = 7;     // general format's scientific decimals: W - 7
constexpr int kWindowWord2Offset = 0x129C;
constexpr int kWindowWord3Offset = 0x12A2;

std::string Stars(int count) { return std::string(static_cast<size_t>(count), '*'); }

// `text` right-aligned in `width`, then `trailing` blanks; asterisks when it is longer.
std::string RightAligned(std::string_view text, int width, int trailing) {
    if (static_cast<int>(text.size()) > width) return Stars(width + trailing);
    std::string out(static_cast<size_t>(width - static_cast<int>(text.size())), ' ');
    out += text;
    out.append(static_cast<size_t>(trailing), ' ');
    return out;
}

// --- Digits -------------------------------------------------------------------------------

// A number as decimal digits: the sign, the digits (no leading zeros; none for zero) and the
// place of the decimal point counted from the first of them (1 for 1 to 9.99).
struct Digits {
    bool negative = false;
    std::string digits;
    int point = 0;
};

// The general number text writes fixed notation for these places of the point.
constexpr int kTextFixedLow = -8;
constexpr int kTextFixedHigh = 14;

using Wide = unsigned __int128;

constexpr int kLargestScale = 22;
constexpr auto kWidePowersOfTen = [] {
    std::array<Wide, kLargestScale + 1> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();
constexpr uint64_t kSmallest15 = 100'000'000'000'000;  // 10^14
constexpr uint64_t kLargest15 = 999'999'999'999'999;

// The 15 significant digits of a magnitude from 1e-8 up to 1e15, exactly as the conversion
// rounds them (to the nearest, a tie to the even one), in integers: the magnitude is
// m / 2^shift, so magnitude * 10^k = m * 10^k / 2^shift with both parts in 128 bits. False
// outside that range. `point` is the place of the decimal point (1 for 1 to 9.99).
bool ExactFifteenDigits(double magnitude, uint64_t& digits, int& point) {
    if (!(magnitude >= 1e-8 && magnitude < 1e15)) return false;
    const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
    const int binary_exponent = static_cast<int>(bits >> 52) - 1023;  // normal numbers only here
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = 52 - binary_exponent;  // at least 3 below 1e15, at most 79 from 1e-8
    // 10^k brings the magnitude into [10^14, 10^15); start near it, from the binary
    // exponent (78913 / 2^18 is about log10(2)), and step.
    int k = std::clamp(14 - binary_exponent * 78913 / 262144, 0, kLargestScale);
    for (;;) {
        const Wide product = m * kWidePowersOfTen[static_cast<size_t>(k)];
        const uint64_t whole = static_cast<uint64_t>(product >> shift);
        if (whole > kLargest15 && k > 0) {
            --k;
        } else if (whole < kSmallest15 && k < kLargestScale) {
            ++k;
        } else {
            const Wide rest = product & ((Wide{1} << shift) - 1);
            const Wide half = Wide{1} << (shift - 1);
            digits = whole + ((rest > half || (rest == half && (whole & 1))) ? 1 : 0);
            point = kSignificantDigits - k;
            if (digits > kLargest15) {  // 999...9.5 rounds to the next power of ten
                digits = kSmallest15;
                ++point;
            }
            return true;
        }
    }
}

// The 15 significant digits of a finite double, trailing zeros dropped.
Digits SignificantDigits(double value) {
    Digits d;
    if (value == 0) return d;
    d.negative = value < 0;
    char buffer[32];
    char* end = buffer;
    uint64_t fifteen = 0;
    if (ExactFifteenDigits(std::abs(value), fifteen, d.point)) {
        end = buffer + kSignificantDigits;
        for (char* p = end; p > buffer; fifteen /= 10) *--p = static_cast<char>('0' + fifteen % 10);
    } else {
        // d.dddddddddddddde+xxx, rounded as printf's %.14e does; the point taken out.
        const std::to_chars_result done = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value),
                                                        std::chars_format::scientific, kSignificantDigits - 1);
        char* e = std::find(buffer, done.ptr, 'e');
        int exponent = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), done.ptr, exponent);
        d.point = exponent + 1;
        end = std::copy(buffer + 2, e, buffer + 1);
    }
    while (end - buffer > 1 && end[-1] == '0') --end;
    d.digits.assign(buffer, end);
    return d;
}

Digits IntegerDigits(int64_t value) {
    Digits d;
    if (value == 0) return d;
    d.negative = value < 0;
    d.digits = std::to_string(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    d.point = static_cast<int>(d.digits.size());
    return d;
}

// --- The format engine --------------------------------------------------------------------

// Adds one unit in the last place of integer.fraction; a carry out of the first digit
// puts a 1 in front. True when the integer part grew by that digit.
bool RoundUp(std::string& integer, std::string& fraction) {
    for (size_t i = fraction.size(); i-- > 0;) {
        if (fraction[i] != '9') {
            ++fraction[i];
            return false;
        }
        fraction[i] = '0';
    }
    for (size_t i = integer.size(); i-- > 0;) {
        if (integer[i] != '9') {
            ++integer[i];
            return false;
        }
        integer[i] = '0';
    }
    integer.insert(integer.begin(), '1');
    return true;
}

// Keeps `decimals` fraction digits: a longer fraction is cut (and rounded up from its
// first dropped digit when `round`), a shorter one filled with zeros. True when digits
// were dropped; `carry` tells whether rounding added a digit in front.
bool KeepDecimals(std::string& integer, std::string& fraction, int decimals, bool round,
                  bool& carry) {
    carry = false;
    const size_t keep = static_cast<size_t>(decimals);
    if (fraction.size() <= keep) {
        fraction.append(keep - fraction.size(), '0');
        return false;
    }
    const char first_dropped = fraction[keep];
    fraction.resize(keep);
    if (round && first_dropped >= '5') carry = RoundUp(integer, fraction);
    return true;
}

struct Attempt {
    bool scientific;
    int decimals;
    bool narrowing;  // a retry of general format: cut, not rounded
};

bool AllZeros(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
}

// A field of W characters and T blanks filled from its right end, as the engine lays a
// number out: a character that would fall left of the field's start spoils the attempt.
class FieldFromRight {
public:
    FieldFromRight(int width, int trailing) : text_(static_cast<size_t>(width + trailing), ' '), free_(width) {}

    void Put(char c) {
        if (free_ == 0) {
            fits_ = false;
            return;
        }
        text_[static_cast<size_t>(--free_)] = c;
    }
    void Put(std::string_view s) {
        for (size_t i = s.size(); i-- > 0;) Put(s[i]);
    }
    // Integer digits, grouped by threes with the separator when asked.
    void PutInteger(std::string_view digits, bool grouped, char separator) {
        for (size_t i = digits.size(); i-- > 0;) {
            Put(digits[i]);
            if (grouped && i > 0 && (digits.size() - i) % 3 == 0) Put(separator);
        }
    }

    bool fits() const { return fits_; }
    std::string& text() { return text_; }

private:
    std::string text_;
    int free_;
    bool fits_ = true;
};

// One try at laying the number out in the field; false when it does not fit.
bool BuildNumber(const Digits& d, const Attempt& a, FormatWords words, FieldFromRight& field,
                 const FormatSettings& s) {
    const uint16_t w3 = words.word3;
    std::string integer;
    std::string fraction;
    int exponent = 0;
    if (a.scientific) {
        if (d.digits.empty()) {
            integer = "0";
        } else {
            integer = d.digits.substr(0, 1);
            fraction = d.digits.substr(1);
            exponent = d.point - 1;
        }
    } else if (d.point > 0) {
        const size_t n = static_cast<size_t>(d.point);
        integer = d.digits.substr(0, std::min(n, d.digits.size()));
        integer.append(n - integer.size(), '0');
        if (n < d.digits.size()) fraction = d.digits.substr(n);
    } else {
        fraction.assign(static_cast<size_t>(-d.point), '0');
        fraction += d.digits;
    }

    bool carry = false;
    const bool dropped = KeepDecimals(integer, fraction, a.decimals, !a.narrowing, carry);
    if (carry && a.scientific) {  // 9.99 became 10.0: one digit before the point
        integer.pop_back();
        ++exponent;
    }
    if ((w3 & Word3::kDropZeros) && !(a.narrowing && dropped)) {
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    }
    // A narrowed text that reads as zero for a value that is not would mislead.
    if (a.narrowing && (w3 & Word3::kDropZeros) && AllZeros(fraction) && AllZeros(integer)) {
        return false;
    }

    const bool negative = d.negative;
    const bool credit_debit = w3 & Word3::kCreditDebit;
    const bool parentheses = negative && (w3 & Word3::kParentheses);
    const bool currency = w3 & Word3::kCurrency;
    const bool positive = !negative && !d.digits.empty();

    if (credit_debit) field.Put(negative ? "CR" : "DR");
    if (parentheses) field.Put(')');
    if (currency && !s.currency_before) field.Put(s.currency);
    if (w3 & Word3::kPercent) field.Put('%');
    if (a.scientific) {
        const int magnitude = std::abs(exponent);
        field.Put(static_cast<char>('0' + magnitude % 10));
        field.Put(static_cast<char>('0' + magnitude / 10 % 10));
        if (magnitude >= 100) field.Put(static_cast<char>('0' + magnitude / 100));
        field.Put(exponent < 0 ? '-' : '+');
        field.Put('E');
    }
    field.Put(fraction);
    if (!fraction.empty() || (w3 & Word3::kPointAlways)) field.Put(s.decimal);
    if (integer.empty()) {
        field.Put('0');
    } else {
        field.PutInteger(integer, w3 & Word3::kThousands, s.thousands);
    }
    if (currency && s.currency_before) field.Put(s.currency);
    if (parentheses) {
        field.Put('(');
    } else if (!credit_debit) {
        if (negative) {
            field.Put('-');
        } else if (positive && (words.word2 & Word2::kPlusSign)) {
            field.Put('+');
        }
    }
    return field.fits();
}

// The number of fraction digits fixed notation gives the value.
int FixedFractionDigits(const Digits& d) {
    return std::max(0, static_cast<int>(d.digits.size()) - d.point);
}

// The format engine: digits into the field, with the narrowing retries of general format.
std::string FormatDigits(const Digits& d, FormatWords words, int width, int trailing,
                         const FormatSettings& s) {
    // An exponent of three digits does not show (the engine reads at most two).
    if (std::abs(d.point - 1) > kMaxExponent) return Stars(width + trailing);

    const bool general = words.word2 & Word2::kGeneral;
    const int scientific_decimals = width - kScientificOverhead;
    Attempt a{false, words.word3 & Word3::kDecimals, false};
    bool switched = false;  // general format has fallen back to scientific once
    if (words.word3 & Word3::kScientific) {
        a.scientific = true;
    } else if (general) {
        if (d.point >= kGeneralFixedLow && d.point <= kGeneralFixedHigh) {
            const int integer_digits = std::max(0, d.point);
            a.decimals = FixedFractionDigits(d);
            if (kGeneralDigitBudget - integer_digits > 0) {
                a.decimals = std::min(a.decimals, kGeneralDigitBudget - integer_digits);
            }
        } else {
            if (scientific_decimals <= 0) return Stars(width + trailing);
            a = Attempt{true, scientific_decimals, false};
            switched = true;
        }
    }

    for (;;) {
        FieldFromRight field(width, trailing);
        if (BuildNumber(d, a, words, field, s)) return std::move(field.text());
        if (!general) return Stars(width + trailing);
        a.narrowing = true;
        if (--a.decimals >= 0) continue;
        if (a.scientific || switched || scientific_decimals <= 0) return Stars(width + trailing);
        a = Attempt{true, scientific_decimals, false};
        switched = true;
    }
}

// --- Dates, times, yes/no, bar ------------------------------------------------------------

void AppendTwoDigits(std::string& t, int n) {
    if (n < 0 || n > 99) {
        t += "??";
        return;
    }
    t += static_cast<char>('0' + n / 10);
    t += static_cast<char>('0' + n % 10);
}

// 1900 to 1999 as two digits, other years with their century in front.
void AppendYear(std::string& t, int year_offset) {
    const int year = year_offset + 1900;
    if (year >= 1900 && year <= 1999) {
        AppendTwoDigits(t, year - 1900);
    } else {
        AppendTwoDigits(t, year / 100);
        AppendTwoDigits(t, year % 100);
    }
}

// Text of a date code; false when the serial is outside the date range.
bool DateText(double value, int code, int date_setting, std::string& t) {
    CalendarDate date;
    if (SerialToDate(value, date) != DateStatus::kOk) return false;
    const std::string_view month = MonthAbbreviation(date.month);
    switch (code) {
        case kDayMonth:
            AppendTwoDigits(t, date.day);
            t += '-';
            t += month;
            return true;
        case kMonthYear:
            t += month;
            t += '-';
            AppendYear(t, date.year);
            return true;
        case kLongDate:
        case kShortDate: {
            const bool long_form = code == kLongDate;
            switch (date_setting) {
                case 1:  // MM/DD/YY
                    AppendTwoDigits(t, date.month);
                    t += '/';
                    AppendTwoDigits(t, date.day);
                    if (long_form) {
                        t += '/';
                        AppendYear(t, date.year);
                    }
                    return true;
                case 3:  // DD.MM.YY
                    AppendTwoDigits(t, date.day);
                    t += '.';
                    AppendTwoDigits(t, date.month);
                    if (long_form) {
                        t += '.';
                        AppendYear(t, date.year);
                    }
                    return true;
                case 4:  // YY-MM-DD, and MM-DD for the short form
                    if (long_form) {
                        AppendYear(t, date.year);
                        t += '-';
                    }
                    AppendTwoDigits(t, date.month);
                    t += '-';
                    AppendTwoDigits(t, date.day);
                    return true;
                default:  // 0, 2 and unknown settings: DD/MM/YY
                    AppendTwoDigits(t, date.day);
                    t += '/';
                    AppendTwoDigits(t, date.month);
                    if (long_form) {
                        t += '/';
                        AppendYear(t, date.year);
                    }
                    return true;
            }
        }
        default:  // kDayMonthYear, and code 0
            AppendTwoDigits(t, date.day);
            t += '-';
            t += month;
            t += '-';
            AppendYear(t, date.year);
            return true;
    }
}

// Text of a time code (6 and above); false for a negative value.
bool TimeText(double value, int code, int time_setting, std::string& t) {
    TimeOfDay time;
    if (SplitTime(value, time) != DateStatus::kOk) return false;
    if (code == kTime12Seconds || code == kTime12) {
        const int hour = time.hour % 12 == 0 ? 12 : time.hour % 12;
        AppendTwoDigits(t, hour);
        t += ':';
        AppendTwoDigits(t, time.minute);
        if (code == kTime12Seconds) {
            t += ':';
            AppendTwoDigits(t, time.second);
        }
        t += time.hour < 12 ? " AM" : " PM";
        return true;
    }
    const bool seconds = code == kTime24Seconds;
    AppendTwoDigits(t, time.hour);
    if (time_setting == 4) {  // 13h05m09s
        t += 'h';
        AppendTwoDigits(t, time.minute);
        t += 'm';
        if (seconds) {
            AppendTwoDigits(t, time.second);
            t += 's';
        }
        return true;
    }
    const char separator = time_setting == 2 ? '.' : time_setting == 3 ? ',' : ':';
    t += separator;
    AppendTwoDigits(t, time.minute);
    if (seconds) {
        t += separator;
        AppendTwoDigits(t, time.second);
    }
    return true;
}

// n "+" for n > 0, -n "-" for n < 0, the decimal point for 0; left-aligned.
std::string BarText(double value, int width, int trailing, char decimal) {
    const int field = width + trailing;
    if (!std::isfinite(value)) return Stars(field);
    const double n = std::trunc(value);
    if (std::abs(n) > field) return Stars(field);
    std::string t;
    if (n > 0) {
        t.assign(static_cast<size_t>(n), '+');
    } else if (n < 0) {
        t.assign(static_cast<size_t>(-n), '-');
    } else {
        t = decimal;
    }
    if (static_cast<int>(t.size()) > field) return Stars(field);
    t.append(static_cast<size_t>(field) - t.size(), ' ');
    return t;
}

// The zero text in the whole field, aligned by its label prefix like a label; cut at the
// field's end.
std::string ZeroText(std::string_view text, int field) {
    char alignment = '\'';
    if (!text.empty() && std::string_view("'\"^\\|").find(text[0]) != std::string_view::npos) {
        alignment = text[0];
        text.remove_prefix(1);
    }
    std::string out;
    const int length = static_cast<int>(text.size());
    if (text.empty()) {
        out.clear();
    } else if (alignment == '"' && length < field) {
        out.assign(static_cast<size_t>(field - length), ' ');
        out += text;
    } else if (alignment == '^' && length < field) {
        out.assign(static_cast<size_t>((field - length + 1) / 2), ' ');
        out += text;
    } else if (alignment == '\\') {
        while (static_cast<int>(out.size()) < field) out += text;
    } else {
        out = text;
    }
    out.resize(static_cast<size_t>(field), ' ');
    return out;
}

void ClampField(int& width, int& trailing) {
    width = std::max(width, 0);
    trailing = std::max(trailing, 0);
}

FormatWords EffectiveWords(FormatWords words, const FormatSettings& s) {
    if (!s.parentheses_allowed) words.word3 &= static_cast<uint16_t>(~Word3::kParentheses);
    return words;
}

}  // namespace

// --- Words and values ---------------------------------------------------------------------

FormatWords CellFormatWords(uint16_t word2, uint16_t word3, bool text_cell, int window) {
    if (!(word2 & Word2::kGlobal) || text_cell) return FormatWords{word2, word3};
    return FormatWords{static_cast<uint16_t>(sheet::StateWord(kWindowWord2Offset + 2 * window)),
                       static_cast<uint16_t>(sheet::StateWord(kWindowWord3Offset + 2 * window))};
}

double DisplayValue::AsDouble() const {
    switch (kind) {
        case Kind::kNumber:
            return number;
        case Kind::kInteger:
            return integer;
        default:
            return 0;
    }
}

std::optional<DisplayValue> DisplayValueOf(const sheet::StackLevel& level) {
    switch (level.type) {
        case ValueType::kInt16:
            return DisplayValue::Integer(level.length);
        case ValueType::kInt32:
            return DisplayValue::Integer(level.slot.integer);
        case ValueType::kDouble:
        case ValueType::kCoprocessor:
            return DisplayValue::Number(level.slot.number);
        case ValueType::kNa:
            return DisplayValue::Na();
        case ValueType::kErr:
            return DisplayValue::Err();
        default:
            return std::nullopt;
    }
}

std::optional<DisplayValue> DisplayValueOfCell(const sheet::CellRecord& record) {
    switch (record.State()) {
        case CellFlags::kBlank:
            return std::nullopt;
        case CellFlags::kErr:
            return DisplayValue::Err();
        case CellFlags::kNa:
            return DisplayValue::Na();
        default:
            break;
    }
    switch (record.Kind()) {
        case CellFlags::kNumber:
            return DisplayValue::Number(record.Number());
        case CellFlags::kInteger:
            return DisplayValue::Integer(record.Integer());
        default:
            return std::nullopt;
    }
}

FormatSettings CurrentFormatSettings() {
    FormatSettings s;
    s.thousands = sheet::g_international.thousands;
    s.decimal = sheet::g_international.decimal;
    s.currency = sheet::g_international.Currency();
    s.currency_before = sheet::g_international.currency_before;
    s.parentheses_allowed = sheet::g_settings.negative_parentheses != 0;
    s.zero_display = sheet::g_settings.zero_display;
    s.zero_text = sheet::SettingsString(sheet::kZeroTextString);
    s.date_setting = sheet::g_settings.date_setting;
    s.time_setting = sheet::g_settings.time_setting;
    return s;
}

Field CellField(int column_width, FormatWords words, const DisplayValue& value,
                const FormatSettings& settings) {
    if (column_width <= 0) return Field{0, 0};
    words = EffectiveWords(words, settings);
    const bool whole_column = (words.word3 & Word3::kPercent) ||
                              ((words.word3 & Word3::kParentheses) && value.IsNegative());
    if (whole_column) return Field{std::max(column_width, 0), 0};
    return Field{std::max(column_width - 1, 0), 1};
}

// --- Text ---------------------------------------------------------------------------------

std::string NumberToText(double value, char decimal) {
    if (!std::isfinite(value)) return "ERR";
    const Digits d = SignificantDigits(value);
    if (d.digits.empty()) return "0";
    std::string t = d.negative ? "-" : "";
    const int e = d.point;
    const int n = static_cast<int>(d.digits.size());
    if (e < kTextFixedLow || e > kTextFixedHigh) {
        t += d.digits[0];
        t += decimal;
        t.append(d.digits, 1);
        t += 'E';
        if (e > 0) t += '+';
        t += std::to_string(e - 1);
    } else if (e < 1) {
        t += '0';
        t += decimal;
        t.append(static_cast<size_t>(-e), '0');
        t += d.digits;
    } else {
        t.append(d.digits, 0, static_cast<size_t>(std::min(e, n)));
        if (e > n) t.append(static_cast<size_t>(e - n), '0');
        if (n > e) {
            t += decimal;
            t.append(d.digits, static_cast<size_t>(e));
        }
    }
    return t;
}

std::string NumberToText(double value) { return NumberToText(value, sheet::g_international.decimal); }

std::string FormatValue(const DisplayValue& value, FormatWords words, int width, int trailing,
                        const FormatSettings& settings) {
    ClampField(width, trailing);
    words = EffectiveWords(words, settings);
    const uint16_t w3 = words.word3;
    switch (value.kind) {
        case DisplayValue::Kind::kErr:
            return RightAligned("ERR", width, trailing);
        case DisplayValue::Kind::kNa:
            return RightAligned("NA", width, trailing);
        default:
            break;
    }
    if (value.IsZero() && ((w3 & Word3::kZeroBlank) || settings.zero_display != 0)) {
        const std::string_view text = (w3 & Word3::kZeroBlank) ? "" : settings.zero_text;
        return ZeroText(text, width + trailing);
    }
    if ((w3 & Word3::kDateTime) || (words.word2 & (Word2::kBar | Word2::kYesNo))) {
        return FormatDateTime(value, words, width, trailing, settings);
    }

    const double number = value.AsDouble();
    if (!std::isfinite(number)) return Stars(width + trailing);
    Digits digits;
    if (w3 & Word3::kPercent) {
        const double percent = number * 100;
        if (!std::isfinite(percent)) return Stars(width + trailing);
        digits = SignificantDigits(percent);
    } else if (value.kind == DisplayValue::Kind::kInteger) {
        digits = IntegerDigits(value.integer);
    } else if ((w3 & Word3::kWholeNumber) && !(w3 & Word3::kParentheses) &&
               std::abs(std::round(number)) <= std::numeric_limits<int32_t>::max()) {
        digits = IntegerDigits(static_cast<int64_t>(std::round(number)));
    } else {
        digits = SignificantDigits(number);
    }
    return FormatDigits(digits, words, width, trailing, settings);
}

std::string FormatDateTime(const DisplayValue& value, FormatWords words, int width, int trailing,
                           const FormatSettings& settings) {
    ClampField(width, trailing);
    words = EffectiveWords(words, settings);
    if (!value.IsNumeric()) return FormatValue(value, words, width, trailing, settings);
    const double number = value.AsDouble();
    std::string t;
    if (words.word3 & Word3::kDateTime) {
        const int code = words.word3 & Word3::kDecimals;
        const bool shown = code >= kTime12Seconds
                               ? TimeText(number, code, settings.time_setting, t)
                               : DateText(number, code, settings.date_setting, t);
        if (!shown) return Stars(width + trailing);
        return RightAligned(t, width, trailing);
    }
    if (words.word2 & Word2::kBar) return BarText(number, width, trailing, settings.decimal);
    if (words.word2 & Word2::kYesNo) return RightAligned(number == 0 ? "N" : "Y", width, trailing);
    return FormatValue(value, words, width, trailing, settings);
}

}  // namespace calc
