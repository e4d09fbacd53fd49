// Dates and times written as text, under the international date and time settings: what
// @DATEVALUE and @TIMEVALUE read, and what cell entry reads from its date and time
// templates (one parser for both, so that a typed date and @DATEVALUE always agree):
//
//   date   "15-Mar-91", "Mar-91", "15-Mar" (this year), and two or three numbers by the
//          date setting: 1 "3/15/91" (month/day/year); 0, 2 "15/3/91"; 3 "15.3.91";
//          4 "91-3-15" (year-month-day) or "3-15" (month-day)
//   time   "12:30", "1:05:09 PM", and by the time setting ":" (0, 1), "." (2), "," (3),
//          or the letters "h", "m", "s" after hours, minutes and seconds (4)
//
// Years 0 to 199 are taken as written, 2000 to 2099 as year - 1900.
#pragma once

#include <optional>
#include <string_view>

namespace calc {

// The date serial of a date text; nothing when the text is no date.
std::optional<double> ParseDateText(std::string_view text, int date_setting, int current_year);
// The fraction of a day of a time text; nothing when the text is no time.
std::optional<double> ParseTimeText(std::string_view text, int time_setting);

}  // namespace calc
