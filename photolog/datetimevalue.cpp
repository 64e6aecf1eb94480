#include "datetimevalue.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "textutil.h"

namespace ts {
namespace {

// Numbers of one to `maxDigits` digits joined by `separator`, nothing else.
std::optional<std::vector<int>> ReadNumberList(std::string_view text, char separator,
                                               std::vector<int> maxDigits) {
    text = Trim(text);
    std::vector<int> out;
    size_t i = 0;
    for (size_t k = 0; k < maxDigits.size(); ++k) {
        if (k > 0) {
            if (i >= text.size() || text[i] != separator) return std::nullopt;
            ++i;
        }
        int value = 0, digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i++] - '0');
            if (++digits > maxDigits[k]) return std::nullopt;
        }
        if (digits == 0) return std::nullopt;
        out.push_back(value);
    }
    if (i != text.size()) return std::nullopt;
    return out;
}

}  // namespace

std::optional<double> EncodeDate(int year, int month, int day) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year),
                              std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (year < 1 || year > 9999 || !date.ok()) return std::nullopt;
    constexpr sys_days kDayZero = sys_days(1899y / December / 30);
    return static_cast<double>((sys_days(date) - kDayZero).count());
}

double EncodeTime(int hours, int minutes, int seconds, int ms) {
    return static_cast<double>(((hours * 60LL + minutes) * 60 + seconds) * 1000 + ms) / kMsPerDay;
}

int TimeOfDayMs(double value) {
    const double ms = std::round(std::fabs(value) * kMsPerDay);
    if (!std::isfinite(ms)) return 0;
    return static_cast<int>(std::fmod(ms, kMsPerDay));
}

std::string TimeOfDayText(double value) {
    const int s = TimeOfDayMs(value) / 1000;
    const int parts[] = {s / 3600, s / 60 % 60, s % 60};
    std::string out;
    for (int p : parts) {
        if (!out.empty()) out += ':';
        out += static_cast<char>('0' + p / 10);
        out += static_cast<char>('0' + p % 10);
    }
    return out;
}

std::optional<double> ReadTimeOfDay(std::string_view text) {
    const auto n = ReadNumberList(text, ':', {2, 2, 2});
    if (!n || (*n)[0] > 23 || (*n)[1] > 59 || (*n)[2] > 59) return std::nullopt;
    return EncodeTime((*n)[0], (*n)[1], (*n)[2]);
}

std::optional<double> ReadDate(std::string_view text) {
    const auto n = ReadNumberList(text, '-', {4, 2, 2});
    if (!n) return std::nullopt;
    return EncodeDate((*n)[0], (*n)[1], (*n)[2]);
}

std::string_view TimeTextOfCell(std::string_view cell) {
    const size_t t = cell.find('T');
    const long long start = t == std::string_view::npos ? 1 : static_cast<long long>(t) + 2;
    return Substring(cell, start, 8);
}

std::optional<double> ReadGpsDateTime(std::string_view cell) {
    const size_t t = cell.find('T');
    if (t == std::string_view::npos) return std::nullopt;
    const auto date = ReadDate(cell.substr(0, t));
    const auto time = ReadTimeOfDay(TimeTextOfCell(cell));
    if (!date || !time) return std::nullopt;
    return *date + *time;
}

}  // namespace ts
