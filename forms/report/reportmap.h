#pragma once
// The track drawn to scale for a printed report: Web Mercator, a scale bar and a north arrow,
// Home, the end (or the last known position of a log that ends early or in the air) and the
// logged faults in the map's colours. No widget and no network: the background is map tiles
// where a tile source holds them, else plain paper with a light grid.
#include <QByteArray>
#include <QRectF>
#include <functional>
#include <optional>

#include "mapmarks.h"
#include "maptiles.h"
#include "maptrack.h"

class QPainter;

namespace ts {

// The bytes (PNG or JPEG) of map tile z/x/y from a tile cache or an offline source, none when
// it holds no such tile. Called while the report is written: it must never go to the network.
using ReportTileSource = std::function<std::optional<QByteArray>(int z, int x, int y)>;

// The tiles of a source: an offline source as it is, the online one from the tiles the map has
// seen (its cache in `cacheFolder`); nothing is fetched. Empty when the source cannot be read.
ReportTileSource ReportTilesOf(const TileSourceChoice& choice, const std::string& cacheFolder);

struct ReportMapInput {
    const MapTrack* track = nullptr;
    const MapMarks* marks = nullptr;
    bool lastKnown = false;  // the end is where the copter was last seen, not a landing
    ReportTileSource tiles;  // empty: the plain background
};

// Metres that the scale bar of a map this many metres wide shows: 1, 2 or 5 times a power of
// ten, at most a quarter of the width.
double ScaleBarMetres(double mapWidthMetres);

// Draws into `area` (the painter's units); false when the track has no position to draw, and
// then nothing is drawn.
bool DrawReportMap(QPainter& painter, const QRectF& area, const ReportMapInput& input);

}  // namespace ts
