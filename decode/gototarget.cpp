#include "gototarget.h"

#include <charconv>

#include "logtime.h"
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

}  // namespace

std::optional<int> TimeOfDayOfCell(std::string_view cell) {
    const auto after = TextAfterT(cell);
    if (!after || after->size() < 8) return std::nullopt;
    return ReadClock(after->substr(0, 8), ClockForm::GoTo);
}

std::optional<int> FindGoToRow(const LogTable& table, std::string_view text) {
    text = Trim(text);
    const int last = table.rowCount() - 1;
    if (const auto n = Digits(text)) {
        if (*n >= 1 && *n <= last) return *n;
        return std::nullopt;
    }
    const auto wanted = ReadClock(text, ClockForm::GoTo);
    const int column = table.findColumn("time", 1);
    if (!wanted || column < 0) return std::nullopt;
    for (int r = 1; r <= last; ++r) {
        const auto tod = TimeOfDayOfCell(table.cell(column, r));
        if (tod && *tod >= *wanted) return r;
    }
    return std::nullopt;
}

}  // namespace ts
