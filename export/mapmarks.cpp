#include "mapmarks.h"

#include "textutil.h"
#include "valuedecoder.h"

namespace ts {

namespace {

// The valid position of row `row`, else the last one before it, else the first after it.
std::optional<Position> SeenAt(const LogTable& table, const PositionRule& positions, int row) {
    for (int r = row; r >= 1; --r)
        if (auto p = positions.at(table, r, r)) return p;
    for (int r = row + 1; r < table.rowCount(); ++r)
        if (auto p = positions.at(table, r, r)) return p;
    return std::nullopt;
}

}  // namespace

MapMarks ReadMapMarks(const LogTable& table, const ErrorLineList& lines,
                      const ErrorCodeTexts* codes, const FlightSummary* summary,
                      const FlightCheck* check) {
    MapMarks marks;
    const PositionRule positions(table);
    for (const ErrorLine& e : lines.walkOrder()) {
        if (e.row < 1 || e.row >= table.rowCount() || e.column < 1 ||
            e.column >= table.columnCount())
            continue;
        const auto at = positions.at(table, e.row, e.row);
        if (!at) continue;
        const DecodedCell cell =
            ParseValue(table.cell(e.column, 0), Trim(table.cell(e.column, e.row)), codes);
        FaultMark& mark = marks.faults.emplace_back();
        mark.row = e.row;
        mark.column = e.column;
        mark.lat = at->lat;
        mark.lon = at->lon;
        mark.error = cell.flag == Flag::Error;
        mark.text = std::string(table.cell(e.column, 0)) + ": " + std::string(Trim(cell.text));
    }
    if (check) {
        for (const CheckResult& c : check->checks) {
            if (c.verdict != CheckVerdict::Warn && c.verdict != CheckVerdict::Fail) continue;
            if (c.point < 1 || c.point >= table.rowCount()) continue;
            const auto at = SeenAt(table, positions, c.point);
            if (!at) continue;
            marks.checks.push_back({c.point, at->lat, at->lon, c.verdict == CheckVerdict::Fail,
                                    c.title + ": " + c.finding});
        }
    }
    if (summary) {
        marks.home = summary->home;
        if (summary->lastPosition) {
            EndMark& end = marks.end.emplace();
            end.position = *summary->lastPosition;
            end.cutShort = summary->cutShort;
            if (const int time = table.findColumn("time", 1);
                time >= 0 && end.position.row < table.rowCount())
                end.time = std::string(Trim(table.cell(time, end.position.row)));
            end.height = summary->lastHeight;
            end.gpsHeight = summary->lastGpsHeight;
        }
    }
    return marks;
}

}  // namespace ts
