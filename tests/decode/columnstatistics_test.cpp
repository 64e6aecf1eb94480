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

    EXPECT_EQ(stats[0].ColumnName, "Voltage");
    EXPECT_EQ(stats[0].Column, 2);
    EXPECT_EQ(StatisticMinText(stats[0]), "15,2 V");
    EXPECT_EQ(stats[0].MinRow, 2);
    EXPECT_EQ(StatisticMaxText(stats[0]), "16,8 V");
    EXPECT_EQ(stats[0].MaxRow, 1);  // equal values later do not move it

    // Found without regard to case; cells that are no decimal are skipped.
    EXPECT_EQ(stats[1].ColumnName, "Current");
    EXPECT_EQ(stats[1].Column, 3);
    EXPECT_EQ(StatisticMinText(stats[1]), "12,5 A");
    EXPECT_EQ(StatisticMaxText(stats[1]), "12,5 A");
    EXPECT_EQ(stats[1].MinRow, 1);

    EXPECT_EQ(stats[2].Column, -1);
    EXPECT_EQ(StatisticMinText(stats[2]), "10000,0 %");
    EXPECT_EQ(StatisticMaxText(stats[2]), "-10000,0 %");

    EXPECT_EQ(StatisticMinText(stats[3]), "4,0 ");
    EXPECT_EQ(StatisticMaxText(stats[3]), "12,0 ");
}

TEST(ColumnStatistics, RowsOfAnEarlierLoadStayUntilAValueIsTaken) {
    std::vector<ColumnStatistic> stats;
    ComputeColumnStatistics(makeTable({"Voltage", "MagnetField"}, {{"12", "80"}, {"11", "90"}}),
                            stats);
    EXPECT_EQ(stats[2].MinRow, 1);
    EXPECT_EQ(stats[2].MaxRow, 2);

    ComputeColumnStatistics(makeTable({"Voltage"}, {{"10"}}), stats);
    EXPECT_EQ(stats[0].MinRow, 1);
    EXPECT_EQ(stats[0].MaxRow, 1);
    EXPECT_EQ(stats[0].MinValue, 10.0f);
    EXPECT_EQ(stats[2].Column, -1);
    EXPECT_EQ(stats[2].MinValue, 10000.0f);  // values reset, rows kept
    EXPECT_EQ(stats[2].MinRow, 1);
    EXPECT_EQ(stats[2].MaxRow, 2);
}

TEST(ColumnStatistics, FirstMatchingColumnAboveZeroOnly) {
    LogTable t = makeTable({"sat", "SAT"}, {{"5", "9"}});
    std::vector<ColumnStatistic> stats;
    ComputeColumnStatistics(t, stats);
    EXPECT_EQ(stats[3].Column, 1);
    EXPECT_EQ(stats[3].MaxValue, 5.0f);

    t.setCell(0, 0, "Voltage");  // column 0 never takes values
    ComputeColumnStatistics(t, stats);
    EXPECT_EQ(stats[0].Column, 0);
    EXPECT_EQ(stats[0].MaxValue, -10000.0f);
}

TEST(UpdateStatistic, TakesDecimalsOnly) {
    ColumnStatistic s;
    for (const char* junk : {"", "abc", "1.5", "1e400", "1e300", "0x10"})
        UpdateStatistic(junk, s, 1);
    EXPECT_EQ(s.MinValue, 10000.0f);
    EXPECT_EQ(s.MaxValue, -10000.0f);
    UpdateStatistic(" -3,5 ", s, 4);
    EXPECT_EQ(s.MinValue, -3.5f);
    EXPECT_EQ(s.MaxValue, -3.5f);
    EXPECT_EQ(s.MinRow, 4);
    EXPECT_EQ(s.MaxRow, 4);
    UpdateStatistic("20000", s, 5);  // beyond the starting bounds
    EXPECT_EQ(StatisticMaxText(s), "20000,0 ");
}
