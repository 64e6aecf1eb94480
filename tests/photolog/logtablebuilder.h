#pragma once
// Small log tables written cell by cell: the first row holds the column names.
#include <string>
#include <vector>

#include "logtable.h"

namespace ts::test {

inline LogTable MakeTable(const std::vector<std::vector<std::string>>& rows) {
    LogTable t;
    t.setColumnCount(static_cast<int>(rows.empty() ? 0 : rows[0].size()) + 2);
    t.setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) t.setCell(0, static_cast<int>(r), std::to_string(r));
        for (size_t c = 0; c < rows[r].size(); ++c)
            t.setCell(static_cast<int>(c) + 1, static_cast<int>(r), rows[r][c]);
    }
    return t;
}

}  // namespace ts::test
