#include "datetimevalue.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "logtime.h"
#include "numbertext.h"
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

std::string ClockTextOf(double value) { return ClockText(TimeOfDayMs(value) / 1000); }

std::optional<double> ReadTimeOfDay(std::string_view text) {
    const auto seconds = ReadClock(text, ClockForm::Photo);
    if (!seconds) return std::nullopt;
    return static_cast<double>(*seconds * 1000LL) / kMsPerDay;
}

std::optional<double> ReadDate(std::string_view text) {
    const auto n = ReadNumberList(text, '-', {4, 2, 2});
    if (!n) return std::nullopt;
    return EncodeDate((*n)[0], (*n)[1], (*n)[2]);
}

std::string_view TimeTextOfCell(std::string_view cell) {
    return TextAfterT(cell).value_or(cell).substr(0, 8);
}

std::optional<double> ReadGpsDateTime(std::string_view cell) {
    const auto after = TextAfterT(cell);
    if (!after) return std::nullopt;
    const auto date = ReadDate(cell.substr(0, cell.size() - after->size() - 1));
    const auto time = ReadTimeOfDay(after->substr(0, 8));
    if (!date || !time) return std::nullopt;
    return *date + *time;
}

std::optional<double> ReadGpsDateTimeWithFraction(std::string_view cell) {
    const auto whole = ReadGpsDateTime(cell);
    if (!whole) return std::nullopt;
    const std::string_view after = *TextAfterT(cell);
    const std::string_view rest = after.size() > 8 ? after.substr(8) : std::string_view();
    if (rest.empty() || (rest[0] != ',' && rest[0] != '.')) return whole;
    int ms = 0, digits = 0;
    for (size_t i = 1; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i, ++digits)
        if (digits < 3) ms = ms * 10 + (rest[i] - '0');
    for (int d = digits; d < 3; ++d) ms *= 10;
    return *whole + ms / kMsPerDay;
}

std::string GpsDateTimeText(double value) {
    using namespace std::chrono;
    const auto total = static_cast<long long>(std::llround(value * kMsPerDay));
    const long long perDay = static_cast<long long>(kMsPerDay);
    const long long days = total >= 0 ? total / perDay : -((-total + perDay - 1) / perDay);
    const long long msOfDay = total - days * perDay;
    const year_month_day date{sys_days(1899y / December / 30) + std::chrono::days(days)};
    const auto two = [](long long n) {
        return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
    };
    std::string out = IntToText(static_cast<int>(date.year()));
    out += '-' + two(static_cast<unsigned>(date.month())) + '-' +
           two(static_cast<unsigned>(date.day())) + 'T';
    out += ClockText(msOfDay / 1000);
    if (msOfDay % 1000 != 0) {
        const long long ms = msOfDay % 1000;
        out += ',' + std::string{static_cast<char>('0' + ms / 100)} + two(ms % 100);
    }
    return out;
}

}  // namespace ts
