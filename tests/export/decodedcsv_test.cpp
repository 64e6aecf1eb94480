#include "decodedcsv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errorcodetexts.h"
#include "logloader.h"
#include "textutil.h"

using namespace ts;

namespace {

struct Decoded {
    std::string text;
    int errorCount = 0;
    std::vector<ErrorLine> lines;
    bool useRawGpsAvailable = false;
};

// What decoding leaves in a state that already holds a load's faults.
DecodeState startState(const ErrorCodeTexts& codes, ErrorLineList& lines) {
    lines.clear();
    lines.add(2, 1);
    lines.add(900, 53);
    DecodeState s;
    s.errorCodes = &codes;
    s.errorLines = &lines;
    s.errorCount = 5;
    return s;
}

// Every cell through ParseValueInto with one state, in row order, on this thread.
Decoded oneByOne(const LogTable& table, const ErrorCodeTexts& codes) {
    ErrorLineList lines;
    DecodeState state = startState(codes, lines);
    DecodedCell cell;
    Decoded d;
    CsvWriter::write(
        table, [&](std::string_view s) { d.text += s; },
        [&](int c, int r, std::string_view stored) {
            if (r == 0 || c == 0) return stored;
            const std::string_view name = table.cell(c, 0);
            ParseValueInto(RuleForColumn(name), name, Trim(stored), r, c, state, cell);
            return std::string_view(cell.text);
        });
    d.errorCount = state.errorCount;
    d.lines = lines.walkOrder();
    d.useRawGpsAvailable = state.useRawGpsAvailable;
    return d;
}

// The generated sample flight with faults of every kind, conversion failures and separators
// in many rows.
LogTable faultyFlight() {
    LoadResult r = loadLog(std::string(TS_SAMPLES) + "/demo-flight.gpx");
    EXPECT_EQ(r.status, LoadStatus::Ok) << r.error;
    LogTable& t = r.table;
    const auto set = [&](const char* column, int row, const char* text) {
        const int c = t.findColumn(column);
        ASSERT_GT(c, 0) << column;
        t.setCell(c, row, text);
    };
    for (int row = 1; row < t.rowCount(); row += 7) {
        switch (row % 5) {
            case 0:
                set("ErrorCode", row, "12");
                set("ele", row, "1,2,3");
                break;
            case 1:
                set("FCFlags2", row, "0x34,0x04");
                set("Compass", row, "1;200;30");
                break;
            case 2:
                set("AvaiableMotorPower", row, "40");
                set("MagnetField", row, "140");
                set("Gas", row, "a;\"b\"");
                break;
            case 3:
                set("FCFlags2", row, "0x10,zz");
                set("Altimeter", row, "x,'+'");
                break;
            case 4:
                set("NCFlag", row, "3");
                set("M1_Current", row, "1e999");
                break;
        }
    }
    EXPECT_GT(t.findColumn("ele_raw"), 0);
    return std::move(r.table);
}

}  // namespace

// Blocks decoded on several threads, each with its own state, give the text, count, error
// lines and raw-GPS flag of one pass in row order, wherever the blocks begin and end.
TEST(DecodedCsv, ParallelEqualsOnePassInRowOrder) {
    const ErrorCodeTexts codes({"No error", "one", "two", "three"});
    const LogTable table = faultyFlight();
    const Decoded expected = oneByOne(table, codes);
    ASSERT_GT(expected.lines.size(), 300u);
    ASSERT_GT(expected.errorCount, 300);
    ASSERT_TRUE(expected.useRawGpsAvailable);
    ASSERT_NE(expected.text.find("\"a;\"\"b\"\"\""), std::string::npos);

    for (unsigned threads : {1u, 2u, 5u}) {
        for (size_t block :
             {size_t{0}, size_t{7}, size_t{56}, size_t{57}, size_t{1000}, size_t{65537}}) {
            ErrorLineList lines;
            DecodeState state = startState(codes, lines);
            Decoded got;
            WriteDecodedCsv(table, state, [&](std::string_view s) { got.text += s; },
                            {threads, block});
            const std::string what =
                std::to_string(threads) + " threads, block " + std::to_string(block);
            EXPECT_EQ(got.text, expected.text) << what;
            EXPECT_EQ(state.errorCount, expected.errorCount) << what;
            EXPECT_EQ(lines.walkOrder(), expected.lines) << what;
            EXPECT_EQ(state.useRawGpsAvailable, expected.useRawGpsAvailable) << what;
        }
    }
}

// Without an error line list nothing is recorded, yet the faults are counted; a table too
// wide for a block to keep the last value of every column decodes the same.
TEST(DecodedCsv, NoErrorLineListAndWideTables) {
    const ErrorCodeTexts codes;
    LogTable table = faultyFlight();
    for (bool wide : {false, true}) {
        if (wide) {
            table.setRowCount(600);
            table.setColumnCount(5000);
            table.setCell(4999, 0, "Voltage");
            for (int r = 1; r < 600; ++r) table.setCell(4999, r, r % 3 ? "11,1" : "12,5");
        }
        const Decoded expected = oneByOne(table, codes);
        DecodeState state;
        std::string text;
        WriteDecodedCsv(table, state, [&](std::string_view s) { text += s; }, {2, 333});
        EXPECT_EQ(text, expected.text) << wide;
        EXPECT_EQ(state.errorCount, expected.errorCount - 5) << wide;
    }
}
