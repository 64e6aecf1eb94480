#include "trackcolours.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

#include "numbers.h"
#include "textutil.h"

namespace ts {
namespace {

constexpr int kProbeRows = 200;

std::optional<double> Number(std::string_view text) {
    const auto d = ReadDecimal(text);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

Rgb Mix(Rgb a, Rgb b, double t) {
    Rgb out = 0;
    for (int shift : {16, 8, 0}) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<Rgb>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Points of the scale, evenly spaced; the bins interpolate between them.
std::vector<Rgb> Stops(bool redToGreen) {
    if (redToGreen) return {0xD7191C, 0xFDAE61, 0xFFFFBF, 0xA6D96A, 0x1A9641};
    return {0x440154, 0x482878, 0x3E4A89, 0x31688E, 0x26828E,
            0x1F9E89, 0x35B779, 0x6DCD59, 0xB4DE2C, 0xFDE725};  // viridis
}

}  // namespace

TrackColouring ReadTrackColouring(const LogTable& table, std::string_view colourBy) {
    TrackColouring out;
    out.colourBy = colourBy;
    const int rows = std::max(0, table.rowCount() - 1);
    const auto exact = [&](const char* name) { return table.findColumn(name, 1); };

    int column = -1;
    std::optional<double> (*read)(std::string_view) = Number;
    double scale = 1;
    bool relative = false;
    if (colourBy == kColourByHeight) {
        column = exact("Altimeter");
        read = AltimeterMetres;
        relative = true;  // above the first point, as the flight summary says it
        out.title = "Barometric height (m)";
    } else if (colourBy == kColourBySpeed) {
        column = exact("GroundSpeed");
        scale = 0.01;
        out.title = "Ground speed (m/s)";
    } else if (colourBy == kColourByVoltage) {
        column =
            table.findColumn("Voltage", 1, -1, LogTable::Match::First, LogTable::Case::Insensitive);
        out.redToGreen = true;
        out.title = "Battery voltage (V)";
    } else if (colourBy.substr(0, kColourByColumn.size()) == kColourByColumn) {
        const std::string name(colourBy.substr(kColourByColumn.size()));
        column = table.findColumn(name, 1);
        out.title = name;
    }
    if (column < 0) {
        out.colourBy.clear();
        out.title.clear();
        return out;
    }

    out.values.assign(static_cast<size_t>(rows), std::numeric_limits<float>::quiet_NaN());
    std::optional<double> first;
    for (int r = 1; r <= rows; ++r) {
        auto v = read(table.cell(column, r));
        if (!v || !std::isfinite(*v)) continue;
        double value = *v * scale;
        if (relative) {
            if (!first) first = value;
            value -= *first;
        }
        // Beyond the float range a value cannot be held: left out, as the statistics do.
        if (std::abs(value) > FLT_MAX) continue;
        const auto f = static_cast<float>(value);
        out.values[static_cast<size_t>(r - 1)] = f;
        if (!out.any) out.min = out.max = f;
        out.min = std::min<double>(out.min, f);
        out.max = std::max<double>(out.max, f);
        out.any = true;
    }
    if (!out.any) {
        out.values.clear();
        out.colourBy.clear();
        out.title.clear();
    }
    return out;
}

std::vector<std::string> NumericColumns(const LogTable& table) {
    std::vector<std::string> out;
    const int probe = std::min(table.rowCount() - 1, kProbeRows);
    for (int c = 1; c < table.columnCount(); ++c) {
        const std::string_view name = table.cell(c, 0);
        if (name.empty() || name == "Lat" || name == "Lon" || name == "time") continue;
        int numbers = 0;
        bool other = false;
        for (int r = 1; r <= probe && !other; ++r) {
            const std::string_view text = Trim(table.cell(c, r));
            if (text.empty()) continue;
            if (Number(text))
                ++numbers;
            else
                other = true;
        }
        if (!other && numbers > 0) out.emplace_back(name);
    }
    return out;
}

std::vector<Rgb> ColourScale(bool redToGreen) {
    const std::vector<Rgb> stops = Stops(redToGreen);
    std::vector<Rgb> out;
    out.reserve(kColourBins);
    for (int b = 0; b < kColourBins; ++b) {
        const double at = static_cast<double>(b) / (kColourBins - 1) * (stops.size() - 1);
        const size_t i = std::min(static_cast<size_t>(at), stops.size() - 2);
        out.push_back(Mix(stops[i], stops[i + 1], at - static_cast<double>(i)));
    }
    return out;
}

std::vector<uint8_t> ColourBinsOf(const TrackColouring& colouring) {
    std::vector<uint8_t> bins(colouring.values.size(), static_cast<uint8_t>(kColourBins));
    const double span = colouring.max - colouring.min;
    for (size_t i = 0; i < bins.size(); ++i) {
        const float v = colouring.values[i];
        if (std::isnan(v)) continue;
        const double t = span > 0 ? (v - colouring.min) / span : 0.5;
        bins[i] =
            static_cast<uint8_t>(std::clamp(static_cast<int>(t * kColourBins), 0, kColourBins - 1));
    }
    return bins;
}

}  // namespace ts
