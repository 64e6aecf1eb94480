#pragma once
// The track as the map draws it: one latitude/longitude pair per table row, in row order.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "logtable.h"

namespace ts {

struct GeoPoint {
    double lat = 0;
    double lon = 0;
    // A row that does not say where the copter was (no fix, 0/0, no satellites) keeps its
    // place in the track as NaN/NaN: the line breaks there.
    bool placed() const { return !std::isnan(lat) && !std::isnan(lon); }
};
inline constexpr GeoPoint kNoPosition{std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::quiet_NaN()};

struct MapTrack {
    bool hasColumns = false;  // both "Lat" and "Lon" are in the header row
    std::vector<GeoPoint> points;
    int badRow = 0;     // the first row whose Lat or Lon was refused; 0 when all read
    std::string error;  // says which row, column and text; empty when all read

    bool ok() const { return error.empty(); }
};

// Every row from 1 to the last; the first cell that is not a number, or is a latitude beyond
// ±90 or a longitude beyond ±180, ends the reading and leaves no points, so the map never
// shows part of a track. A row the flight summary's position rule (`PositionRule`) refuses
// is kNoPosition.
MapTrack ReadMapTrack(const LogTable& table);

}  // namespace ts
