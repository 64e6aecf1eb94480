#include "rowtimes.h"

#include <algorithm>
#include <cmath>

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

namespace {

// The median of the mean interval over runs of `run` rows: a gap or a step back moves it no
// more than one run does, and a log that writes whole seconds at 5 Hz reads 0.2 s.
double UsualInterval(const std::vector<double>& s) {
    const size_t rows = s.size() - 1;
    const size_t run = std::min<size_t>(16, rows - 1);
    std::vector<double> means;
    for (size_t r = 1; r + run <= rows; r += run) means.push_back((s[r + run] - s[r]) / run);
    if (means.empty()) return 0;
    const auto mid = means.begin() + static_cast<std::ptrdiff_t>(means.size() / 2);
    std::nth_element(means.begin(), mid, means.end());
    return *mid;
}

}  // namespace

std::shared_ptr<const RowTimes> RowTimes::FromTable(const LogTable& table) {
    const int rows = table.rowCount();
    const int column = table.findColumn("time", 1);
    if (column < 0 || rows < 3) return nullptr;
    auto times = std::make_shared<RowTimes>();
    std::vector<double>& s = times->seconds_;
    s.assign(static_cast<size_t>(rows), std::nan(""));
    // Each rise of the clock is added to the time of the row before; a fall adds nothing.
    LogClock clock;
    std::optional<double> reading;
    int before = -1, timed = 0;
    for (int r = 1; r < rows; ++r) {
        const std::string_view cell = table.cell(column, r);
        const auto t = clock.next(cell);
        if (!t) continue;
        if (before < 0) {
            s[static_cast<size_t>(r)] = *t;
            times->zone_ = ReadLogTime(cell)->zone;
        } else {
            s[static_cast<size_t>(r)] =
                s[static_cast<size_t>(before)] + std::max(0.0, *t - *reading);
        }
        reading = t;
        before = r;
        ++timed;
    }
    if (timed < 2) return nullptr;
    // Rows without a time: between their neighbours, or the nearest one at the ends.
    before = -1;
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
    times->usualInterval_ = UsualInterval(s);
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
    const int last = lastRow();
    const auto step = [](double from, double to) { return to > from ? to - from : 1.0; };
    if (seconds <= seconds_[1]) return 1 + (seconds - seconds_[1]) / step(seconds_[1], seconds_[2]);
    if (seconds >= seconds_.back())
        return last + (seconds - seconds_.back()) /
                          step(seconds_[static_cast<size_t>(last - 1)], seconds_.back());
    const int k = firstRowReaching(seconds);
    const double before = seconds_[static_cast<size_t>(k - 1)],
                 at = seconds_[static_cast<size_t>(k)];
    return at > before ? k - 1 + (seconds - before) / (at - before) : k;
}

int RowTimes::firstRowReaching(double seconds) const {
    return static_cast<int>(std::lower_bound(seconds_.begin() + 1, seconds_.end(), seconds) -
                            seconds_.begin());
}

double RowTimes::NextRoundStep(double step) {
    static constexpr double kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                        600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    for (const double s : kSteps)
        if (s > step) return s;
    double s = 86400;
    while (s <= step) s *= 2;
    return s;
}

}  // namespace ts
