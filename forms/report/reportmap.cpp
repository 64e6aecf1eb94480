/*
 * Draws a flight's track, markers and faults to scale with a painter. DrawReportMap lets Fit
 * choose one View, the mapping from latitude and longitude to painter units, and the layers are
 * drawn through it from the bottom up: grid, tiles, track, dots, labels, scale bar and arrow. The
 * helpers leave their pen and brush set, so DrawReportMap saves and restores the painter around
 * them. ReportTilesOf makes the callback that DrawTiles asks for tiles; where one is lacking the
 * grid stays visible.
 */
#include "reportmap.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>

#include "flightsummary.h"
#include "tracksimplifier.h"

namespace ts {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTilePixels = 256;

// Mercator y runs from 0 in the north to 1 in the south. The equator at 0.5 gives the earth's
// whole circumference per unit; the cosine shrinks that, to half at 60 degrees.
double MetresPerUnitAt(double mercatorY) {
    const double lat = std::atan(std::sinh(kPi * (1 - 2 * mercatorY)));
    return 2 * kPi * kEarthRadiusMetres * std::cos(lat);
}

QColor Colour(Rgb rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

// The track's box in Web Mercator, widened to the area's shape with a margin, and the
// painter units per Mercator unit.
struct View {
    double x0 = 0, y0 = 0, scale = 1;
    QRectF area;
    QPointF at(double lat, double lon) const {
        return {area.left() + (MercatorX(lon) - x0) * scale,
                area.top() + (MercatorY(lat) - y0) * scale};
    }
};

std::optional<View> Fit(const MapTrack& track, const MapMarks& marks, const QRectF& area) {
    // The start values lie outside 0 to 1, so the first position replaces all four; maxX stays
    // below minX only when nothing was taken.
    double minX = 2, maxX = -1, minY = 2, maxY = -1;
    const auto take = [&](double lat, double lon) {
        minX = std::min(minX, MercatorX(lon));
        maxX = std::max(maxX, MercatorX(lon));
        minY = std::min(minY, MercatorY(lat));
        maxY = std::max(maxY, MercatorY(lat));
    };
    for (const GeoPoint& p : track.points)
        if (p.placed()) take(p.lat, p.lon);
    // Home and the faults do not widen the box; what falls outside it is cut by the clip.
    if (marks.end) take(marks.end->position.lat, marks.end->position.lon);
    if (maxX < minX) return std::nullopt;
    // A hover on one spot still shows some 100 m around it.
    const double least = 100 / std::max(MetresPerUnitAt((minY + maxY) / 2), 1.0);
    // The 1.15 leaves 7.5 % of the extent free on each side; a hover's 100 m become 115 m.
    const double w = std::max(maxX - minX, least) * 1.15, h = std::max(maxY - minY, least) * 1.15;
    View v;
    v.area = area;
    // The tighter direction decides, so the scale is the same both ways: a box of 0.001 by 0.001
    // in 500 by 300 units gives 300000, and the width then shows 0.00167, centred on the track.
    v.scale = std::min(area.width() / w, area.height() / h);
    v.x0 = (minX + maxX) / 2 - area.width() / v.scale / 2;
    v.y0 = (minY + maxY) / 2 - area.height() / v.scale / 2;
    return v;
}

void DrawGrid(QPainter& p, const View& v) {
    p.fillRect(v.area, QColor(0xf7, 0xf7, 0xf4));
    p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0.5));
    const double step = std::max(v.area.width(), v.area.height()) / 12;
    for (double x = v.area.left() + step; x < v.area.right(); x += step)
        p.drawLine(QPointF(x, v.area.top()), QPointF(x, v.area.bottom()));
    for (double y = v.area.top() + step; y < v.area.bottom(); y += step)
        p.drawLine(QPointF(v.area.left(), y), QPointF(v.area.right(), y));
}

