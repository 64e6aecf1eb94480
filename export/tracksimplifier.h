#pragma once
// The track line as the map draws it at one zoom and view. A log of a million points cannot
// go to the browser whole: the line is cut to the view first, then thinned to what a pixel
// shows (points closer than a pixel to the last one dropped, then Douglas–Peucker at one
// pixel, on Web Mercator). Cutting first keeps each step small at any zoom: far out few points
// survive the thinning, close in few lie in the view. Markers and clicks use the exact points.
// Points without a position (kNoPosition) break the line and are never the nearest.
#include <cmath>
#include <cstdint>
#include <vector>

#include "maptrack.h"

namespace ts {

// Web Mercator, 0..1 across the world, y down (north at 0), as map tiles are laid out.
double MercatorX(double lon);
double MercatorY(double lat);

struct MapBounds {
    double south = 0, west = 0, north = 0, east = 0;
};

// Consecutive drawn points, as indices into the track; the line breaks between runs.
using TrackRuns = std::vector<std::vector<int>>;

class TrackSimplifier {
  public:
    TrackSimplifier() = default;
    explicit TrackSimplifier(const std::vector<GeoPoint>& points);

    // The points a screen at `zoom` needs, cut to the segments that touch `view` widened by
    // half its size on each side, so a short pan needs nothing new, and between points
    // without a position. With colour `bins` (by point),
    // a point where the bin changes is kept too, so the colours stay where they are.
    TrackRuns runs(double zoom, const MapBounds& view,
                   const std::vector<uint8_t>* bins = nullptr) const;
    size_t size() const { return x_.size(); }
    // The exact point nearest to lat/lon, if it lies within `maxPixels` at `zoom`; else -1.
    int nearest(double lat, double lon, double zoom, double maxPixels) const;

  private:
    bool placed(size_t i) const { return !std::isnan(x_[i]); }
    // Douglas–Peucker over `points` (indices), keeping the ends; appends the kept ones.
    void thin(const std::vector<int>& points, double tolerance, std::vector<int>& out) const;

    std::vector<double> x_, y_;  // Web Mercator, 0..1 across the world, y down
};

// Runs of one colour bin, drawn as one line of several parts.
struct BinRuns {
    int bin = 0;
    TrackRuns runs;
    bool operator==(const BinRuns&) const = default;
};
// Splits runs where the colour bin of a segment's first point changes (`bins` is by track
// point), in log order, so that a later pass over the same ground is drawn over an earlier
// one. Consecutive pieces of the same bin share an entry.
std::vector<BinRuns> RunsByBin(const TrackRuns& runs, const std::vector<uint8_t>& bins,
                               int binCount);

}  // namespace ts
