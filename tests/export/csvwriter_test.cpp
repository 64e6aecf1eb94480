#include "csvwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace ts;

// The text goes out in blocks: whole, in order, and a very wide row in parts, so the writer
// never holds a row as one long text.
TEST(CsvWriter, WideRowsGoOutInPartsAndWhole) {
    LogTable t;
    const int columns = 300000;
    t.setColumnCount(columns);
    t.setRowCount(3);
    std::string expected;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::string text = r == 1 && c == 7 ? "a;\"b\"" : std::to_string(r * columns + c);
            t.setCell(c, r, text);
            if (c > 0) expected += ';';
            expected += r == 1 && c == 7 ? "\"a;\"\"b\"\"\"" : text;
        }
        expected += "\r\n";
    }
    std::string written;
    size_t largest = 0;
    CsvWriter::write(t, [&](std::string_view part) {
        written += part;
        largest = std::max(largest, part.size());
    });
    EXPECT_EQ(written, expected);
    EXPECT_LT(largest, expected.size() / 3);  // less than one row
}
