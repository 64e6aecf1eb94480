#include "mapmarks.h"

#include "textutil.h"
#include "valuedecoder.h"

namespace ts {

MapMarks ReadMapMarks(const LogTable& table, const ErrorLineList& lines,
                      const ErrorCodeTexts* codes, const FlightSummary* summary) {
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
