#include "photointerpolator.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "datetimevalue.h"
#include "logtime.h"
#include "numberpattern.h"
#include "numbers.h"
#include "numbertext.h"
#include "photomatcher.h"
#include "textutil.h"
#include "valuedecoder.h"

namespace ts {
namespace {

long long ToMs(double value) { return std::llround(value * kMsPerDay); }

std::string SecondsText(long long ms) {
    return DecimalPoint(FormatPattern(static_cast<double>(ms) / 1000.0, "##0.###"));
}

std::optional<std::string_view> NamedCell(const LogTable& table, std::string_view name, int row) {
    const int column = table.findColumn(name);
    if (column < 0) return std::nullopt;
    return table.cell(column, row);
}

// The number in field `field` (from 1) of a cell; the whole cell when `field` is 0.
std::optional<double> NumberAt(const LogTable& table, std::string_view name, int row, int field = 0,
                               char separator = ',') {
    const auto text = NamedCell(table, name, row);
    if (!text) return std::nullopt;
    return ReadDecimal(field > 0 ? GetField(field, *text, separator) : *text);
}

struct Pair {
    std::optional<double> from, to;
    bool ok() const { return from && to; }
    double at(double f) const { return *from + (*to - *from) * f; }
};

Pair Numbers(const LogTable& table, std::string_view name, int from, int to, int field = 0,
             char separator = ',') {
    return {NumberAt(table, name, from, field, separator),
            NumberAt(table, name, to, field, separator)};
}

bool HasPosition(const LogTable& table, int row) {
    const auto lat = NamedCell(table, "Lat", row);
    return lat && *lat != "0" && ReadDecimal(*lat) && NumberAt(table, "Lon", row);
}

// What follows the time of day (and its fraction) in a "time" cell: the zone mark, "Z".
std::string_view ZoneMark(std::string_view cell) {
    const auto after = TextAfterT(cell);
    if (!after || after->size() < 8) return {};
    size_t at = 8;
    if (at < after->size() && ((*after)[at] == ',' || (*after)[at] == '.')) {
        ++at;
        while (at < after->size() && (*after)[at] >= '0' && (*after)[at] <= '9') ++at;
    }
    return after->substr(at);
}

}  // namespace

double InterpolateLongitude(double a, double b, double fraction) {
    // Across the 180th meridian, not round the world; elsewhere plain linear, to the bit.
    if (b - a > 180) b -= 360;
    if (b - a < -180) b += 360;
    double lon = a + (b - a) * fraction;
    if (lon <= -180) lon += 360;
    if (lon > 180) lon -= 360;
    return lon;
}

double InterpolateAngle(double a, double b, double fraction) {
    double turn = std::fmod(b - a, 360.0);
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    const double low = a >= 0 && b >= 0 ? 0.0 : -180.0;
    double angle = std::fmod(a + turn * fraction - low, 360.0);
    if (angle < 0) angle += 360;
    return angle + low;
}

std::string FillBetweenRows(const LogTable& table, int from, int to, double f, double photoTime,
                            PhotoLogData& r, std::optional<double> seaOffset) {
    for (const int row : {from, to})
        if (!HasPosition(table, row)) return "no position at row " + IntToText(row);
    r.latitude = DecimalPoint(FormatPattern(Numbers(table, "Lat", from, to).at(f), "##0.0000000"));
    const Pair lon = Numbers(table, "Lon", from, to);
    r.longitude =
        DecimalPoint(FormatPattern(InterpolateLongitude(*lon.from, *lon.to, f), "##0.0000000"));
    r.matched = true;
    if (const Pair gps = Numbers(table, "ele_raw", from, to); gps.ok())
        r.heightGps = DecimalPoint(FormatPattern(gps.at(f), "##0.00"));
    if (const Pair baro = Numbers(table, "Altimeter", from, to, 1); baro.ok())
        r.heightBaro = DecimalPoint(FormatPattern(baro.at(f) * 0.05, "##0.00"));
    if (const auto column = table.findColumn("Altimeter"); column >= 0) {
        const auto a = AltimeterMetres(table.cell(column, from));
        const auto b = AltimeterMetres(table.cell(column, to));
        if (a && b) r.heightSea = SeaHeightText(*a + (*b - *a) * f, seaOffset);
    }
    if (const Pair yaw = Numbers(table, "Compass", from, to, 4, ';'); yaw.ok())
        r.yaw = DecimalPoint(FormatPattern(InterpolateAngle(*yaw.from, *yaw.to, f), "##0.0"));
    if (const auto column = table.findColumn("Compass"); column >= 0) {
        const auto a = CompassHeading(table.cell(column, from));
        const auto b = CompassHeading(table.cell(column, to));
        if (a && b) r.heading = InterpolateAngle(*a, *b, f);
    }
    const auto time = NamedCell(table, "time", from);
    r.time = GpsDateTimeText(photoTime) + std::string(time ? ZoneMark(*time) : "");
    return {};
}

PhotoInterpolator::PhotoInterpolator(const LogTable& table, std::string logName,
                                     double maxGapSeconds, std::optional<double> seaOffset)
    : table_(table),
      logName_(std::move(logName)),
      maxGapMs_(std::llround(maxGapSeconds * 1000.0)),
      timeColumn_(table.findColumn("time")),
      seaOffset_(seaOffset) {
    if (timeColumn_ <= 0) return;
    points_.reserve(static_cast<size_t>(std::max(table.rowCount() - 1, 0)));
    for (int row = 1; row < table.rowCount(); ++row) {
        const auto value = ReadGpsDateTimeWithFraction(table.cell(timeColumn_, row));
        if (!value) {
            unreadableRow_ = row;
            break;
        }
        const long long ms = ToMs(*value);
        if (points_.empty() || ms < points_.back().ms) runStarts_.push_back(points_.size());
        points_.push_back({ms, row});
    }
}

PhotoPlacement PhotoInterpolator::GetPhotoLogData(PhotoLogData& record, double photoTime) const {
    record.matched = false;
    PhotoPlacement placement;
    const long long t = ToMs(photoTime);
    // The first stretch of the log (in row order) whose times hold the photo's decides.
    for (size_t r = 0; r < runStarts_.size(); ++r) {
        const auto begin = points_.begin() + static_cast<long>(runStarts_[r]);
        const auto end = r + 1 < runStarts_.size()
                             ? points_.begin() + static_cast<long>(runStarts_[r + 1])
                             : points_.end();
        if (t < begin->ms || t > (end - 1)->ms) continue;
        const auto next =
            std::lower_bound(begin, end, t, [](const Point& p, long long v) { return p.ms < v; });
        if (next->ms == t) {
            FillPhotoLogData(table_, next->row, record, seaOffset_);
            if (!record.matched)
                placement.skipReason = "no position at row " + IntToText(next->row);
            return placement;
        }
        const Point& before = *(next - 1);
        const long long gap = next->ms - before.ms;
        if (gap > maxGapMs_) {
            placement.skipKind = SkipKind::InGap;
            placement.skipReason = "in a gap of " + SecondsText(gap) + " s between rows " +
                                   IntToText(before.row) + " and " + IntToText(next->row) +
                                   " (more than " + SecondsText(maxGapMs_) + " s)";
            return placement;
        }
        const double fraction = static_cast<double>(t - before.ms) / static_cast<double>(gap);
        placement.skipReason =
            FillBetweenRows(table_, before.row, next->row, fraction, photoTime, record, seaOffset_);
        return placement;
    }
    if (unreadableRow_ > 0) {
        placement.error =
            UnreadableTimeText(logName_, unreadableRow_, table_.cell(timeColumn_, unreadableRow_));
    } else if (points_.empty()) {
        placement.skipReason = "the log has no track times";
    } else if (t < points_.front().ms) {
        placement.skipKind = SkipKind::BeforeFirst;
        placement.skipReason = "before the first track point";
    } else if (t > points_.back().ms) {
        placement.skipKind = SkipKind::AfterLast;
        placement.skipReason = "after the last track point";
    } else {
        placement.skipReason = "no track points around its time";
    }
    return placement;
}

}  // namespace ts
