#include "maptrack.h"

#include <cmath>
#include <optional>
#include <tuple>

#include "numbers.h"
#include "textutil.h"

namespace ts {

MapTrack ReadMapTrack(const LogTable& table) {
    MapTrack track;
    const int latColumn = table.findColumn("Lat");
    const int lonColumn = table.findColumn("Lon");
    if (latColumn < 0 || lonColumn < 0) return track;
    track.hasColumns = true;
    track.points.reserve(static_cast<size_t>(std::max(0, table.rowCount() - 1)));

    for (int r = 1; r < table.rowCount(); ++r) {
        GeoPoint p;
        for (const auto& [column, name, value] :
             {std::tuple{latColumn, "Lat", &p.lat}, std::tuple{lonColumn, "Lon", &p.lon}}) {
            const std::string_view text = table.cell(column, r);
            const std::optional<double> number = ReadDecimal(text);
            if (!number || !std::isfinite(*number)) {
                track.points.clear();
                track.badRow = r;
                track.error = "row " + IntToText(r) + ": " + name + " \"" + std::string(text) +
                              "\" is not a number";
                return track;
            }
            *value = *number;
        }
        track.points.push_back(p);
    }
    return track;
}

}  // namespace ts
