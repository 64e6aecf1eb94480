/*
 * Keeps running extremes for a fixed set of columns. StartColumnStatistics finds the columns and
 * clears the values, and must come before any row is folded in; UpdateColumnStatistics then passes
 * each row's cells to UpdateStatistic, and the text functions format whatever has been gathered.
 */
#include "columnstatistics.h"

#include <array>
#include <cfloat>
#include <cmath>

#include "logtable.h"
#include "numberpattern.h"
#include "numbers.h"

namespace ts {

namespace {
constexpr float kEmptyMin = 10000.0f;
constexpr float kEmptyMax = -10000.0f;
}  // namespace

void ComputeColumnStatistics(const LogTable& table, std::vector<ColumnStatistic>& stats) {
    StartColumnStatistics(table, stats);
    // Row 0 is the header, so data starts at 1.
    for (int r = 1; r < table.rowCount(); ++r) UpdateColumnStatistics(table, r, r, stats);
}

void UpdateColumnStatistics(const LogTable& table, int r, int number,
                            std::vector<ColumnStatistic>& stats) {
    for (ColumnStatistic& s : stats)
        if (s.column > 0) UpdateStatistic(table.cell(s.column, r), s, number);
}

void StartColumnStatistics(const LogTable& table, std::vector<ColumnStatistic>& stats) {
    static constexpr std::array<std::pair<const char*, const char*>, 4> kColumns = {{
        {"Voltage", "V"},
        {"Current", "A"},
        {"MagnetField", "%"},
        {"sat", ""},
    }};
    // Resizing keeps entries already there, and with them the minRow and maxRow of an earlier
    // load.
    stats.resize(kColumns.size());
    for (size_t i = 0; i < kColumns.size(); ++i) {
        ColumnStatistic& s = stats[i];
        s.minValue.reset();
        s.maxValue.reset();
        s.columnName = kColumns[i].first;
        s.unit = kColumns[i].second;
        s.column = table.findColumn(s.columnName, 0, -1, LogTable::Match::First,
                                    LogTable::Case::Insensitive);
    }
}

void UpdateStatistic(std::string_view text, ColumnStatistic& stat, int row) {
    const auto d = ReadDecimal(text);
    // Beyond the float range the value cannot be held: skipped like a non-decimal.
    if (!d || std::fabs(*d) > FLT_MAX) return;
    const auto x = static_cast<float>(*d);
    // Strict comparisons keep the first row that reached an extreme. The two tests are
    // independent: a first value of 12000 becomes the maximum but leaves the minimum empty, and a
    // following 15.2 then sets the minimum only.
    if (x > stat.maxValue.value_or(kEmptyMax)) {
        stat.maxValue = x;
        stat.maxRow = row;
    }
    if (x < stat.minValue.value_or(kEmptyMin)) {
        stat.minValue = x;
        stat.minRow = row;
    }
}

std::string StatisticMinText(const ColumnStatistic& stat) {
    return FormatPattern(stat.minValue.value_or(kEmptyMin), "0.0") + " " + stat.unit;
}

std::string StatisticMaxText(const ColumnStatistic& stat) {
    return FormatPattern(stat.maxValue.value_or(kEmptyMax), "0.0") + " " + stat.unit;
}

}  // namespace ts
