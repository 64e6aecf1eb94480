#pragma once
// Ticks of a latitude or longitude axis: round steps (1, 2 or 5 times a power of ten) written
// with as many decimals as the step has, so a zoomed-out track reads "48,14" and one zoomed in
// to metres "48,13852", and no label reaches into its neighbour's room at the axis's length.
#include <string>
#include <vector>

#include "timeticks.h"

namespace ts {

struct CoordinateTick {
    double value = 0;
    std::string label;  // decimal comma, as the table writes numbers
};

// The decimals a round step needs: 0.001 and 0.005 need 3, 10 none; at most 7, the
// decimals the log writes coordinates with.
int StepDecimals(double step);

// The ticks from `lower` to `upper` (an axis range, either way round).
std::vector<CoordinateTick> CoordinateTicks(double lower, double upper, const TickRoom& room);

}  // namespace ts
