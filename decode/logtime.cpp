#include "logtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ts {
namespace {

bool Digits(std::string_view t, size_t at, size_t count, int& value) {
    if (at + count > t.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = t[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's method).
long long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// "hh:mm:ss[.fff]" from `at`; sets `end` after it.
std::optional<double> ClockAt(std::string_view t, size_t at, size_t& end) {
    int h, m, s;
    if (!Digits(t, at, 2, h) || t.size() < at + 8 || t[at + 2] != ':' || !Digits(t, at + 3, 2, m) ||
        t[at + 5] != ':' || !Digits(t, at + 6, 2, s) || h > 23 || m > 59 || s > 60)
        return std::nullopt;
    double seconds = h * 3600.0 + m * 60.0 + s;
    end = at + 8;
    if (end < t.size() && (t[end] == '.' || t[end] == ',')) {
        double scale = 0.1;
        size_t i = end + 1;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, scale /= 10)
            seconds += (t[i] - '0') * scale;
        if (i == end + 1) return std::nullopt;
        end = i;
    }
    return seconds;
}

}  // namespace

std::optional<LogTime> ReadLogTime(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    size_t end = 0;
    if (t.size() >= 3 && t[2] == ':') {
        const auto clock = ClockAt(t, 0, end);
        if (!clock || end != t.size()) return std::nullopt;
        return LogTime{*clock, false};
    }
    int y, mo, d;
    if (!Digits(t, 0, 4, y) || t.size() < 19 || t[4] != '-' || !Digits(t, 5, 2, mo) ||
        t[7] != '-' || !Digits(t, 8, 2, d) || (t[10] != 'T' && t[10] != ' ') || mo < 1 || mo > 12 ||
        d < 1 || d > 31)
        return std::nullopt;
    const auto clock = ClockAt(t, 11, end);
    if (!clock) return std::nullopt;
    double seconds = static_cast<double>(DaysFromCivil(y, mo, d)) * 86400.0 + *clock;
    const std::string_view zone = t.substr(end);
    if (zone.empty() || zone == "Z") return LogTime{seconds, true};
    int zh, zm;
    if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && Digits(zone, 1, 2, zh) &&
        zone[3] == ':' && Digits(zone, 4, 2, zm) && zh < 24 && zm < 60) {
        const double offset = zh * 3600.0 + zm * 60.0;
        const double east = zone[0] == '+' ? offset : -offset;
        return LogTime{seconds - east, true, east};
    }
    return std::nullopt;
}

std::optional<double> LogClock::next(std::string_view text) {
    const auto t = ReadLogTime(text);
    if (!t) return std::nullopt;
    double seconds = t->seconds;
    if (!t->hasDate) {
        seconds += dayOffset_;
        if (last_ && seconds < *last_ - 43200.0) {
            dayOffset_ += 86400.0;
            seconds += 86400.0;
        }
    }
    last_ = seconds;
    return seconds;
}

std::string_view TimeOfDayText(std::string_view cell) {
    while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
    if (const size_t t = cell.find('T'); t != std::string_view::npos) cell.remove_prefix(t + 1);
    if (!cell.empty() && cell.back() == 'Z') cell.remove_suffix(1);
    return cell;
}

std::string FormatDuration(double seconds) {
    const long long s = std::llround(std::max(seconds, 0.0));
    char buffer[32];
    const int n =
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return std::string(buffer, static_cast<size_t>(std::max(n, 0)));
}

}  // namespace ts
