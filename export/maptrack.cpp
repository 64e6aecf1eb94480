#include "maptrack.h"

#include <cmath>
#include <optional>
#include <tuple>

#include "flightsummary.h"
#include "numbers.h"
#include "numbertext.h"

namespace ts {

MapTrack ReadMapTrack(const LogTable& table) {
    MapTrack track;
    const int latColumn = table.findColumn("Lat");
    const int lonColumn = table.findColumn("Lon");
    if (latColumn < 0 || lonColumn < 0) return track;
    track.hasColumns = true;
    const PositionRule positions(table);
    track.points.reserve(static_cast<size_t>(std::max(0, table.rowCount() - 1)));

    for (int r = 1; r < table.rowCount(); ++r) {
        GeoPoint p;
        for (const auto& [column, name, limit, value] :
             {std::tuple{latColumn, "Lat", 90.0, &p.lat},
              std::tuple{lonColumn, "Lon", 180.0, &p.lon}}) {
            const std::string_view text = table.cell(column, r);
            const std::optional<double> number = ReadDecimal(text);
            const bool isNumber = number && std::isfinite(*number);
            // The browser cannot draw a line to 1e308 degrees: such a point is refused too.
            if (!isNumber || std::abs(*number) > limit) {
                track.points.clear();
                track.badRow = r;
                track.error = "row " + IntToText(r) + ": " + name + " \"" + std::string(text) +
                              (isNumber ? "\" is outside -" + IntToText(int(limit)) + " to " +
                                              IntToText(int(limit))
                                        : std::string("\" is not a number"));
                return track;
            }
            *value = *number;
        }
        track.points.push_back(positions.holds(table, r, p.lat, p.lon) ? p : kNoPosition);
    }
    return track;
}

}  // namespace ts
