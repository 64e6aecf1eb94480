#pragma once
// Where a time axis over rows puts its ticks and what they say: round times at the rows where
// they fall, one mark where the log's clock leaps over several of them, and no label over
// another at the axis's length.
#include <functional>
#include <string>
#include <vector>

#include "rowtimes.h"

namespace ts {

struct TimeTick {
    double row = 0;
    std::string label;
    bool gap = false;  // the first row after a gap, labelled with its own time
};

struct TickRoom {
    double axisPixels = 0;
    int maxTicks = 6;  // round steps over the axis at most, as a ticker's tick count asks
    // The pixels a label takes, with the room it keeps from its neighbours.
    std::function<double(const std::string& label)> labelWidth;
};

// The ticks over rows `lower` to `upper` (an axis range, which may reach past the log's ends:
// ticks stand only where the log has times). FlightTime counts from the first row, TimeOfDay
// reads the time of day in the log's own zone.
std::vector<TimeTick> TimeTicks(const RowTimes& times, XAxisMode mode, double lower, double upper,
                                const TickRoom& room);

}  // namespace ts
