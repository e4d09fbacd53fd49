// Date serial numbers and times of day, shared by the date and time @functions and the
// date and time display formats.
//
// A date is a whole number of days: 1 is 1 January 1900 and every year divisible by 4 is a
// leap year, 1900 included, so 60 is 29 February 1900 and 61 is 1 March 1900. Stored
// worksheets depend on that count: do not "correct" the 1900 leap day. Dates run from 1900
// to 2099 (serial 73050 is 31 December 2099); years are written as year - 1900 (0 to 199).
// A time of day is the fraction of a day (12:00 is 0.5).
//
// Every conversion that can meet a value outside its range returns a DateStatus and leaves
// its output alone unless the status is kOk; the @functions turn any other status into ERR,
// the display formats into asterisks.
#pragma once

#include <cstdint>
#include <string_view>

namespace calc {

constexpr int32_t kFirstDateSerial = 0;  // serial 0 splits as day 0 of January 1900
constexpr int32_t kLastDateSerial = 73050;  // 31 December 2099
constexpr int kLastYearOffset = 199;        // 2099 - 1900
constexpr int kSecondsPerDay = 86400;

enum class [[nodiscard]] DateStatus : uint8_t {
    kOk,
    kOutOfRange,  // a serial outside 0..73050, a year outside 0..199, a negative time
    kNotADate,    // a month or day that is not in the calendar; an hour, minute or second
                  // outside 0..23, 0..59, 0..59
};

struct CalendarDate {
    int year;   // year - 1900, 0 to 199
    int month;  // 1 to 12
    int day;    // 1 to 31 (0 for serial 0 only)
};

struct TimeOfDay {
    int hour;    // 0 to 23
    int minute;  // 0 to 59
    int second;  // 0 to 59
};

// Years divisible by 4, 1900 (year 0) included.
bool IsLeapYear(int year);
// Days in `month` (1 to 12) of `year`; 0 for a month outside 1..12.
int MonthLength(int year, int month);

// @DATE: the serial of year (0..199), month and day. kOutOfRange for a year outside 0..199,
// kNotADate for a month or day that the calendar does not have.
DateStatus DateToSerial(int year, int month, int day, int32_t& serial);

// @DAY, @MONTH, @YEAR and the date formats: the value is truncated toward zero and must lie
// in 0..73050 (kOutOfRange otherwise, NaN and infinities included).
DateStatus SerialToDate(double value, CalendarDate& date);

// @TIME: ((hour * 60 + minute) * 60 + second) / 86400 for hour 0..23, minute and second
// 0..59; kNotADate otherwise. The caller has already made 16-bit integers of its arguments.
DateStatus TimeToFraction(int hour, int minute, int second, double& fraction);

// The time formats: the fraction of the value (less its integer part, truncated toward
// zero) to the nearest whole second, halves away from zero. A negative value is
// kOutOfRange. A fraction that rounds up to a whole day is midnight, 00:00:00: a time of day
// never shows as 24:00:00.
DateStatus SplitTime(double value, TimeOfDay& time);

// @HOUR, @MINUTE, @SECOND: from the fraction of t (t - floor(t)) plus half a second.
// HourOfTime: floor((t - floor(t) + e) * 24); MinuteOfTime: floor(frac((t + e) * 24) * 60);
// SecondOfTime: floor(frac((t + e) * 1440) * 60), with e = 0.5 / 86400. The last half
// second of a day gives hour 0 like the minute and second that go with it, not 24. A value
// that is not finite gives 0.
int HourOfTime(double t);
int MinuteOfTime(double t);
int SecondOfTime(double t);

// "Jan" to "Dec" for months 1 to 12; empty otherwise.
std::string_view MonthAbbreviation(int month);
// The month whose abbreviation the first three characters of `text` spell, in any case:
// 1 to 12, or 0 when they spell none (or the text is shorter).
int MonthOfAbbreviation(std::string_view text);

// A year as a date text writes it: 0 to 199 as written, 2000 to 2099 as year - 1900;
// -1 for any other number.
int YearOffsetOfWrittenYear(int written);

}  // namespace calc
