#pragma once
// Where a new chart window goes: tiles in the lower half of a single screen, or on the
// second monitor when there are two.
#include <vector>

namespace ts {

struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// n: windows already open; screens[0] the primary (monitor 0), screens[1] monitor 1.
ScreenRect NewChartPlacement(int n, const std::vector<ScreenRect>& screens, int designedLeft = 0);

}  // namespace ts