// The tiles the source holds, at the zoom whose pixels come closest to the area's units.
void DrawTiles(QPainter& p, const View& v, const ReportTileSource& tiles) {
    if (!tiles) return;
    // The world is 256 * 2^z pixels wide at zoom z. A scale of 6000000 gives log2(23437.5) =
    // 14.52, so z = 15 and a tile is drawn 183 units wide. Past the clamp at 19 the tiles are
    // stretched.
    const int z = std::clamp(static_cast<int>(std::round(std::log2(v.scale / kTilePixels))), 0, 19);
    const double n = std::exp2(z);
    const double x1 = v.x0 + v.area.width() / v.scale, y1 = v.y0 + v.area.height() / v.scale;
    const int last = static_cast<int>(n) - 1;
    // Truncating picks the tile that holds the edge, 16400.7 giving 16400; the limits keep the
    // numbers within 0 to 2^z - 1 where the view reaches past the world.
    for (int ty = std::max(0, static_cast<int>(v.y0 * n));
         ty <= std::min(last, static_cast<int>(y1 * n)); ++ty)
        for (int tx = std::max(0, static_cast<int>(v.x0 * n));
             tx <= std::min(last, static_cast<int>(x1 * n)); ++tx) {
            const std::optional<QByteArray> bytes = tiles(z, tx, ty);
            QImage image;
            if (!bytes || !image.loadFromData(*bytes)) continue;
            const QRectF target(v.area.left() + (tx / n - v.x0) * v.scale,
                                v.area.top() + (ty / n - v.y0) * v.scale, v.scale / n, v.scale / n);
            p.drawImage(target, image);
        }
}

