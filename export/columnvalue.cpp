/*
 * Looks up a cell by column name: ColumnValue finds the column with FindExportColumn, then copies
 * the cell, or the field CellField cuts from it, into a string of its own.
 */
#include "columnvalue.h"

#include <algorithm>

#include "textutil.h"

namespace ts {

int FindExportColumn(const LogTable& table, std::string_view name) {
    // With fewer than three columns none is left to search.
    const int last = table.columnCount() - 2;
    if (last < 1) return -1;
    return table.findColumn(name, 1, last, LogTable::Match::Last, LogTable::Case::Insensitive);
}

std::string_view CellField(std::string_view text, int field) {
    if (field <= 0) return text;
    return GetField(std::min(CountChar(text, ','), field), text, ',');
}

std::string ColumnValue(const LogTable& table, std::string_view name, int row, int field) {
    const int column = FindExportColumn(table, name);
    if (column < 0) return std::string(kNotFound);
    return std::string(CellField(table.cell(column, row), field));
}

}  // namespace ts
