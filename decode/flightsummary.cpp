#include "flightsummary.h"

#include <cmath>

#include "numbers.h"
#include "textutil.h"
#include "valuedecoder.h"

namespace ts {
namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

void TakeMax(std::optional<ValueAt>& best, double value, int row) {
    if (!best || value > best->value) best = ValueAt{value, row};
}

void TakeMin(std::optional<ValueAt>& best, double value, int row) {
    if (!best || value < best->value) best = ValueAt{value, row};
}

std::optional<double> Decimal(const LogTable& table, int column, int r) {
    if (column < 0) return std::nullopt;
    const auto d = ReadDecimal(table.cell(column, r));
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

}  // namespace

double HaversineMetres(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = (lat2 - lat1) * kDegrees;
    const double dLon = (lon2 - lon1) * kDegrees;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kDegrees) * std::cos(lat2 * kDegrees) * std::sin(dLon / 2) *
                         std::sin(dLon / 2);
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(a)));
}

PositionRule::PositionRule(const LogTable& table)
    : lat_(table.findColumn("Lat", 1)),
      lon_(table.findColumn("Lon", 1)),
      sat_(table.findColumn("sat", 1)),
      fix_(table.findColumn("fix", 1)) {}

std::optional<Position> PositionRule::at(const LogTable& table, int r, int number) const {
    const auto lat = Decimal(table, lat_, r);
    const auto lon = Decimal(table, lon_, r);
    if (!lat || !lon || !holds(table, r, *lat, *lon)) return std::nullopt;
    return Position{*lat, *lon, number};
}

bool PositionRule::holds(const LogTable& table, int r, double lat, double lon) const {
    if (!(std::abs(lat) <= 90 && std::abs(lon) <= 180) || (lat == 0 && lon == 0)) return false;
    if (sat_ >= 0)
        if (const auto sats = ReadInteger(table.cell(sat_, r)); sats && *sats == 0) return false;
    return fix_ < 0 || Trim(table.cell(fix_, r)) != "none";
}

void FlightSummaryPass::start(const LogTable& table) {
    *this = FlightSummaryPass();
    const auto exact = [&](const char* name) { return table.findColumn(name, 1); };
    const auto anyCase = [&](const char* name) {
        return table.findColumn(name, 1, -1, LogTable::Match::First, LogTable::Case::Insensitive);
    };
    positions_ = PositionRule(table);
    c_.time = exact("time");
    c_.altimeter = exact("Altimeter");
    c_.ele = exact("ele");
    c_.groundSpeed = exact("GroundSpeed");
    c_.voltage = anyCase("Voltage");
    c_.current = anyCase("Current");
    c_.capacity = anyCase("Capacity");
    c_.flags = exact("FCFlags2");
}

void FlightSummaryPass::row(const LogTable& table, int r, int number) {
    ++s_.points;
    const std::optional<double> time =
        c_.time >= 0 ? clock_.next(table.cell(c_.time, r)) : std::nullopt;
    if (c_.time >= 0) {
        const std::string_view text = table.cell(c_.time, r);
        if (number == 1) {
            s_.start.assign(text);
            startTime_ = time;
        }
        s_.end.assign(text);
        endTime_ = time;
    }
    if (time) {
        if (!firstTime_) firstTime_ = time;
        lastTime_ = time;
        ++timedPoints_;
    }

    std::optional<double> height;
    if (c_.altimeter >= 0)
        if (const auto metres = AltimeterMetres(table.cell(c_.altimeter, r));
            metres && std::isfinite(*metres)) {
            if (!groundHeight_) groundHeight_ = metres;
            height = *metres - *groundHeight_;
            TakeMax(s_.maxHeight, *height, number);
        }
    const std::optional<double> gpsHeight = Decimal(table, c_.ele, r);
    if (gpsHeight) TakeMax(s_.maxGpsHeight, *gpsHeight, number);

    bool flying = height && *height > kAirborneHeightMetres;
    if (c_.flags >= 0)
        if (const auto flags = FlightControlFirstByte(table.cell(c_.flags, r));
            flags && (*flags & 1))
            flying = true;
    if (flying) {
        if (!s_.takeOffRow) {
            s_.takeOffRow = number;
            takeOffTime_ = time;
        }
        s_.landingRow = number;
        landingTime_ = time;
    }

    if (c_.groundSpeed >= 0)
        if (const auto v = ReadInteger(table.cell(c_.groundSpeed, r)))
            TakeMax(s_.maxLoggedSpeed, *v * 0.01, number);
    if (const auto v = Decimal(table, c_.voltage, r)) TakeMin(s_.minVoltage, *v, number);
    if (const auto a = Decimal(table, c_.current, r)) TakeMax(s_.maxCurrent, *a, number);
    if (const auto mah = Decimal(table, c_.capacity, r)) {
        if (!firstCapacity_) firstCapacity_ = mah;
        lastCapacity_ = mah;
    }

    if (const auto p = positions_.at(table, r, number))
        position(p->lat, p->lon, time, height, gpsHeight, number);
    else
        ++s_.positionsLeftOut;
}

void FlightSummaryPass::position(double lat, double lon, std::optional<double> time,
                                 std::optional<double> height, std::optional<double> gpsHeight,
                                 int number) {
    if (!s_.home) {
        s_.home = Position{lat, lon, number};
        s_.trackLength = 0.0;
    } else {
        const Position& last = *s_.lastPosition;
        const double step = HaversineMetres(last.lat, last.lon, lat, lon);
        *s_.trackLength += step;
        if (time && lastPositionTime_ && *time - *lastPositionTime_ >= kMinSpeedSeconds)
            TakeMax(s_.maxSpeed, step / (*time - *lastPositionTime_), number);
    }
    TakeMax(s_.maxDistance, HaversineMetres(s_.home->lat, s_.home->lon, lat, lon), number);
    s_.lastPosition = Position{lat, lon, number};
    s_.lastHeight = height;
    s_.lastGpsHeight = gpsHeight;
    lastPositionTime_ = time;
}

FlightSummary FlightSummaryPass::finish(const FaultTally& faults, bool cutShort) const {
    FlightSummary s = s_;
    if (startTime_ && endTime_) s.duration = *endTime_ - *startTime_;
    if (timedPoints_ > 1) s.interval = (*lastTime_ - *firstTime_) / (timedPoints_ - 1);
    // Without a height or a motor flag nothing tells a flight from a walk: no figure.
    const bool canTell = c_.altimeter >= 0 || c_.flags >= 0;
    if (takeOffTime_ && landingTime_)
        s.flightTime = *landingTime_ - *takeOffTime_;
    else if (canTell && firstTime_ && !s.takeOffRow)
        s.flightTime = 0.0;
    if (firstCapacity_ && lastCapacity_) s.capacityUsed = *lastCapacity_ - *firstCapacity_;
    s.faultEntries = faults.entries();
    s.faults = faults.counts();
    s.lastTime = s.end;
    s.cutShort = cutShort;
    return s;
}

void FlightSummaryPass::table(const LogTable& table) {
    start(table);
    for (int r = 1; r < table.rowCount(); ++r) row(table, r, r);
}

FlightSummary SummarizeFlight(const LogTable& table, const FaultTally& faults, bool cutShort) {
    FlightSummaryPass pass;
    pass.table(table);
    return pass.finish(faults, cutShort);
}

}  // namespace ts
