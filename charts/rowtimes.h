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
    // one lie between their neighbours. The time runs as flight time does: a clock that steps
    // back stands still there and goes on with its next rise, so a row's time never falls and
    // the rows after a step back keep their own spacing.
    static std::shared_ptr<const RowTimes> FromTable(const LogTable& table);
    // Each row's time on the log's clock: NaN where a row has no readable time, a clock that
    // steps back held until it passes the time it had reached; [0] unused.
    static std::vector<double> ClockSeconds(const LogTable& table);

    // Seconds of a (fractional) row, on the log's own clock (past midnight: above 86,400).
    double secondsAt(double row) const;
    // The seconds of a whole row (1 to lastRow()).
    double secondsOf(int row) const { return seconds_[static_cast<size_t>(row)]; }
    // The (fractional) row at these seconds, as secondsAt() would give them back: between the
    // rows around them, and before the first or after the last row at the intervals there.
    double rowAt(double seconds) const;
    // The first row whose time reaches these seconds; lastRow() + 1 when none does.
    int firstRowReaching(double seconds) const;
    double first() const { return seconds_[1]; }
    int lastRow() const { return static_cast<int>(seconds_.size()) - 1; }
    // Seconds east of UTC of the log's first time as written ("+02:00": 7,200; 0 for "Z" and
    // times without a date), so the time of day reads as the log writes it.
    double zone() const { return zone_; }
    // The log's usual seconds from one row to the next (the median over runs of rows).
    double usualInterval() const { return usualInterval_; }

    // The round step after `step` of 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3,
    // 6, 12 h and days doubling.
    static double NextRoundStep(double step);

  private:
    std::vector<double> seconds_;  // by row; [0] unused
    double zone_ = 0;
    double usualInterval_ = 0;
};

}  // namespace ts
