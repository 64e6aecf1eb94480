#include "fuzzsupport.h"

#include <algorithm>

namespace ts::fuzz {

LogTable TableFromBytes(std::string_view bytes) {
    LogTable table;
    int row = 0;
    size_t start = 0;
    // With "<=", empty input still gives one row with one empty cell, and "a\n" gives a second,
    // empty row. After the last line start is size + 1, which ends the loop.
    while (start <= bytes.size() && row < 2000) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(start, end - start);
        if (row >= table.rowCount()) table.setRowCount(row + 1);
        int column = 0;
        size_t cellStart = 0;
        for (;;) {
            size_t tab = line.find('\t', cellStart);
            if (tab == std::string_view::npos) tab = line.size();
            if (column >= table.columnCount()) table.setColumnCount(column + 1);
            table.setCell(column, row, line.substr(cellStart, tab - cellStart));
            ++column;
            if (tab == line.size() || column >= 2000) break;
            cellStart = tab + 1;
        }
        ++row;
        start = end + 1;
    }
    return table;
}

std::string Difference(const LoadResult& a, const LoadResult& b) {
    if (a.status != b.status) return "status";
    if (a.error != b.error) return "error: " + a.error + " | " + b.error;
    if (a.warnings != b.warnings) return "warnings";
    if (a.cutShort != b.cutShort) return "cut short";
    if (a.firmware != b.firmware) return "firmware";
    if (a.information != b.information) return "information";
    if (a.table.rowCount() != b.table.rowCount()) return "row count";
    if (a.table.columnCount() != b.table.columnCount()) return "column count";
    for (int r = 0; r < a.table.rowCount(); ++r)
        for (int c = 0; c < a.table.columnCount(); ++c)
            if (a.table.cell(c, r) != b.table.cell(c, r))
                return "cell " + std::to_string(c) + "," + std::to_string(r);
    return {};
}

}  // namespace ts::fuzz
