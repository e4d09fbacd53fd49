/*
 * Converts between calendar dates and day serials, and between times of day and day fractions, in
 * a calendar where every fourth year is a leap year. DateToSerial adds the start of the year, the
 * days before the month and the day; SerialToDate finds the year and then takes off month lengths.
 * Functions that return a DateStatus test their input before they write the output.
 */
#include "calc/dates.h"

#include <cmath>

namespace calc {
namespace {

constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

constexpr int kDaysPerFourYears = 1461;
constexpr double kHalfSecond = 0.5 / kSecondsPerDay;

// The serial of 1 January of `year`: the leap year opens each four-year group.
int32_t FirstOfYear(int year) {
    // The last term is the leap day of the group's first year, once that year is over. Year 91 is
    // 22 groups and 3 years: 1 + 32142 + 1095 + 1 = 33239.
    return 1 + (year / 4) * kDaysPerFourYears + (year % 4) * 365 + (year % 4 != 0 ? 1 : 0);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int Floor(double x) { return static_cast<int>(std::floor(x)); }
double Fraction(double x) { return x - std::floor(x); }

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0; }

int MonthLength(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return kMonthLengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

DateStatus DateToSerial(int year, int month, int day, int32_t& serial) {
    if (year < 0 || year > kLastYearOffset) return DateStatus::kOutOfRange;
    if (day < 1 || day > MonthLength(year, month)) return DateStatus::kNotADate;
    // The table index is in range because the day test has already refused a month outside 1..12,
    // for which MonthLength gives 0.
    serial = FirstOfYear(year) + kDaysBeforeMonth[month - 1] +
             (month > 2 && IsLeapYear(year) ? 1 : 0) + day - 1;
    return DateStatus::kOk;
}

DateStatus SerialToDate(double value, CalendarDate& date) {
    // The comparison is false for NaN as well.
    if (!(value > kFirstDateSerial - 1 && value < kLastDateSerial + 1)) {
        return DateStatus::kOutOfRange;
    }
    // The bounds above are a day wide of the limits because of this cast: -0.5 becomes 0 and
    // 73050.9 becomes 73050.
    const int32_t s = static_cast<int32_t>(value);  // truncates toward zero
    // The middle term takes off the leap days already passed (each counted from the last
    // day of its leap year on), leaving a plain 365-day count; the division truncates.
    const int year = (s + (-s - 1095) / kDaysPerFourYears - 1) / 365;
    // Serial 60 is in year 0, whose first serial is 1, so day starts at 60; January takes off 31,
    // and 29 fits the leap February: 29 February 1900.
    int day = s - FirstOfYear(year) + 1;
    int month = 1;
    while (month < 12 && day > MonthLength(year, month)) {
        day -= MonthLength(year, month);
        ++month;
    }
    date = CalendarDate{year, month, day};
    return DateStatus::kOk;
}

DateStatus TimeToFraction(int hour, int minute, int second, double& fraction) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return DateStatus::kNotADate;
    }
    fraction = static_cast<double>((hour * 60 + minute) * 60 + second) / kSecondsPerDay;
    return DateStatus::kOk;
}

DateStatus SplitTime(double value, TimeOfDay& time) {
    // Written as a negation so that NaN is refused too; infinity passes that test and needs the
    // second one.
    if (!(value >= 0) || !std::isfinite(value)) return DateStatus::kOutOfRange;
    const double fraction = value - std::trunc(value);
    int32_t s = static_cast<int32_t>(std::round(fraction * kSecondsPerDay));
    if (s >= kSecondsPerDay) s = 0;  // the last half second of the day is midnight
    time = TimeOfDay{s / 3600, s % 3600 / 60, s % 60};
    return DateStatus::kOk;
}

int HourOfTime(double t) {
    if (!std::isfinite(t)) return 0;
    // The half second is added after the whole days are gone, so the sum can reach 1 and the hour
    // 24.
    const int hour = Floor((Fraction(t) + kHalfSecond) * 24);
    return hour >= 24 ? 0 : hour;
}

int MinuteOfTime(double t) {
    if (!std::isfinite(t)) return 0;
    // Whole days need no removal first: times 24 they are whole hours, which Fraction drops. For
    // 13:05:09 the product is about 13.086, and 0.086 * 60 gives minute 5.
    return Floor(Fraction((t + kHalfSecond) * 24) * 60);
}

int SecondOfTime(double t) {
    if (!std::isfinite(t)) return 0;
    return Floor(Fraction((t + kHalfSecond) * 1440) * 60);
}

std::string_view MonthAbbreviation(int month) {
    if (month < 1 || month > 12) return {};
    return kMonthNames.substr(static_cast<size_t>(month - 1) * 3, 3);
}

int MonthOfAbbreviation(std::string_view text) {
    if (text.size() < 3) return 0;
    for (int month = 1; month <= 12; ++month) {
        const std::string_view name = MonthAbbreviation(month);
        if (Upper(text[0]) == Upper(name[0]) && Upper(text[1]) == Upper(name[1]) &&
            Upper(text[2]) == Upper(name[2])) {
            return month;
        }
    }
    return 0;
}

int YearOffsetOfWrittenYear(int written) {
    if (written >= 0 && written <= kLastYearOffset) return written;
    // 2005 becomes 105, while 1991 falls between the two ranges and gives -1.
    if (written >= 2000 && written <= 2099) return written - 1900;
    return -1;
}

}  // namespace calc
