#include "photoanchor.h"

#include "datetimevalue.h"

namespace ts {

double PickerDate() {
    static const double date = *EncodeDate(2017, 8, 30);
    return date;
}

std::optional<double> AnchorTimeOfRow(const LogTable& table, int row) {
    const int column = table.findColumn("time");
    if (column < 0 || row < 1 || row >= table.rowCount()) return std::nullopt;
    return ReadTimeOfDay(TimeTextOfCell(table.cell(column, row)));
}

int FindRowWithTime(const LogTable& table, std::string_view timeOfDayText) {
    const int column = table.findColumn("time");
    if (column <= 0) return 0;
    for (int row = 1; row < table.rowCount(); ++row)
        if (table.cell(column, row).find(timeOfDayText) != std::string_view::npos) return row;
    return 0;
}

int FindAnchorByTime(const LogTable& table, double gpsTime) {
    return FindRowWithTime(table, ClockTextOf(gpsTime));
}

double DiffTarget(double fileTime, double diff, bool positive) {
    constexpr long long kDay = static_cast<long long>(kMsPerDay);
    const long long shift = positive ? TimeOfDayMs(diff) : -TimeOfDayMs(diff);
    const long long ms = ((TimeOfDayMs(fileTime) + shift) % kDay + kDay) % kDay;
    return static_cast<double>(ms) / kMsPerDay;
}

int FindAnchorByDiff(const LogTable& table, double fileTime, double diff, bool positive) {
    return FindRowWithTime(table, ClockTextOf(DiffTarget(fileTime, diff, positive)));
}

TimeDiff DiffBetween(double fileTime, double gpsTime) {
    constexpr long long kDay = static_cast<long long>(kMsPerDay);
    long long ms = TimeOfDayMs(gpsTime) - TimeOfDayMs(fileTime);
    if (ms > kDay / 2) ms -= kDay;
    if (ms <= -kDay / 2) ms += kDay;
    return {ms >= 0, static_cast<double>(ms >= 0 ? ms : -ms) / kMsPerDay};
}

}  // namespace ts
