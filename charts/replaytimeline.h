#pragma once
// When each row of a log comes in a replay of its flight, on the log's own times. A row whose
// time is missing, no later than the time the log had reached, or further on than a gap the
// logger can have meant (a GPS week rollover jumps 7,168 days), takes the log's mean
// interval, so a replay never stalls on it nor jumps back or ahead.
#include <algorithm>
#include <vector>

#include "logtable.h"

namespace ts {

// The replay speeds offered: times the log's own pace.
inline constexpr int kReplaySpeeds[] = {1, 2, 5, 10, 30, 60};
bool IsReplaySpeed(int speed);
// A time further on than this from the one before is a jump of the clock, not flight time.
inline constexpr double kReplayGapSeconds = 600;

class ReplayTimeline {
  public:
    ReplayTimeline() = default;  // no rows
    // The mean interval is that of the rows where the clock runs on, jumps left out; a log
    // without one takes 1 s a row.
    static ReplayTimeline FromTable(const LogTable& table);

    // Seconds into the replay at which a row comes: 0 for row 1, rising from row to row.
    double secondsOf(int row) const;
    // The row due at these seconds: the last one that has come by then (1 before the start,
    // the last row after the end).
    int rowAt(double seconds) const;
    int lastRow() const {
        return std::max(0, static_cast<int>(seconds_.size()) - 1);
    }  // 0: no rows
    double length() const { return seconds_.empty() ? 0 : seconds_.back(); }

  private:
    std::vector<double> seconds_;  // by row; [0] unused
};

}  // namespace ts
