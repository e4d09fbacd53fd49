// Date serial numbers and times of day: the 1900 leap day, the 1900-2099 range, the
// serial <-> date round trip over every valid day, and the time splits near midnight.
#include "calc/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace calc {
namespace {

// A NaN makes every ordered comparison false, so a range check that only asks whether a value is
// too small or too large lets it through. SerialToDate and SplitTime are expected to refuse it,
// while the hour, minute and second functions give 0 for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// h:m:s as a fraction of a day.
double At(int h, int m, int s) { return ((h * 60 + m) * 60 + s) / 86400.0; }

TEST(DateToSerial, DatesAndRefusals) {
    struct Case {
        int year, month, day;
        DateStatus status;
        int32_t serial;
    };
    // Years count from 1900, so 105 is 2005. 1 January 1904 is 366 + 3 * 365 + 1 = 1462, the 366
    // including the extra day of 1900. An impossible day or month in a valid year gives kNotADate;
    // a real date outside offsets 0 to 199 gives kOutOfRange.
    const Case cases[] = {
        {0, 1, 1, DateStatus::kOk, 1},
        {0, 2, 28, DateStatus::kOk, 59},
        {0, 2, 29, DateStatus::kOk, 60},  // 1900 counts as a leap year: stored dates rely on it
        {0, 3, 1, DateStatus::kOk, 61},
        {0, 12, 31, DateStatus::kOk, 366},
        {1, 1, 1, DateStatus::kOk, 367},
        {3, 12, 31, DateStatus::kOk, 1461},
        {4, 1, 1, DateStatus::kOk, 1462},
        {105, 1, 1, DateStatus::kOk, 38353},
        {100, 2, 29, DateStatus::kOk, 36585},
        {199, 12, 31, DateStatus::kOk, 73050},
        {1, 2, 29, DateStatus::kNotADate, 0},
        {0, 4, 31, DateStatus::kNotADate, 0},
        {0, 1, 0, DateStatus::kNotADate, 0},
        {0, 0, 1, DateStatus::kNotADate, 0},
        {0, 13, 1, DateStatus::kNotADate, 0},
        {200, 1, 1, DateStatus::kOutOfRange, 0},
        {-1, 12, 31, DateStatus::kOutOfRange, 0},
    };
    for (const Case& c : cases) {
        // A refusal must leave the output alone: -7 is no serial in the table, so any write on
        // failure shows up. The 0 in the refused rows is never compared.
        int32_t serial = -7;
        EXPECT_EQ(DateToSerial(c.year, c.month, c.day, serial), c.status)
            << c.year << '-' << c.month << '-' << c.day;
        EXPECT_EQ(serial, c.status == DateStatus::kOk ? c.serial : -7)
            << c.year << '-' << c.month << '-' << c.day;
    }
}

TEST(SerialToDate, DatesAndRange) {
    struct Case {
        double value;
        DateStatus status;
        CalendarDate date;
    };
    // The fraction is dropped before the limits apply, so 73050.9 and -0.5 pass while 73051 and -1
    // do not. 1e300 and infinity do not fit an int32_t, and converting such a double is undefined
    // in C++, so the range test has to come before any conversion.
    const Case cases[] = {
        {1, DateStatus::kOk, {0, 1, 1}},
        {59, DateStatus::kOk, {0, 2, 28}},
        {60, DateStatus::kOk, {0, 2, 29}},
        {61, DateStatus::kOk, {0, 3, 1}},
        {366, DateStatus::kOk, {0, 12, 31}},
        {367, DateStatus::kOk, {1, 1, 1}},
        {1461, DateStatus::kOk, {3, 12, 31}},
        {1462, DateStatus::kOk, {4, 1, 1}},
        {73050, DateStatus::kOk, {199, 12, 31}},
        {0, DateStatus::kOk, {0, 1, 0}},         // day 0 of January 1900
        {60.99, DateStatus::kOk, {0, 2, 29}},    // the time of day is cut off
        {-0.5, DateStatus::kOk, {0, 1, 0}},      // truncated toward zero, so still 0
        {73050.9, DateStatus::kOk, {199, 12, 31}},
        {73051, DateStatus::kOutOfRange, {}},
        {-1, DateStatus::kOutOfRange, {}},
        {1e300, DateStatus::kOutOfRange, {}},
        {kNaN, DateStatus::kOutOfRange, {}},
        {kInfinity, DateStatus::kOutOfRange, {}},
    };
    for (const Case& c : cases) {
        CalendarDate date{-1, -1, -1};
        EXPECT_EQ(SerialToDate(c.value, date), c.status) << c.value;
        // On refusal all three fields must still hold -1; a partly filled date fails here.
        const CalendarDate expected = c.status == DateStatus::kOk ? c.date : CalendarDate{-1, -1, -1};
        EXPECT_EQ(date.year, expected.year) << c.value;
        EXPECT_EQ(date.month, expected.month) << c.value;
        EXPECT_EQ(date.day, expected.day) << c.value;
    }
}

// Every serial of the range splits into a calendar date that gives the serial back, and
// consecutive serials are consecutive days.
TEST(SerialToDate, EveryDayRoundTrips) {
    // Starting from day 0 of January 1900 lets serial 1 pass as an ordinary next day, without a
    // special case for the first round.
    CalendarDate previous{0, 1, 0};
    for (int32_t s = 1; s <= kLastDateSerial; ++s) {
        CalendarDate d;
        // ASSERT ends the test at the first bad day; EXPECT would go on and report each of the
        // many days that follow it.
        ASSERT_EQ(SerialToDate(s, d), DateStatus::kOk) << s;
        int32_t back = 0;
        ASSERT_EQ(DateToSerial(d.year, d.month, d.day, back), DateStatus::kOk) << s;
        ASSERT_EQ(back, s);
        const bool next_day = d.year == previous.year && d.month == previous.month &&
                              d.day == previous.day + 1;
        // This ties MonthLength to the serials: at serial 61 the previous date is 29 February
        // 1900, and 1 March is accepted only because MonthLength(0, 2) is 29.
        const bool next_month = d.year == previous.year && d.month == previous.month + 1 &&
                                d.day == 1 &&
                                previous.day == MonthLength(previous.year, previous.month);
        const bool next_year = d.year == previous.year + 1 && d.month == 1 && d.day == 1 &&
                               previous.month == 12 && previous.day == 31;
        ASSERT_TRUE(next_day || next_month || next_year) << s;
        previous = d;
    }
    // The loop would also pass with a kLastDateSerial that ends too early; this makes sure it got
    // as far as the last year.
    EXPECT_EQ(previous.year, kLastYearOffset);
}

TEST(MonthLength, LeapYearsAndBadMonths) {
    struct Case {
        int year, month, length;
    };
    // 1900 and 2000 both have 29 days in February, so 50 of the 200 years are leap years, which
    // agrees with the last serial: 200 * 365 + 50 = 73050. A month outside 1 to 12 has length 0.
    const Case cases[] = {
        {0, 2, 29}, {1, 2, 28}, {100, 2, 29}, {199, 2, 28}, {3, 4, 30}, {3, 12, 31},
        {3, 0, 0},  {3, 13, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MonthLength(c.year, c.month), c.length) << c.year << '/' << c.month;
    }
}

TEST(TimeToFraction, TimesAndRefusals) {
    struct Case {
        int h, m, s;
        DateStatus status;
        double fraction;
    };
    // 13:05:09 is 13 * 3600 + 5 * 60 + 9 = 47109 seconds. Fields beyond their limits are refused,
    // not carried over: 0:60:00 does not become 1:00:00.
    const Case cases[] = {
        {12, 0, 0, DateStatus::kOk, 0.5},
        {0, 0, 0, DateStatus::kOk, 0},
        {23, 59, 59, DateStatus::kOk, 86399 / 86400.0},
        {13, 5, 9, DateStatus::kOk, 47109 / 86400.0},
        {24, 0, 0, DateStatus::kNotADate, 0},
        {0, 60, 0, DateStatus::kNotADate, 0},
        {0, 0, 60, DateStatus::kNotADate, 0},
        {-1, 0, 0, DateStatus::kNotADate, 0},
        {0, 0, -1, DateStatus::kNotADate, 0},
    };
    for (const Case& c : cases) {
        double fraction = -1;
        EXPECT_EQ(TimeToFraction(c.h, c.m, c.s, fraction), c.status) << c.h << ':' << c.m;
        // The comparison is exact, so the result must be the same double as whole seconds divided
        // by 86400; adding separate fractions for hour, minute and second could differ in the last
        // bit.
        EXPECT_EQ(fraction, c.status == DateStatus::kOk ? c.fraction : -1) << c.h << ':' << c.m;
    }
}

TEST(SplitTime, NearestSecondAndMidnight) {
    struct Case {
        double value;
        DateStatus status;
        TimeOfDay time;
    };
    // Rounding to the nearest second also recovers times such as 13:05:09, whose fraction has no
    // exact binary form. Negative values are refused here, unlike in HourOfTime and its
    // companions.
    const Case cases[] = {
        {0, DateStatus::kOk, {0, 0, 0}},
        {0.5, DateStatus::kOk, {12, 0, 0}},
        {At(13, 5, 9), DateStatus::kOk, {13, 5, 9}},
        {1.75, DateStatus::kOk, {18, 0, 0}},                 // the date part goes
        {38353 + At(7, 30, 0), DateStatus::kOk, {7, 30, 0}},
        {0.00390625, DateStatus::kOk, {0, 5, 38}},           // 337.5 s: halves round up
        {At(23, 59, 59), DateStatus::kOk, {23, 59, 59}},
        {0.99999, DateStatus::kOk, {23, 59, 59}},            // 86399.1 s
        {0.999995, DateStatus::kOk, {0, 0, 0}},              // 86399.6 s: midnight, not 24:00:00
        {-0.25, DateStatus::kOutOfRange, {}},
        {kNaN, DateStatus::kOutOfRange, {}},
        {kInfinity, DateStatus::kOutOfRange, {}},
    };
    for (const Case& c : cases) {
        TimeOfDay t{-1, -1, -1};
        EXPECT_EQ(SplitTime(c.value, t), c.status) << c.value;
        const TimeOfDay expected = c.status == DateStatus::kOk ? c.time : TimeOfDay{-1, -1, -1};
        EXPECT_EQ(t.hour, expected.hour) << c.value;
        EXPECT_EQ(t.minute, expected.minute) << c.value;
        EXPECT_EQ(t.second, expected.second) << c.value;
    }
}

TEST(HourMinuteSecond, FromTheFractionWithHalfASecond) {
    struct Case {
        double t;
        int hour, minute, second;
    };
    // With no status to return, these functions give an answer for every input here. 0.4 s below
    // 13:05:09 is 47108.6 s; adding 0.5 gives 47109.1, hence second 9, where plain truncation
    // would give 8. For -0.25 the fraction is -0.25 - (-1) = 0.75, which is 18:00.
    const Case cases[] = {
        {0.5, 12, 0, 0},
        {At(0, 0, 59), 0, 0, 59},
        {At(13, 5, 9), 13, 5, 9},
        {At(13, 5, 9) - 0.4 / 86400, 13, 5, 9},  // within half a second below: counts up
        {At(23, 59, 59), 23, 59, 59},
        {0.99999999, 0, 0, 0},  // the last half second of the day is midnight, hour 0 too
        {-0.25, 18, 0, 0},      // the fraction below a negative value: t - floor(t)
        {2.25, 6, 0, 0},
        {kNaN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The three functions are called separately but must agree on the rounded time: if the
        // hour skipped the half second, 0.99999999 would read as hour 23 with minute 0.
        EXPECT_EQ(HourOfTime(c.t), c.hour) << c.t;
        EXPECT_EQ(MinuteOfTime(c.t), c.minute) << c.t;
        EXPECT_EQ(SecondOfTime(c.t), c.second) << c.t;
    }
}

TEST(MonthNames, AbbreviationsBothWays) {
    EXPECT_EQ(MonthAbbreviation(1), "Jan");
    EXPECT_EQ(MonthAbbreviation(12), "Dec");
    EXPECT_EQ(MonthAbbreviation(0), "");
    EXPECT_EQ(MonthAbbreviation(13), "");
    struct Case {
        const char* text;
        int month;
    };
    // The first three letters decide, in any case, and what follows them is ignored; fewer than
    // three, or anything before them, gives 0 for no month.
    const Case cases[] = {
        {"Jan", 1}, {"mar", 3}, {"MAR-91", 3}, {"dEc", 12}, {"Ma", 0}, {"", 0}, {"Jun ", 6},
        {"Jum", 0}, {"1Jan", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MonthOfAbbreviation(c.text), c.month) << c.text;
}

TEST(YearOffsetOfWrittenYear, OffsetsAndFullYears) {
    struct Case {
        int written, offset;
    };
    // A year is written either as the offset itself, 0 to 199, or in full from 2000 to 2099, less
    // 1900: 2099 gives 199. 1999 is refused although 99 would be a valid offset; -1 marks a
    // refusal.
    const Case cases[] = {
        {0, 0},       {91, 91},    {199, 199},   {200, -1}, {1999, -1},
        {2000, 100},  {2099, 199}, {2100, -1},   {-1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(YearOffsetOfWrittenYear(c.written), c.offset) << c.written;
}

}  // namespace
}  // namespace calc