void DrawTrack(QPainter& p, const View& v, const MapTrack& track) {
    const TrackSimplifier simplifier(track.points);
    // A painter unit is the "pixel" the line is thinned to.
    const double zoom = std::log2(v.scale / kTilePixels);
    const double x1 = v.x0 + v.area.width() / v.scale, y1 = v.y0 + v.area.height() / v.scale;
    const auto lat = [](double y) { return std::atan(std::sinh(kPi * (1 - 2 * y))) * 180 / kPi; };
    // Mercator y grows southwards, so the bottom edge y1 gives the southern latitude.
    const MapBounds bounds{lat(y1), v.x0 * 360 - 180, lat(v.y0), x1 * 360 - 180};
    QPainterPath path;
    for (const std::vector<int>& run : simplifier.runs(zoom, bounds)) {
        for (size_t i = 0; i < run.size(); ++i) {
            const GeoPoint& g = track.points[static_cast<size_t>(run[i])];
            const QPointF at = v.at(g.lat, g.lon);
            // Each run starts its own subpath, so no line joins it to the one before.
            if (i == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
    }
    p.setPen(QPen(QColor(0xff, 0x33, 0x00), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath fills too: a brush left set would colour the area the track encloses.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void DrawDot(QPainter& p, QPointF at, double radius, Rgb fill) {
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(Colour(fill));
    p.drawEllipse(at, radius, radius);
}

// `below`: the label under the dot's level, so Home and an end beside it both stay readable.
void DrawLabelled(QPainter& p, QPointF at, Rgb colour, const QString& label, bool below) {
    DrawDot(p, at, 5, colour);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    const QFontMetricsF m(f);
    // Above, the box ends 2 units over the dot's centre; below, it starts 2 under it, so two
    // labels at one spot stay 4 apart.
    const QRectF box(at.x() + 8, below ? at.y() + 2 : at.y() - m.height() - 4,
                     m.horizontalAdvance(label) + 6, m.height() + 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawRect(box);
    p.setPen(Colour(colour));
    p.drawText(box, Qt::AlignCenter, label);
    f.setBold(false);
    p.setFont(f);
}

void DrawScaleBar(QPainter& p, const View& v) {
    // Mercator's scale changes with latitude, so the bar holds for the middle of the map. 1200 m
    // across 480 units is 2.5 m a unit, which makes a 200 m bar 80 units long.
    const double centreY = v.y0 + v.area.height() / v.scale / 2;
    const double metresPerUnit = MetresPerUnitAt(centreY) / v.scale;
    const double metres = ScaleBarMetres(v.area.width() * metresPerUnit);
    const double length = metres / metresPerUnit;
    const QPointF left(v.area.left() + 14, v.area.bottom() - 14);
    const QString text = metres >= 1000 ? QStringLiteral("%1 km").arg(metres / 1000)
                                        : QStringLiteral("%1 m").arg(metres);
    const QFontMetricsF m(p.font());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawRect(QRectF(left.x() - 4, left.y() - m.height() - 8, length + 8, m.height() + 12));
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(left, left + QPointF(length, 0));
    p.drawLine(left, left - QPointF(0, 5));
    p.drawLine(left + QPointF(length, 0), left + QPointF(length, -5));
    p.drawText(QRectF(left.x(), left.y() - m.height() - 6, length, m.height()), Qt::AlignCenter,
               text);
}

void DrawNorthArrow(QPainter& p, const View& v) {
    // Up is north because the View never turns the map.
    const QPointF tip(v.area.right() - 24, v.area.top() + 14);
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(8, 24));
    arrow.lineTo(tip + QPointF(0, 18));
    arrow.lineTo(tip + QPointF(-8, 24));
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    const QFontMetricsF m(p.font());
    p.drawText(QRectF(tip.x() - 10, tip.y() + 26, 20, m.height()), Qt::AlignCenter,
               QStringLiteral("N"));
}

}  // namespace

ReportTileSource ReportTilesOf(const TileSourceChoice& choice, const std::string& cacheFolder) {
    // Shared because std::function copies its callable; the reader lives until the last copy of
    // the callback is gone.
    std::shared_ptr<TileReader> reader;
    try {
        reader = OpenTileReader(choice, cacheFolder);
    } catch (const TileSourceError&) {
        return {};
    }
    return [reader](int z, int x, int y) -> std::optional<QByteArray> {
        try {
            if (!TileInSource(reader->info(), {z, x, y})) return std::nullopt;
            if (const std::optional<std::string> bytes = reader->tile({z, x, y}))
                return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
        } catch (const TileSourceError&) {
        }
        // A failed read counts as a missing tile, so it does not end the report.
        return std::nullopt;
    };
}

// A width of 1200 m gives a most of 300 and a power of 100: 500 is too long, 200 fits. Below 4 m
// the floor of 1 applies, and the bar may then pass a quarter of the width.
double ScaleBarMetres(double mapWidthMetres) {
    const double most = std::max(mapWidthMetres / 4, 1.0);
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    for (const double step : {5.0, 2.0, 1.0})
        if (step * power <= most) return step * power;
    return power;
}

bool DrawReportMap(QPainter& p, const QRectF& area, const ReportMapInput& in) {
    // A null track or null marks count as empty ones; marks with an end still give a map without a
    // track.
    static const MapTrack kNoTrack;
    static const MapMarks kNoMarks;
    const MapTrack& track = in.track ? *in.track : kNoTrack;
    const MapMarks& marks = in.marks ? *in.marks : kNoMarks;
    const std::optional<View> view = Fit(track, marks, area);
    if (!view) return false;
    p.save();
    p.setClipRect(area);
    DrawGrid(p, *view);
    DrawTiles(p, *view, in.tiles);
    DrawTrack(p, *view, track);
    // Warnings under errors, as the map draws them.
    for (const bool errors : {false, true})
        for (const FaultMark& f : marks.faults)
            if (f.error == errors)
                DrawDot(p, view->at(f.lat, f.lon), 3,
                        errors ? kMapErrorFaultColour : kMapWarningFaultColour);
    if (marks.home)
        DrawLabelled(p, view->at(marks.home->lat, marks.home->lon), kMapHomeColour,
                     QStringLiteral("Home"), false);
    if (marks.end)
        DrawLabelled(p, view->at(marks.end->position.lat, marks.end->position.lon),
                     in.lastKnown ? kMapLostColour : kMapEndColour,
                     in.lastKnown ? QStringLiteral("Last known position") : QStringLiteral("End"),
                     true);
    DrawScaleBar(p, *view);
    DrawNorthArrow(p, *view);
    // The frame's pen straddles the edge, and the clip would cut off its outer half.
    p.setClipping(false);
    p.setPen(QPen(QColor(0x99, 0x99, 0x99), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
    p.restore();
    return true;
}

}  // namespace ts
