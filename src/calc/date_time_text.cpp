/*
 * Turns typed dates and times into day serials and day fractions, reading a copy in capitals from
 * left to right and giving nothing as soon as a part does not fit. Both parsers move a Reader over
 * the text; they settle the order and the separators, and leave the calendar and clock limits to
 * DateToSerial and TimeToFraction. A Number that fails may already have moved the cursor, so its
 * caller gives up instead of trying another form from there.
 */
#include "calc/date_time_text.h"

#include <cstdint>
#include <string>

#include "calc/dates.h"

namespace calc {

namespace {

// A cursor over the text in capitals; numbers are unsigned with blanks around them skipped.
struct Reader {
    std::string s;
    size_t at = 0;

    void SkipBlanks() {
        while (at < s.size() && s[at] == ' ') ++at;
    }
    bool Digit() const { return at < s.size() && s[at] >= '0' && s[at] <= '9'; }
    bool Number(long& out) {
        SkipBlanks();
        if (!Digit()) return false;
        out = 0;
        while (Digit()) {
            out = out * 10 + (s[at++] - '0');
            // Tested after each digit, so a long run of digits cannot overflow `out`, and the
            // casts to int further down keep the value. Leading zeros cost nothing: "007" is 7.
            if (out > 100000) return false;
        }
        SkipBlanks();
        return true;
    }
    bool Take(char c) {
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    bool AtEnd() const { return at >= s.size(); }
    // Three letters are compared and passed over, so "MARCH-91" leaves the cursor on "CH-91" and
    // fails at the caller's '-' test. When no month is found the cursor stays put, which lets
    // ParseDateText go on to the numeric forms.
    int Month() {
        const int m = MonthOfAbbreviation(std::string_view(s).substr(at));
        if (m) at += 3;
        return m;
    }
};

std::string Capitals(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::optional<double> Serial(long year, long month, long day) {
    int32_t serial = 0;
    if (DateToSerial(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                           serial) != DateStatus::kOk)
        return std::nullopt;
    return serial;
}

// A written year: 0 to 199 as written, 2000 to 2099 less 1900.
bool Year(Reader& r, long& year) {
    r.SkipBlanks();
    if (r.AtEnd()) {
        year = 0;  // a separator followed by nothing
        return true;
    }
    long written = 0;
    // The year has to end the text: "MAR-91X" is refused.
    if (!r.Number(written) || !r.AtEnd()) return false;
    year = YearOffsetOfWrittenYear(static_cast<int>(written));
    return year >= 0;
}

}  // namespace

std::optional<double> ParseDateText(std::string_view text, int date_setting, int current_year) {
    Reader r{Capitals(text)};
    r.SkipBlanks();
    const long this_year = current_year - 1900;
    if (const int month = r.Month()) {  // "MAR-91"
        r.SkipBlanks();
        long year = 0;
        if (!r.Take('-') || !Year(r, year)) return std::nullopt;
        return Serial(year, month, 1);
    }
    long first = 0;
    if (!r.Number(first)) return std::nullopt;
    if (r.at < r.s.size() && r.s[r.at] != ' ' && !r.Digit()) {
        // "15-MAR-91" or "15-MAR": any one character between the day and the name.
        Reader probe = r;
        ++probe.at;
        if (const int month = probe.Month()) {
            if (first == 0) return std::nullopt;
            probe.SkipBlanks();
            if (probe.AtEnd()) return Serial(this_year, month, first);
            long year = 0;
            if (!probe.Take('-') || !Year(probe, year)) return std::nullopt;
            return Serial(year, month, first);
        }
    }
    const char sep = date_setting == 3 ? '.' : date_setting == 4 ? '-' : '/';
    long second = 0;
    if (!r.Take(sep) || !r.Number(second)) return std::nullopt;
    bool three = false;
    long third = 0;  // as written; a separator followed by nothing is year 0
    if (r.Take(sep)) {
        three = true;
        r.SkipBlanks();
        if (!r.AtEnd() && !r.Number(third)) return std::nullopt;
    }
    if (!r.AtEnd()) return std::nullopt;
    auto year_of = [](long written) {
        return YearOffsetOfWrittenYear(static_cast<int>(written));
    };
    if (date_setting == 4) {
        // Year-month-day, or month-day of this year.
        if (!three) return Serial(this_year, first, second);
        // With the year first, an empty third part is the day: "91-3-" makes day 0, which
        // DateToSerial refuses, while "3/15/" under setting 1 is 15 March 1900.
        const long year = year_of(first);
        if (year < 0) return std::nullopt;
        return Serial(year, second, third);
    }
    const long year = !three ? this_year : year_of(third);
    if (year < 0) return std::nullopt;
    // "3/15/91" is month 3, day 15 here; under setting 0 the 15 would be the month, and the text
    // is no date.
    if (date_setting == 1) return Serial(year, first, second);
    return Serial(year, second, first);
}

std::optional<double> ParseTimeText(std::string_view text, int time_setting) {
    std::string s = Capitals(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    size_t lead = 0;
    while (lead < s.size() && s[lead] == ' ') ++lead;
    s.erase(0, lead);
    int half = 0;  // 1 AM, 2 PM
    if (s.size() >= 2 && (s.ends_with("AM") || s.ends_with("PM"))) {
        half = s.ends_with("AM") ? 1 : 2;
        s.resize(s.size() - 2);
    }
    const bool letters = !half && time_setting == 4;
    // AM or PM overrides the time setting: such a time is read with ':' even where the setting
    // asks for '.', ',' or letters.
    const char sep = half ? ':' : time_setting == 2 ? '.' : time_setting == 3 ? ',' : ':';
    Reader r{s};
    long hours = 0, minutes = 0, seconds = 0;
    if (!r.Number(hours) || !r.Take(letters ? 'H' : sep) || !r.Number(minutes)) return std::nullopt;
    if (letters) {
        if (!r.Take('M')) return std::nullopt;
        r.SkipBlanks();
        if (!r.AtEnd() && (!r.Number(seconds) || !r.Take('S'))) return std::nullopt;
    } else if (r.Take(sep)) {
        // Unlike in a date, a separator with nothing after it is refused: "12:30:" is no time.
        if (!r.Number(seconds)) return std::nullopt;
    }
    r.SkipBlanks();
    if (!r.AtEnd()) return std::nullopt;
    // "1:05:09 PM" becomes hour 13 and the fraction 47109 / 86400. 12 PM stays 12, and 12 AM
    // becomes 0 below. "13:00 PM" makes hour 25, which TimeToFraction refuses.
    if (half == 2 && hours != 12) hours += 12;
    if (half == 1 && hours == 12) hours = 0;
    double fraction = 0;
    if (hours > 32767 ||
        TimeToFraction(static_cast<int>(hours), static_cast<int>(minutes),
                             static_cast<int>(seconds), fraction) != DateStatus::kOk)
        return std::nullopt;
    return fraction;
}

}  // namespace calc
