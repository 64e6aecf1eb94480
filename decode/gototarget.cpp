#include "gototarget.h"

#include <charconv>

#include "textutil.h"

namespace ts {
namespace {

std::optional<int> Digits(std::string_view t) {
    if (t.empty() || t.size() > 9) return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

// "H:MM" or "H:MM:SS" as seconds since midnight.
std::optional<int> ParseTimeOfDay(std::string_view t) {
    const int fields = CountChar(t, ':');
    if (fields < 2 || fields > 3) return std::nullopt;
    const auto h = Digits(GetField(1, t, ':'));
    const auto m = Digits(GetField(2, t, ':'));
    const auto s = fields == 3 ? Digits(GetField(3, t, ':')) : std::optional<int>(0);
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
    return *h * 3600 + *m * 60 + *s;
}

}  // namespace

std::optional<int> TimeOfDayOfCell(std::string_view cell) {
    const size_t t = cell.find('T');
    if (t == std::string_view::npos || cell.size() < t + 9) return std::nullopt;
    return ParseTimeOfDay(cell.substr(t + 1, 8));
}

std::optional<int> FindGoToRow(const LogTable& table, std::string_view text) {
    text = Trim(text);
    const int last = table.rowCount() - 1;
    if (const auto n = Digits(text)) {
        if (*n >= 1 && *n <= last) return *n;
        return std::nullopt;
    }
    const auto wanted = ParseTimeOfDay(text);
    const int column = table.findColumn("time", 1);
    if (!wanted || column < 0) return std::nullopt;
    for (int r = 1; r <= last; ++r) {
        const auto tod = TimeOfDayOfCell(table.cell(column, r));
        if (tod && *tod >= *wanted) return r;
    }
    return std::nullopt;
}

}  // namespace ts
