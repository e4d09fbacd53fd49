// Dates and times: @DATE @DAY @MONTH @YEAR @TIME @HOUR @MINUTE @SECOND @DATEVALUE
// @TIMEVALUE, and @NOW's serial. The calendar itself is calc/dates.h; the texts
// @DATEVALUE and @TIMEVALUE read are calc/date_time_text.h.
#include "calc/date_time_text.h"
#include "calc/dates.h"
#include "calc/function_args.h"
#include "sheet/settings_block.h"

namespace calc {
namespace {

using namespace fn;

// The three 16-bit arguments of @DATE and @TIME; false (with ERR as the result) when one
// is not.
bool ThreeInt16(int (&v)[3], Flow& flow) {
    for (int i = 0; i < 3; ++i) {
        if (!Int16Of(Arg(i, 3), v[i])) {
            flow = ErrResult(3);
            return false;
        }
    }
    return true;
}

// @DAY, @MONTH, @YEAR: the serial truncated, from 0 to 73050; `part` picks the field.
template <typename Part>
Flow DatePart(Part part) {
    Flow flow;
    if (Errors(1, flow)) return flow;
    CalendarDate d;
    if (SerialToDate(NumberOf(sheet::Top()), d) != DateStatus::kOk) return ErrResult(1);
    return Int16Result(1, part(d));
}

// @HOUR, @MINUTE, @SECOND: from the fraction of a double; an integer or a string has none
// (0). NA gives ERR.
template <typename Part>
Flow TimePart(Part part) {
    StackLevel& t = sheet::Top();
    if (IsError(t.type)) return ErrResult(1);
    return Int16Result(1, IsDouble(t.type) ? part(t.slot.number) : 0);
}

}  // namespace

double DateTimeSerial(const pc::DosDateTime& t) {
    int32_t date = 0;
    if (DateToSerial(t.year - 1900, t.month, t.day, date) != DateStatus::kOk) return -1;
    return date + ((t.hour * 60 + t.minute) * 60 + t.second) / 86400.0;
}

// @DATE(y, m, d): y is the year - 1900 (0 to 199); an int32 serial.
Flow FnDate() {
    Flow flow;
    if (Errors(3, flow)) return flow;
    int v[3];
    if (!ThreeInt16(v, flow)) return flow;
    int32_t serial = 0;
    if (DateToSerial(v[0], v[1], v[2], serial) != DateStatus::kOk) return ErrResult(3);
    return Int32Result(3, serial);
}

Flow FnDay() {
    return DatePart([](const CalendarDate& d) { return d.day; });
}
Flow FnMonth() {
    return DatePart([](const CalendarDate& d) { return d.month; });
}
Flow FnYear() {
    return DatePart([](const CalendarDate& d) { return d.year; });
}

// @TIME(h, m, s): ((h * 60 + m) * 60 + s) / 86400 as the division operator computes it.
Flow FnTime() {
    Flow flow;
    if (Errors(3, flow)) return flow;
    int v[3];
    if (!ThreeInt16(v, flow)) return flow;
    double fraction = 0;
    if (TimeToFraction(v[0], v[1], v[2], fraction) != DateStatus::kOk) return ErrResult(3);
    return DoubleResult(3, fraction);
}

Flow FnHour() {
    return TimePart(HourOfTime);
}
Flow FnMinute() {
    return TimePart(MinuteOfTime);
}
Flow FnSecond() {
    return TimePart(SecondOfTime);
}

// A number is returned unchanged, an empty text is 0; any other text must be a date under
// the date setting (a year left out is this year's).
Flow FnDateValue() {
    StackLevel& t = sheet::Top();
    if (t.type == ValueType::kRange) return ErrResult(1);
    if (!IsString(t)) return Flow::kNext;
    if (t.length == 0) return Int16Result(1, 0);
    const std::optional<double> serial = ParseDateText(
        sheet::TopText(), sheet::g_settings.date_setting, pc::GetDosDateTime().year);
    if (!serial) return ErrResult(1);
    return Int32Result(1, static_cast<int32_t>(*serial));
}

// The same for a time of day under the time setting, or with AM or PM.
Flow FnTimeValue() {
    StackLevel& t = sheet::Top();
    if (t.type == ValueType::kRange) return ErrResult(1);
    if (!IsString(t)) return Flow::kNext;
    if (t.length == 0) return Int16Result(1, 0);
    const std::optional<double> fraction =
        ParseTimeText(sheet::TopText(), sheet::g_settings.time_setting);
    if (!fraction) return ErrResult(1);
    return DoubleResult(1, *fraction);
}

}  // namespace calc
