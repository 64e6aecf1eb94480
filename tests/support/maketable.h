#pragma once
// A small log table for tests, laid out as a load lays it out: the header names in row 0,
// then the data rows; column 0 holds the row numbers, one spare column stays at the end, and
// there are at least LogTable::kMinColumns columns.
#include <algorithm>
#include <string>
#include <vector>

#include "logtable.h"

namespace ts::test {

inline LogTable makeTable(const std::vector<std::string>& header,
                          const std::vector<std::vector<std::string>>& rows) {
    LogTable t;
    t.setColumnCount(std::max<int>(LogTable::kMinColumns, static_cast<int>(header.size()) + 2));
    t.setRowCount(static_cast<int>(rows.size()) + 1);
    for (size_t c = 0; c < header.size(); ++c) t.setCell(static_cast<int>(c) + 1, 0, header[c]);
    for (size_t r = 0; r < rows.size(); ++r) {
        t.setCell(0, static_cast<int>(r) + 1, std::to_string(r + 1));
        for (size_t c = 0; c < rows[r].size(); ++c)
            t.setCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
    }
    return t;
}

}  // namespace ts::test
