/*
 * Turns a log table and its track into three series, then picks the points of a series worth
 * drawing. Entry i of each series belongs to track point i and table row i + 1, with NaN marking a
 * gap, so one index fits all three. ProfileOutline takes such a series as x beside the heights and
 * returns indices into them, not values.
 */
#include "heightprofile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flightsummary.h"
#include "logtime.h"
#include "trackcolours.h"

namespace ts {

HeightProfile ReadHeightProfile(const LogTable& table, const std::vector<GeoPoint>& track) {
    HeightProfile out;
    const size_t points = track.size();
    const double none = std::numeric_limits<double>::quiet_NaN();
    TrackColouring heights = ReadTrackColouring(table, kColourByHeight);
    out.any = heights.any;
    out.height = std::move(heights.values);
    // Cuts or pads to the track's length, so a point index is valid in all three series.
    out.height.resize(points, std::numeric_limits<float>::quiet_NaN());

    out.distance.assign(points, none);
    double along = 0;
    // Points before the first placed one stay NaN. A later unplaced point repeats the distance so
    // far, and the next placed one adds the stretch from the last placed point across the gap.
    const GeoPoint* last = nullptr;
    for (size_t i = 0; i < points; ++i) {
        const GeoPoint& p = track[i];
        if (p.placed()) {
            if (last) along += HaversineMetres(last->lat, last->lon, p.lat, p.lon);
            last = &p;
        }
        if (last) out.distance[i] = along;
    }

    out.seconds.assign(points, none);
    if (const int column = table.findColumn("time", 1); column >= 0) {
        LogClock clock;
        std::optional<double> first;
        for (size_t i = 0; i < points && static_cast<int>(i) + 1 < table.rowCount(); ++i) {
            const auto t = clock.next(table.cell(column, static_cast<int>(i) + 1));
            if (!t) continue;
            if (!first) first = t;
            out.seconds[i] = *t - *first;
        }
    }
    return out;
}

std::vector<int> ProfileOutline(const std::vector<double>& x, const std::vector<float>& height,
                                int buckets) {
    const size_t n = std::min(x.size(), height.size());
    const auto usable = [&](size_t i) { return std::isfinite(x[i]) && std::isfinite(height[i]); };
    std::vector<int> out;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!usable(i)) continue;
        low = std::min(low, x[i]);
        high = std::max(high, x[i]);
        ++count;
    }
    // A run gives at most four points, so 100 buckets return up to 400 usable points whole. The
    // second test also turns away a single x value, whose zero width bucketOf would divide by.
    buckets = std::max(buckets, 1);
    if (count <= static_cast<size_t>(buckets) * 4 || !(high > low)) {
        for (size_t i = 0; i < n; ++i)
            if (usable(i)) out.push_back(static_cast<int>(i));
        return out;
    }
    // A bucket is a run of consecutive points in the same slice of x.
    const double width = (high - low) / buckets;
    // With x from 0 to 100 in 10 buckets, 37 falls in 3, while 100 gives 10 and is pulled back to
    // 9.
    const auto bucketOf = [&](size_t i) {
        return std::min(buckets - 1, static_cast<int>((x[i] - low) / width));
    };
    size_t i = 0;
    while (i < n) {
        if (!usable(i)) {
            ++i;
            continue;
        }
        // An x that returns to an earlier slice starts a new run, which keeps the output in point
        // order.
        const int bucket = bucketOf(i);
        size_t first = i, lowest = i, highest = i, lastIn = i;
        for (++i; i < n && (!usable(i) || bucketOf(i) == bucket); ++i) {
            if (!usable(i)) continue;
            if (height[i] < height[lowest]) lowest = i;
            if (height[i] > height[highest]) highest = i;
            lastIn = i;
        }
        // The lowest can lie after the highest and one point can play several parts: 5, 9, 5, 12
        // goes out as 5, 9, 12.
        size_t kept[] = {first, lowest, highest, lastIn};
        std::sort(std::begin(kept), std::end(kept));
        for (size_t k = 0; k < 4; ++k)
            if (k == 0 || kept[k] != kept[k - 1]) out.push_back(static_cast<int>(kept[k]));
    }
    return out;
}

}  // namespace ts
