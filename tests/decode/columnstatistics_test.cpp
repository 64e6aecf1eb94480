/*
 * Checks the minimum and maximum kept for a fixed set of four columns, and the texts shown for
 * them. ComputeColumnStatistics looks the columns up by heading and passes their cells through the
 * rules that UpdateStatistic is tested for alone. The caller's vector is state that lives from one
 * load to the next: values are reset, but row numbers stay until a new value replaces them.
 */
#include "columnstatistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/maketable.h"
#include "logtable.h"

using namespace ts;
using ts::test::makeTable;

namespace {}  // namespace

TEST(ColumnStatistics, MinimumAndMaximumWithTheirRows) {
    const LogTable t =
        makeTable({"Lat", "Voltage", "current", "sat"}, {
                                                            {"1", "16,8", "12,5", "4"},
                                                            {"1", "15,2", "abc", "12"},
                                                            {"1", "16,8", "", "7"},
                                                        });
    std::vector<ColumnStatistic> stats;
    ComputeColumnStatistics(t, stats);
    ASSERT_EQ(stats.size(), 4u);

    EXPECT_EQ(stats[0].columnName, "Voltage");
    // The table's own column 0 lies before the names given to makeTable, so "Lat" is column 1 and
    // "Voltage" column 2. Data rows count from 1, as row 0 holds the headings.
    EXPECT_EQ(stats[0].column, 2);
    EXPECT_EQ(StatisticMinText(stats[0]), "15,2 V");
    EXPECT_EQ(stats[0].minRow, 2);
    EXPECT_EQ(StatisticMaxText(stats[0]), "16,8 V");
    EXPECT_EQ(stats[0].maxRow, 1);  // equal values later do not move it

    // Found without regard to case; cells that are no decimal are skipped.
    EXPECT_EQ(stats[1].columnName, "Current");
    EXPECT_EQ(stats[1].column, 3);
    EXPECT_EQ(StatisticMinText(stats[1]), "12,5 A");
    EXPECT_EQ(StatisticMaxText(stats[1]), "12,5 A");
    EXPECT_EQ(stats[1].minRow, 1);

    // No heading matched, so the column is -1 and the texts show the starting bounds, 10000 for
    // the minimum and -10000 for the maximum.
    EXPECT_EQ(stats[2].column, -1);
    EXPECT_EQ(StatisticMinText(stats[2]), "10000,0 %");
    EXPECT_EQ(StatisticMaxText(stats[2]), "-10000,0 %");

    EXPECT_EQ(StatisticMinText(stats[3]), "4,0 ");
    EXPECT_EQ(StatisticMaxText(stats[3]), "12,0 ");
}

TEST(ColumnStatistics, RowsOfAnEarlierLoadStayUntilAValueIsTaken) {
    std::vector<ColumnStatistic> stats;
    ComputeColumnStatistics(makeTable({"Voltage", "MagnetField"}, {{"12", "80"}, {"11", "90"}}),
                            stats);
    EXPECT_EQ(stats[2].minRow, 1);
    EXPECT_EQ(stats[2].maxRow, 2);

    // The same vector goes in again, this time with a table that lacks the third column.
    ComputeColumnStatistics(makeTable({"Voltage"}, {{"10"}}), stats);
    EXPECT_EQ(stats[0].minRow, 1);
    EXPECT_EQ(stats[0].maxRow, 1);
    EXPECT_EQ(stats[0].minValue, 10.0f);
    EXPECT_EQ(stats[2].column, -1);
    EXPECT_EQ(stats[2].minValue, std::nullopt);  // values reset, rows kept
    EXPECT_EQ(StatisticMinText(stats[2]), "10000,0 %");
    EXPECT_EQ(stats[2].minRow, 1);
    EXPECT_EQ(stats[2].maxRow, 2);
}

TEST(ColumnStatistics, FirstMatchingColumnAboveZeroOnly) {
    LogTable t = makeTable({"sat", "SAT"}, {{"5", "9"}});
    std::vector<ColumnStatistic> stats;
    ComputeColumnStatistics(t, stats);
    // Both headings match without regard to case; the first one wins, so the maximum is 5 and not
    // the 9 of the second.
    EXPECT_EQ(stats[3].column, 1);
    EXPECT_EQ(stats[3].maxValue, 5.0f);

    t.setCell(0, 0, "Voltage");  // column 0 never takes values
    ComputeColumnStatistics(t, stats);
    EXPECT_EQ(stats[0].column, 0);
    EXPECT_EQ(stats[0].maxValue, std::nullopt);
}

TEST(UpdateStatistic, TakesDecimalsOnly) {
    ColumnStatistic s;
    // "1e300" is a valid double but too large for the float that holds the value, so it is skipped
    // like the texts that are no number.
    for (const char* junk : {"", "abc", "1.5", "1e400", "1e300", "0x10"})
        UpdateStatistic(junk, s, 1);
    EXPECT_EQ(s.minValue, std::nullopt);
    EXPECT_EQ(s.maxValue, std::nullopt);
    UpdateStatistic(" -3,5 ", s, 4);
    // The first value lies between the bounds, below 10000 and above -10000, and so becomes
    // minimum and maximum at once.
    EXPECT_EQ(s.minValue, -3.5f);
    EXPECT_EQ(s.maxValue, -3.5f);
    EXPECT_EQ(s.minRow, 4);
    EXPECT_EQ(s.maxRow, 4);
    UpdateStatistic("20000", s, 5);  // beyond the starting bounds
    EXPECT_EQ(StatisticMaxText(s), "20000,0 ");
}

// The empty texts bound the first value: a column whose values all lie at or beyond one of
// them keeps that side empty, with the row of an earlier load.
TEST(UpdateStatistic, FirstValueMustPassTheEmptyText) {
    // The comparison is strict. "10000" is not below 10000, so the minimum stays empty and keeps
    // its row, though its text looks the same as if it had been taken; just the row, 9 instead of
    // 3, shows the difference.
    struct Case {
        const char* text;
        const char* min;
        const char* max;
        int minRow, maxRow;
    } cases[] = {
        {"-20000", "-20000,0 ", "-10000,0 ", 3, 9},
        {"-10000", "-10000,0 ", "-10000,0 ", 3, 9},
        {"10000", "10000,0 ", "10000,0 ", 9, 3},
        {"25000", "10000,0 ", "25000,0 ", 9, 3},
    };
    for (const Case& c : cases) {
        ColumnStatistic s;
        // Row 9 plays the earlier load: a side that takes the value moves to row 3, the other
        // keeps 9.
        s.minRow = s.maxRow = 9;
        UpdateStatistic(c.text, s, 3);
        EXPECT_EQ(StatisticMinText(s), c.min) << c.text;
        EXPECT_EQ(StatisticMaxText(s), c.max) << c.text;
        EXPECT_EQ(s.minRow, c.minRow) << c.text;
        EXPECT_EQ(s.maxRow, c.maxRow) << c.text;
    }
}
