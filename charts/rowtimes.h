#pragma once
// The times of a log's rows for a time axis over row numbers: charts keep the row as their x,
// and only the tick labels say times.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "logtable.h"

namespace ts {

enum class XAxisMode { Point, FlightTime, TimeOfDay };
// "point", "flight", "clock".
std::optional<XAxisMode> XAxisModeFromName(std::string_view name);
const char* XAxisModeName(XAxisMode mode);

class RowTimes {
  public:
    // From the "time" column; none when fewer than two rows have a readable time. Rows without
    // one lie between their neighbours; a clock that steps back stands still until it passes
    // the time it had reached, so a row's time never falls.
    static std::shared_ptr<const RowTimes> FromTable(const LogTable& table);
    // Each row's time as FromTable reads it, before the gaps are filled: NaN where a row has
    // no readable time; [0] unused.
    static std::vector<double> ClockSeconds(const LogTable& table);

    // Seconds of a (fractional) row, on the log's own clock (past midnight: above 86,400).
    double secondsAt(double row) const;
    // The (fractional) row at these seconds: the first one that reaches them.
    double rowAt(double seconds) const;
    double first() const { return seconds_[1]; }
    int lastRow() const { return static_cast<int>(seconds_.size()) - 1; }

    // "m:ss" below an hour, "h:mm:ss" from one on: flight time since the first row.
    static std::string FlightText(double seconds);
    // "hh:mm:ss" of the day.
    static std::string ClockText(double seconds);
    // A step of 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h or days that
    // gives at most `maxTicks` ticks over `span` seconds.
    static double RoundStep(double span, int maxTicks);

  private:
    std::vector<double> seconds_;  // by row; [0] unused
};

}  // namespace ts
