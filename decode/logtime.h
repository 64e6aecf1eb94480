#pragma once
// The one reader of a log's "time" cells: their times as numbers, for durations and speeds,
// their parts as text, and the times of day typed to find them.
#include <optional>
#include <string>
#include <string_view>

namespace ts {

// Seconds since 1970-01-01 00:00 UTC of "YYYY-MM-DDThh:mm:ss[.fff][Z|±hh:mm]"; for a text
// without a date ("hh:mm:ss[.fff]"), seconds since midnight. None for anything else.
struct LogTime {
    double seconds = 0;
    bool hasDate = false;
    double zone = 0;  // seconds east of UTC that the text was written in ("+02:00": 7,200)
};
std::optional<LogTime> ReadLogTime(std::string_view text);

// A log's times one after the other as a line of seconds that never jumps back a day: times
// without a date that fall more than twelve hours below the last one are on the next day.
class LogClock {
  public:
    std::optional<double> next(std::string_view text);

  private:
    std::optional<double> last_;
    double dayOffset_ = 0;
};

// The time of day of a "time" cell as written ("2026-05-14T10:00:01Z" gives "10:00:01"), the
// text as it is when it holds no date.
std::string_view TimeOfDayText(std::string_view cell);

// What follows the first "T" of a "time" cell: the time of day and what comes after it
// ("10:00:01,5Z"); none when the cell has no "T".
std::optional<std::string_view> TextAfterT(std::string_view cell);

// How a time of day "hh:mm:ss" is written where it is read.
enum class ClockForm {
    Iso,    // two digits each, as ISO 8601 writes them; second 60 is a leap second
    Photo,  // one or two digits each, blanks around: the photo log's cells and typed times
    GoTo,   // as typed into Go to: the seconds may be left out ("9:05"), digits as many as
            // typed (up to nine), and a ":" at the very end opens no field
};
// Seconds since midnight; none for anything else.
std::optional<int> ReadClock(std::string_view text, ClockForm form);

}  // namespace ts
