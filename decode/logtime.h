#pragma once
// The times of a log's "time" column as numbers, for durations and speeds.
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

// "h:mm:ss" of whole seconds (rounded), hours as many as it takes.
std::string FormatDuration(double seconds);

}  // namespace ts
