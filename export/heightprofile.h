#pragma once
// The height profile under the map: the barometric height above the first point against the
// distance flown or the time, by track point, and the few points a profile a given number of
// pixels wide needs of a long log.
#include <vector>

#include "logtable.h"
#include "maptrack.h"

namespace ts {

struct HeightProfile {
    // By track point (table row - 1). NaN where the point has none.
    std::vector<float> height;     // as "Colour track by" reads "Barometric height"
    std::vector<double> distance;  // metres along the valid positions up to the point
    std::vector<double> seconds;   // from the first time of the log
    bool any = false;              // some point has a height
};

// `track` is the map's track of the same table (ReadMapTrack).
HeightProfile ReadHeightProfile(const LogTable& table, const std::vector<GeoPoint>& track);

// The points that draw `height` against `x` `buckets` wide, in point order: of each bucket the
// first, the lowest, the highest and the last point, so no peak is lost; every point when there
// are few. Points without a height or an x are left out.
std::vector<int> ProfileOutline(const std::vector<double>& x, const std::vector<float>& height,
                                int buckets);

}  // namespace ts
