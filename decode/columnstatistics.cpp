#include "columnstatistics.h"

#include <array>
#include <cfloat>
#include <cmath>

#include "logtable.h"
#include "numberpattern.h"
#include "numbers.h"

namespace ts {

void ComputeColumnStatistics(const LogTable& table, std::vector<ColumnStatistic>& stats) {
    StartColumnStatistics(table, stats);
    for (int r = 1; r < table.rowCount(); ++r) UpdateColumnStatistics(table, r, r, stats);
}

void UpdateColumnStatistics(const LogTable& table, int r, int number,
                            std::vector<ColumnStatistic>& stats) {
    for (ColumnStatistic& s : stats)
        if (s.Column > 0) UpdateStatistic(table.cell(s.Column, r), s, number);
}

void StartColumnStatistics(const LogTable& table, std::vector<ColumnStatistic>& stats) {
    static constexpr std::array<std::pair<const char*, const char*>, 4> kColumns = {{
        {"Voltage", "V"},
        {"Current", "A"},
        {"MagnetField", "%"},
        {"sat", ""},
    }};
    stats.resize(kColumns.size());
    for (size_t i = 0; i < kColumns.size(); ++i) {
        ColumnStatistic& s = stats[i];
        s.MinValue = 10000.0f;
        s.MaxValue = -10000.0f;
        s.ColumnName = kColumns[i].first;
        s.Unit = kColumns[i].second;
        s.Column = table.findColumn(s.ColumnName, 0, -1, LogTable::Match::First,
                                    LogTable::Case::Insensitive);
    }
}

void UpdateStatistic(std::string_view text, ColumnStatistic& stat, int row) {
    const auto d = ReadDecimal(text);
    // Beyond the float range the value cannot be held: skipped like a non-decimal.
    if (!d || std::fabs(*d) > FLT_MAX) return;
    const auto x = static_cast<float>(*d);
    if (x > stat.MaxValue) {
        stat.MaxValue = x;
        stat.MaxRow = row;
    }
    if (x < stat.MinValue) {
        stat.MinValue = x;
        stat.MinRow = row;
    }
}

std::string StatisticMinText(const ColumnStatistic& stat) {
    return FormatPattern(stat.MinValue, "0.0") + " " + stat.Unit;
}

std::string StatisticMaxText(const ColumnStatistic& stat) {
    return FormatPattern(stat.MaxValue, "0.0") + " " + stat.Unit;
}

}  // namespace ts
