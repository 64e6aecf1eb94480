#include "rowtimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "logtime.h"

namespace ts {

std::optional<XAxisMode> XAxisModeFromName(std::string_view name) {
    if (name == "point") return XAxisMode::Point;
    if (name == "flight") return XAxisMode::FlightTime;
    if (name == "clock") return XAxisMode::TimeOfDay;
    return std::nullopt;
}

const char* XAxisModeName(XAxisMode mode) {
    switch (mode) {
        case XAxisMode::FlightTime:
            return "flight";
        case XAxisMode::TimeOfDay:
            return "clock";
        case XAxisMode::Point:
            break;
    }
    return "point";
}

std::vector<double> RowTimes::ClockSeconds(const LogTable& table) {
    const int rows = table.rowCount();
    std::vector<double> s(static_cast<size_t>(std::max(rows, 1)), std::nan(""));
    const int column = table.findColumn("time", 1);
    if (column < 0) return s;
    LogClock clock;
    double reached = -INFINITY;
    for (int r = 1; r < rows; ++r)
        if (const auto t = clock.next(table.cell(column, r))) {
            reached = std::max(reached, *t);
            s[static_cast<size_t>(r)] = reached;
        }
    return s;
}

std::shared_ptr<const RowTimes> RowTimes::FromTable(const LogTable& table) {
    const int rows = table.rowCount();
    if (table.findColumn("time", 1) < 0 || rows < 3) return nullptr;
    auto times = std::make_shared<RowTimes>();
    std::vector<double>& s = times->seconds_;
    s = ClockSeconds(table);
    if (std::count_if(s.begin() + 1, s.end(), [](double t) { return !std::isnan(t); }) < 2)
        return nullptr;
    // Rows without a time: between their neighbours, or the nearest one at the ends.
    int before = -1;
    for (int r = 1; r < rows; ++r) {
        if (std::isnan(s[static_cast<size_t>(r)])) continue;
        if (before < 0) {
            std::fill(s.begin() + 1, s.begin() + r, s[static_cast<size_t>(r)]);
        } else if (r - before > 1) {
            const double a = s[static_cast<size_t>(before)], b = s[static_cast<size_t>(r)];
            for (int i = before + 1; i < r; ++i)
                s[static_cast<size_t>(i)] = a + (b - a) * (i - before) / (r - before);
        }
        before = r;
    }
    std::fill(s.begin() + before + 1, s.end(), s[static_cast<size_t>(before)]);
    s[0] = s[1];
    return times;
}

double RowTimes::secondsAt(double row) const {
    const double last = lastRow();
    if (row <= 1)
        return seconds_[1] + (row - 1) * (seconds_.size() > 2 ? seconds_[2] - seconds_[1] : 1);
    if (row >= last)
        return seconds_.back() + (row - last) * (seconds_.back() - seconds_[seconds_.size() - 2]);
    const auto r = static_cast<size_t>(row);
    const double f = row - static_cast<double>(r);
    return seconds_[r] + (seconds_[r + 1] - seconds_[r]) * f;
}

double RowTimes::rowAt(double seconds) const {
    const auto begin = seconds_.begin() + 1;
    const auto it = std::lower_bound(begin, seconds_.end(), seconds);
    if (it == begin) return 1;
    if (it == seconds_.end()) return lastRow();
    const double b = *it, a = *(it - 1);
    const double row = static_cast<double>(it - seconds_.begin());
    return b > a ? row - (b - seconds) / (b - a) : row;
}

std::string RowTimes::FlightText(double seconds) {
    const long long s = std::llround(std::max(seconds, 0.0));
    char buf[32];
    if (s < 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

std::string RowTimes::ClockText(double seconds) {
    long long s = std::llround(seconds) % 86400;
    if (s < 0) s += 86400;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

double RowTimes::RoundStep(double span, int maxTicks) {
    static constexpr double kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                        600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    for (const double step : kSteps)
        if (span / step <= maxTicks) return step;
    double step = 86400;
    while (span / step > maxTicks) step *= 2;
    return step;
}

}  // namespace ts
