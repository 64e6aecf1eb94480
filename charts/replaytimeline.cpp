#include "replaytimeline.h"

#include <algorithm>
#include <cmath>

#include "rowtimes.h"

namespace ts {

bool IsReplaySpeed(int speed) {
    return std::find(std::begin(kReplaySpeeds), std::end(kReplaySpeeds), speed) !=
           std::end(kReplaySpeeds);
}

namespace {

// Seconds a row takes on average where the clock runs on: the rises between rows that have
// times, over the rows they span, jumps left out. 1 s where no rise is left.
double MeanInterval(const std::vector<double>& clock) {
    double seconds = 0;
    int rows = 0;
    int before = 0;
    for (size_t i = 1; i < clock.size(); ++i) {
        if (std::isnan(clock[i])) continue;
        if (const double rise = clock[i] - clock[static_cast<size_t>(before)];
            before > 0 && rise <= kReplayGapSeconds) {
            seconds += rise;
            rows += static_cast<int>(i) - before;
        }
        before = static_cast<int>(i);
    }
    return rows > 0 && seconds > 0 ? seconds / rows : 1.0;
}

}  // namespace

ReplayTimeline ReplayTimeline::FromTable(const LogTable& table) {
    ReplayTimeline t;
    const int rows = table.rowCount();
    if (rows < 2) return t;
    const std::vector<double> clock = RowTimes::ClockSeconds(table);
    const double step = MeanInterval(clock);
    std::vector<double>& s = t.seconds_;
    s.assign(static_cast<size_t>(rows), 0.0);
    // Log time is measured from the row where the clock last moved on: rows that took the mean
    // interval in between are paid back from the next rise, not added to it. A jump only moves
    // that row on.
    int anchor = std::isnan(clock[1]) ? 0 : 1;
    for (int r = 2; r < rows; ++r) {
        const auto i = static_cast<size_t>(r);
        s[i] = s[i - 1] + step;
        if (std::isnan(clock[i])) continue;
        if (anchor == 0) {
            anchor = r;
        } else if (const auto a = static_cast<size_t>(anchor); clock[i] > clock[a]) {
            const double due = s[a] + (clock[i] - clock[a]);
            if (clock[i] - clock[a] <= kReplayGapSeconds && due > s[i - 1]) s[i] = due;
            anchor = r;
        }
    }
    return t;
}

double ReplayTimeline::secondsOf(int row) const {
    if (lastRow() < 1) return 0;
    return seconds_[static_cast<size_t>(std::clamp(row, 1, lastRow()))];
}

int ReplayTimeline::rowAt(double seconds) const {
    if (lastRow() < 1) return 0;
    const auto it = std::upper_bound(seconds_.begin() + 1, seconds_.end(), seconds);
    return std::max(1, static_cast<int>(it - seconds_.begin()) - 1);
}

}  // namespace ts
