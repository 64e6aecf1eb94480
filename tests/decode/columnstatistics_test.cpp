#include "columnstatistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logtable.h"

using namespace ts;

namespace {

// Header names, then the data rows; column 0 holds the row numbers.
LogTable makeTable(const std::vector<std::string>& header,
                   const std::vector<std::vector<std::string>>& rows) {
    LogTable t;
    t.setColumnCount(std::max<int>(10, static_cast<int>(header.size()) + 2));
    t.setRowCount(static_cast<int>(rows.size()) + 1);
    for (size_t c = 0; c < header.size(); ++c) t.setCell(static_cast<int>(c) + 1, 0, header[c]);
    for (size_t r = 0; r < rows.size(); ++r) {
        t.setCell(0, static_cast<int>(r) + 1, std::to_string(r + 1));
        for (size_t c = 0; c < rows[r].size(); ++c)
            t.setCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
    }
    return t;
}

}  // namespace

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
