/*
 * Turns the text of time cells into seconds and cuts the time of day out of them. ReadLogTime
 * parses a whole cell: ClockAt takes the clock and its fraction through ReadClock, and
 * DaysFromCivil turns a date into days. LogClock::next builds on ReadLogTime and keeps the last
 * time and a day offset, so a log's cells must be given to it in order, with a fresh LogClock for
 * each log. ReadClock also serves looser written forms, chosen by ClockForm.
 */
#include "logtime.h"

#include <charconv>

#include "textutil.h"

namespace ts {
namespace {

// The length is tested first, so a field reaching past the end just gives false. On a false return
// `value` may hold the digits read so far.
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
    // January and February count as months of the year before, which puts the leap day at the end
    // of a year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // For 1970-01-01 the year is 1969, so era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 gives day 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// "hh:mm:ss[.fff]" from `at`; sets `end` after it.
std::optional<double> ClockAt(std::string_view t, size_t at, size_t& end) {
    if (t.size() < at + 8) return std::nullopt;
    const auto clock = ReadClock(t.substr(at, 8), ClockForm::Iso);
    if (!clock) return std::nullopt;
    double seconds = *clock;
    end = at + 8;
    if (end < t.size() && (t[end] == '.' || t[end] == ',')) {
        double scale = 0.1;
        size_t i = end + 1;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, scale /= 10)
            seconds += (t[i] - '0') * scale;
        // A point or comma must have a digit after it, so "10:00:01." is refused whole.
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
    // A date has a digit as its third character, so a colon there means a bare clock. Nothing may
    // follow it, not even a "Z".
    if (t.size() >= 3 && t[2] == ':') {
        const auto clock = ClockAt(t, 0, end);
        if (!clock || end != t.size()) return std::nullopt;
        return LogTime{*clock, false};
    }
    int y, mo, d;
    // The size test stands before the indexed characters, because the year test alone proves only
    // four of them.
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
        // Clocks east of UTC run ahead, so 12:00:00+02:00 loses 7200 seconds and becomes 10:00:00
        // UTC.
        return LogTime{seconds - east, true, east};
    }
    return std::nullopt;
}

// An unreadable cell leaves the clock's state as it was, and a dated time passes without the day
// offset.
std::optional<double> LogClock::next(std::string_view text) {
    const auto t = ReadLogTime(text);
    if (!t) return std::nullopt;
    double seconds = t->seconds;
    if (!t->hasDate) {
        seconds += dayOffset_;
        // After 23:59:59 (86399) a 00:00:01 reads as 1, below 43199, and becomes 86401. A smaller
        // step back is returned as it is.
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
    if (const auto after = TextAfterT(cell)) cell = *after;
    if (!cell.empty() && cell.back() == 'Z') cell.remove_suffix(1);
    return cell;
}

std::optional<std::string_view> TextAfterT(std::string_view cell) {
    const size_t t = cell.find('T');
    if (t == std::string_view::npos) return std::nullopt;
    return cell.substr(t + 1);
}

namespace {

// One field of a time of day, as the form has it.
bool ReadClockField(std::string_view field, ClockForm form, int& value) {
    if (form == ClockForm::GoTo) {
        // Nine digits still fit an int.
        if (field.empty() || field.size() > 9) return false;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        return ec == std::errc() && end == field.data() + field.size();
    }
    const size_t most = 2, least = form == ClockForm::Iso ? 2 : 1;
    return field.size() >= least && field.size() <= most && Digits(field, 0, field.size(), value);
}

}  // namespace

std::optional<int> ReadClock(std::string_view text, ClockForm form) {
    if (form == ClockForm::Photo) text = Trim(text);
    int parts[3] = {0, 0, 0};
    int count = 0;
    for (size_t from = 0;;) {
        const size_t colon = text.find(':', from);
        const std::string_view field =
            text.substr(from, colon == std::string_view::npos ? colon : colon - from);
        // The count is tested before parts[count] is used, so a fourth field cannot write past the
        // array.
        if (count == 3 || !ReadClockField(field, form, parts[count])) return std::nullopt;
        ++count;
        if (colon == std::string_view::npos) break;
        from = colon + 1;
        if (form == ClockForm::GoTo && from == text.size()) break;
    }
    // In the GoTo form a missing third field leaves the seconds at 0: "9:05" gives 32700.
    if (count < (form == ClockForm::GoTo ? 2 : 3)) return std::nullopt;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > (form == ClockForm::Iso ? 60 : 59))
        return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

}  // namespace ts
