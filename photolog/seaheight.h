#pragma once
// Heights above sea level for the photos: the GPS height at take-off plus the barometric
// climb since then. GPS heights alone wander by metres from point to point; the barometer is
// smooth but knows only heights above where it started.
#include <optional>
#include <string>

#include "logtable.h"

namespace ts {

struct SeaLevelReference {
    // Add to a barometric height (AltimeterMetres) to get the height above sea level.
    std::optional<double> offset;
    int row = 0;          // the take-off row, or row 1 when the copter never left the ground
    std::string problem;  // why there is no offset
};

// The take-off row as the flight summary finds it, with its GPS height ("ele_raw", else
// "ele") and its barometric height.
SeaLevelReference FindSeaLevelReference(const LogTable& table);

}  // namespace ts
