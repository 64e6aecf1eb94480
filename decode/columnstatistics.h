#pragma once
// Minimum and maximum of the key columns shown in the file information window.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

class LogTable;

struct ColumnStatistic {
    // None until a value is taken. The empty texts, 10000 and -10000, also bound the first
    // value: only one below 10000 becomes the minimum, only one above -10000 the maximum.
    std::optional<float> minValue;
    std::optional<float> maxValue;
    int minRow = 0;
    int maxRow = 0;
    std::string columnName;
    std::string unit;
    int column = -1;  // takes values only when above 0
};

// Rebuilds "Voltage", "Current", "MagnetField" and "sat" (in that order) from the table.
// The caller keeps `stats` across loads: minRow/maxRow stay as they were until a value of
// their column is taken.
void ComputeColumnStatistics(const LogTable& table, std::vector<ColumnStatistic>& stats);
// The first half of it, from the header row alone: names, units, columns, no values yet.
// UpdateStatistic for each row then gives the rest.
void StartColumnStatistics(const LogTable& table, std::vector<ColumnStatistic>& stats);

// Folds row `r` of `table`, row `number` of the log, into every statistic with a column.
void UpdateColumnStatistics(const LogTable& table, int r, int number,
                            std::vector<ColumnStatistic>& stats);

// Folds one stored cell text into the statistic; texts that are no decimal are skipped.
void UpdateStatistic(std::string_view text, ColumnStatistic& stat, int row);

// The value with pattern "0.0", a blank and the unit: "15,2 V", "4,0 "; without a value
// "10000,0 V" and "-10000,0 V".
std::string StatisticMinText(const ColumnStatistic& stat);
std::string StatisticMaxText(const ColumnStatistic& stat);

}  // namespace ts
