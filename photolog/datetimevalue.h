#pragma once
// Date-time values as the photo log computes with them: a day count whose whole part is the
// date (day 0 is 30 December 1899) and whose fraction is the time of day. Differences of two
// values are durations in days.
#include <optional>
#include <string>
#include <string_view>

namespace ts {

inline constexpr double kMsPerDay = 86400000.0;

// None for a date that does not exist (month 13, 30 February, year 0).
std::optional<double> EncodeDate(int year, int month, int day);
double EncodeTime(int hours, int minutes, int seconds, int ms = 0);

// Time of day of |value| in milliseconds, rounded to the nearest one: 0 to 86399999.
int TimeOfDayMs(double value);
// "hh:mm:ss" of |value|, the milliseconds dropped.
std::string ClockTextOf(double value);

// "hh:mm:ss" (one or two digits each, blanks around allowed) as a fraction of a day.
std::optional<double> ReadTimeOfDay(std::string_view text);
// "yyyy-mm-dd" with "-" as separator, as a whole day count.
std::optional<double> ReadDate(std::string_view text);

// The 8 characters after the first "T" of a "time" cell (the first 8 when there is no "T").
std::string_view TimeTextOfCell(std::string_view cell);
// A "time" cell's GPS date-time: the date before the first "T" plus the time of day in the
// 8 characters after it. None when either part cannot be read.
std::optional<double> ReadGpsDateTime(std::string_view cell);
// The same with the fraction of a second that may follow the time ("12:00:05,5Z"; "," or
// "."), to the millisecond; digits past it are dropped.
std::optional<double> ReadGpsDateTimeWithFraction(std::string_view cell);

// "yyyy-mm-ddThh:mm:ss" of a value, with ",mmm" when it has milliseconds.
std::string GpsDateTimeText(double value);

}  // namespace ts
