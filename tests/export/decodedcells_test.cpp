#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csvwriter.h"
#include "errorcodetexts.h"
#include "logloader.h"
#include "textutil.h"
#include "valuedecoder.h"

using namespace ts;

namespace {

// Every value cell through ParseValueInto, one cell after the other, in row order.
std::string oneByOne(const LogTable& table, const ErrorCodeTexts& codes) {
    DecodedCell cell;
    std::string text;
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            const std::string_view stored = table.cell(c, r);
            if (c > 0) text += ';';
            if (r == 0 || c == 0) {
                CsvWriter::appendField(text, stored);
                continue;
            }
            const std::string_view name = table.cell(c, 0);
            ParseValueInto(RuleForColumn(name), Trim(stored), &codes, cell);
            CsvWriter::appendField(text, cell.text);
        }
        text += "\r\n";
    }
    return text;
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

// Blocks decoded on several threads give the text of one pass in row order, wherever the
// blocks begin and end; so do rows prepared piece by piece as a load hands them on.
TEST(DecodedCells, EveryWayGivesTheTextOfOnePass) {
    const ErrorCodeTexts codes({"No error", "one", "two", "three"});
    const LogTable table = faultyFlight();
    const std::string expected = oneByOne(table, codes);
    ASSERT_NE(expected.find("\"a;\"\"b\"\"\""), std::string::npos);
    const CsvCells decoded{CellTexts::Decoded, &codes};

    for (unsigned threads : {1u, 2u, 5u}) {
        for (size_t block :
             {size_t{0}, size_t{7}, size_t{56}, size_t{57}, size_t{1000}, size_t{65537}}) {
            std::string text;
            CsvWriter([&](std::string_view s) { text += s; }, decoded)
                .writeTable(table, {threads, block});
            EXPECT_EQ(text, expected) << threads << " threads, block " << block;
        }
    }
    std::string text;
    CsvWriter rows([&](std::string_view s) { text += s; }, decoded);
    rows.writeRows(table, 0, 1);
    std::string prepared;
    rows.prepareRows(table, table, prepared);
    rows.writeRows(table, 1, table.rowCount(), prepared);
    EXPECT_EQ(text, expected);
}

// A table too wide for a block to keep the last value of every column decodes the same.
TEST(DecodedCells, WideTables) {
    const ErrorCodeTexts codes;
    LogTable table = faultyFlight();
    table.setRowCount(600);
    table.setColumnCount(5000);
    table.setCell(4999, 0, "Voltage");
    for (int r = 1; r < 600; ++r) table.setCell(4999, r, r % 3 ? "11,1" : "12,5");
    std::string text;
    CsvWriter([&](std::string_view s) { text += s; }, {CellTexts::Decoded, &codes})
        .writeTable(table, {2, 333});
    EXPECT_EQ(text, oneByOne(table, codes));
}
