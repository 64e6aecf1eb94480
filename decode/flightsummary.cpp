#include "flightsummary.h"

#include <cmath>

#include "numbers.h"
#include "numbertext.h"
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

// What a cell of each figure can sanely hold. A cell beyond it is damaged (a voltage of 1e308
// would print 309 digits) and left out like a cell that is no number.
//
//   figure                   cell                      range
//   heights above the first  Altimeter, in metres      -100,000 to 100,000 m
//   GPS height               ele                       -100,000 to 100,000 m
//   logged speed             GroundSpeed, in cm/s      0 to 100,000 (1,000 m/s)
//   voltage                  Voltage                   0 to 1,000 V
//   current                  Current                   -10,000 to 10,000 A
//   capacity                 Capacity, a counter       0 to 10,000,000 mAh
struct Range {
    double min, max;
};
constexpr Range kHeightRange{-1e5, 1e5};
constexpr Range kSpeedRange{0, 1e5};
constexpr Range kVoltageRange{0, 1e3};
constexpr Range kCurrentRange{-1e4, 1e4};
constexpr Range kCapacityRange{0, 1e7};

std::optional<double> InRange(std::optional<double> v, Range range) {
    if (!v || !(*v >= range.min && *v <= range.max)) return std::nullopt;
    return v;
}

std::optional<double> Decimal(const LogTable& table, int column, int r, Range range) {
    if (column < 0) return std::nullopt;
    return InRange(ReadDecimal(table.cell(column, r)), range);
}

// A span of time: none when it runs backwards (a log whose end is before its start).
std::optional<double> Span(std::optional<double> from, std::optional<double> to) {
    if (!from || !to || *to < *from) return std::nullopt;
    return *to - *from;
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

double InitialBearingDegrees(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * kDegrees, p2 = lat2 * kDegrees;
    const double dLon = (lon2 - lon1) * kDegrees;
    const double y = std::sin(dLon) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dLon);
    const double degrees = std::atan2(y, x) / kDegrees;
    return degrees < 0 ? degrees + 360 : degrees;
}

PositionRule::PositionRule(const LogTable& table)
    : lat_(table.findColumn("Lat", 1)),
      lon_(table.findColumn("Lon", 1)),
      sat_(table.findColumn("sat", 1)),
      fix_(table.findColumn("fix", 1)) {}

std::optional<Position> PositionRule::at(const LogTable& table, int r, int number) const {
    const auto lat = Decimal(table, lat_, r, {-90, 90});
    const auto lon = Decimal(table, lon_, r, {-180, 180});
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
    const auto exact = [&](const char* name) { return ExactColumn(table, name); };
    const auto anyCase = [&](const char* name) { return AnyCaseColumn(table, name); };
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
        // The "time" text as the log has it: the reader stores the seconds' decimal point as
        // ","; any other comma is the log's own.
        const std::string_view text = table.cell(c_.time, r);
        if (number == 1) {
            s_.start = DecimalPoint(text, Commas::BetweenDigits);
            startTime_ = time;
        }
        s_.end = DecimalPoint(text, Commas::BetweenDigits);
        endTime_ = time;
    }
    if (time) {
        if (!firstTime_) firstTime_ = time;
        lastTime_ = time;
        ++timedPoints_;
    }

    std::optional<double> height;
    if (c_.altimeter >= 0)
        if (const auto metres =
                InRange(AltimeterMetres(table.cell(c_.altimeter, r)), kHeightRange)) {
            if (!groundHeight_) groundHeight_ = metres;
            height = *metres - *groundHeight_;
            TakeMax(s_.maxHeight, *height, number);
        }
    const std::optional<double> gpsHeight = Decimal(table, c_.ele, r, kHeightRange);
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
    last_.flying = flying;
    last_.time = time;
    last_.height = height;

    if (c_.groundSpeed >= 0)
        if (const auto v = ReadInteger(table.cell(c_.groundSpeed, r)))
            if (const auto cms = InRange(*v, kSpeedRange))
                TakeMax(s_.maxLoggedSpeed, *cms * 0.01, number);
    const auto volts = Decimal(table, c_.voltage, r, kVoltageRange);
    const auto amps = Decimal(table, c_.current, r, kCurrentRange);
    if (volts) TakeMin(s_.minVoltage, *volts, number);
    if (amps) TakeMax(s_.maxCurrent, *amps, number);
    last_.voltage = volts;
    last_.current = amps;
    // The counter may be reset during a log: each stretch from a drop on counts what it rose.
    if (const auto mah = Decimal(table, c_.capacity, r, kCapacityRange)) {
        if (!s_.capacityUsed) s_.capacityUsed = 0.0;
        if (lastCapacity_ && *mah > *lastCapacity_) *s_.capacityUsed += *mah - *lastCapacity_;
        lastCapacity_ = mah;
    }

    last_.speed.reset();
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
        if (time && lastPositionTime_ && *time - *lastPositionTime_ >= kMinSpeedSeconds) {
            last_.speed = step / (*time - *lastPositionTime_);
            TakeMax(s_.maxSpeed, *last_.speed, number);
        }
    }
    TakeMax(s_.maxDistance, HaversineMetres(s_.home->lat, s_.home->lon, lat, lon), number);
    s_.lastPosition = Position{lat, lon, number};
    s_.lastHeight = height;
    s_.lastGpsHeight = gpsHeight;
    lastPositionTime_ = time;
}

FlightSummary FlightSummaryPass::finish(const FaultTally& faults, bool cutShort) const {
    FlightSummary s = s_;
    s.duration = Span(startTime_, endTime_);
    if (timedPoints_ > 1)
        if (const auto span = Span(firstTime_, lastTime_)) s.interval = *span / (timedPoints_ - 1);
    // Without a height or a motor flag nothing tells a flight from a walk: no figure.
    const bool canTell = c_.altimeter >= 0 || c_.flags >= 0;
    if (takeOffTime_ && landingTime_)
        s.flightTime = Span(takeOffTime_, landingTime_);
    else if (canTell && firstTime_ && !s.takeOffRow)
        s.flightTime = 0.0;
    s.faultEntries = faults.entries();
    s.faults = faults.counts();
    s.lastTime = s.end;
    s.cutShort = cutShort;
    s.endsInAir = s.points > 0 && last_.flying;
    s.endHeight = last_.height;
    s.endVoltage = last_.voltage;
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
