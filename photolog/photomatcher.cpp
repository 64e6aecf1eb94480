#include "photomatcher.h"

#include <cmath>

#include "datetimevalue.h"
#include "numberpattern.h"
#include "numbers.h"
#include "numbertext.h"
#include "textutil.h"
#include "valuedecoder.h"

namespace ts {
namespace {

constexpr int kSecondsPerDay = 86400;

// A cell of the named column, or none when the log has no such column.
std::optional<std::string_view> NamedCell(const LogTable& table, std::string_view name, int row) {
    const int column = table.findColumn(name);
    if (column < 0) return std::nullopt;
    return table.cell(column, row);
}

void FillPositionAndAngles(const LogTable& table, int row, PhotoLogData& r) {
    const auto lat = NamedCell(table, "Lat", row);
    if (!lat) return;
    r.latitude = DecimalPoint(*lat);
    // A latitude of exactly "0" is a point without a GPS fix.
    r.matched = *lat != "0";
    // A log without longitudes puts the photo on the zero meridian.
    r.longitude.assign(1, '0');
    const struct {
        const char* column;
        std::string PhotoLogData::*field;
    } kFields[] = {{"Lon", &PhotoLogData::longitude},
                   {"NickAngle", &PhotoLogData::nickAngle},
                   {"RollAngle", &PhotoLogData::rollAngle}};
    for (const auto& f : kFields) {
        const auto text = NamedCell(table, f.column, row);
        if (!text) return;
        r.*f.field = DecimalPoint(*text);
    }
}

void FillYaw(const LogTable& table, int row, PhotoLogData& r) {
    const auto compass = NamedCell(table, "Compass", row);
    if (!compass) return;
    r.heading = CompassHeading(*compass);
    r.yaw = std::string(GetField(4, *compass, ';'));
    const auto yaw = ReadDecimal(r.yaw);
    if (!yaw) return;
    r.yaw = DecimalPoint(FormatPattern(*yaw, "##0.0"));
}

void FillHeightBaro(const LogTable& table, int row, PhotoLogData& r) {
    const auto altimeter = NamedCell(table, "Altimeter", row);
    if (!altimeter) return;
    const auto value = ReadDecimal(GetField(1, *altimeter, ','));
    if (!value) return;
    r.heightBaro = DecimalPoint(FormatPattern(*value * 0.05, "##0.00"));
}

void FillHeightGps(const LogTable& table, int row, PhotoLogData& r) {
    if (const auto ele = NamedCell(table, "ele_raw", row)) r.heightGps = DecimalPoint(*ele);
}

void FillHeightSea(const LogTable& table, int row, std::optional<double> seaOffset,
                   PhotoLogData& r) {
    if (const auto altimeter = NamedCell(table, "Altimeter", row))
        r.heightSea = SeaHeightText(AltimeterMetres(*altimeter), seaOffset);
}

}  // namespace

std::string UnreadableTimeText(const std::string& logName, int row, std::string_view cell) {
    return (logName.empty() ? std::string() : logName + ": ") + "row " + IntToText(row) +
           ": the time \"" + std::string(cell) +
           "\" is not a GPS date and time (yyyy-mm-ddThh:mm:ss)";
}

std::string SeaHeightText(std::optional<double> baroMetres, std::optional<double> seaOffset) {
    if (!baroMetres || !seaOffset || !std::isfinite(*baroMetres)) return {};
    return DecimalPoint(FormatPattern(*baroMetres + *seaOffset, "##0.00"));
}

void FillPhotoLogData(const LogTable& table, int row, PhotoLogData& record,
                      std::optional<double> seaOffset) {
    FillPositionAndAngles(table, row, record);
    FillYaw(table, row, record);
    FillHeightBaro(table, row, record);
    FillHeightGps(table, row, record);
    FillHeightSea(table, row, seaOffset, record);
    if (const auto time = NamedCell(table, "time", row)) record.time = std::string(*time);
}

PhotoMatcher::PhotoMatcher(const LogTable& table, std::string logName,
                           std::optional<double> seaOffset)
    : table_(table),
      logName_(std::move(logName)),
      timeColumn_(table.findColumn("time")),
      seaOffset_(seaOffset) {
    if (timeColumn_ <= 0) return;
    firstRowOfSecond_.assign(kSecondsPerDay, 0);
    for (int row = 1; row < table.rowCount(); ++row) {
        const auto value = ReadGpsDateTime(table.cell(timeColumn_, row));
        if (!value) {
            // A row-by-row search stops here with an error: rows after it are never reached.
            unreadableRow_ = row;
            return;
        }
        const auto second = static_cast<int>(TimeOfDayMs(*value) / 1000);
        int& first = firstRowOfSecond_[static_cast<size_t>(second)];
        if (first == 0) first = row;
        if (firstSecond_ < 0) firstSecond_ = second;
        lastSecond_ = second;
    }
}

int PhotoMatcher::findRow(double photoTime) const {
    if (timeColumn_ <= 0) return 0;
    const int row = firstRowOfSecond_[static_cast<size_t>(TimeOfDayMs(photoTime) / 1000)];
    if (row > 0) return row;
    return -unreadableRow_;
}

SkipKind PhotoMatcher::skipKind(double photoTime) const {
    if (firstSecond_ < 0 || lastSecond_ < firstSecond_ || findRow(photoTime) != 0)
        return SkipKind::Other;
    const auto second = static_cast<int>(TimeOfDayMs(photoTime) / 1000);
    if (second < firstSecond_) return SkipKind::BeforeFirst;
    if (second > lastSecond_) return SkipKind::AfterLast;
    return SkipKind::Other;
}

std::string PhotoMatcher::GetPhotoLogData(PhotoLogData& record, double photoTime) const {
    record.matched = false;
    const int row = findRow(photoTime);
    if (row < 0) return UnreadableTimeText(logName_, -row, table_.cell(timeColumn_, -row));
    if (row > 0) FillPhotoLogData(table_, row, record, seaOffset_);
    return {};
}

PhotoPlacement PhotoMatcher::place(PhotoLogData& record, double photoTime) const {
    PhotoPlacement placement;
    placement.error = GetPhotoLogData(record, photoTime);
    if (!record.matched) placement.skipKind = skipKind(photoTime);
    return placement;
}

}  // namespace ts
