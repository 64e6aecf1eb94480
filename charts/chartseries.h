#pragma once
// Chart series as data: the points a chart definition builds from the log table, with their
// source rows and colours. The chart window only hands these to the plotting widget.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chartdefinition.h"
#include "logtable.h"

namespace ts {

enum class PointColour : uint8_t { Auto, Grey, Green, Red, Yellow, Blue };
inline constexpr PointColour kAllColours[] = {PointColour::Grey, PointColour::Green,
                                              PointColour::Red,  PointColour::Yellow,
                                              PointColour::Blue, PointColour::Auto};
const char* ColourName(PointColour c);

enum class SeriesKind {
    Line,           // steps
    Point,          // 2 x 2 squares
    Flags,          // 2 x 5 bars
    LineExtPoints,  // hexagons of an XY chart
    LineExtLine,    // plain line of an XY chart, in row order
};

struct SeriesData {
    std::string title;
    SeriesKind kind = SeriesKind::Line;
    bool addedOrder = false;       // otherwise sorted by x, equal x in the order added
    bool colourEachPoint = false;  // the points carry their own colours
    std::vector<double> x, y;
    std::vector<int> rows;             // the log-table row of each point
    std::vector<PointColour> colours;  // one per point
    bool isPointSeries() const {
        return kind != SeriesKind::Line && kind != SeriesKind::LineExtLine;
    }
};

struct ChartData {
    std::string name;
    bool xy = false;          // holds a LineExt series: clicks and cursor work on points
    bool xIsRow = true;       // no X column: x is the row number
    bool geoFormats = false;  // coloured XY chart: coordinate formats on both axes
    AxisLimits limits;
    // The X column, or empty: the window names the row axis after its mode. The y axis is the
    // chart's, or an XY chart's y column.
    std::string xTitle, yTitle;
    std::vector<SeriesData> series;
};

struct FillRequest {
    int identColumn = -1;
    ColouringMode mode = ColouringMode::None;
    int xField = 0;
    int xColumn = -1;  // -1: x is the row number
    int position = 0;
};

// Adds one point per table row that reads as numbers; rows that do not are left out.
void FillSeries(const LogTable& table, SeriesData& series, const FillRequest& request);

struct SeriesRequest {
    std::string title;
    std::string ident;
    std::string chartType;
    int position = 0;
    std::string chartX;
    int xField = 0;
    ColouringMode mode = ColouringMode::None;
};

// The series one definition line builds (two for LineExt), or none when a column is missing
// or the chart type is unknown.
std::vector<SeriesData> AddChartSeries(const LogTable& table, const SeriesRequest& request);

// Progress in rows filled so far of `total`; returning false stops the build.
using ChartProgress = std::function<bool(long long done, long long total)>;

// Every chart of a definition file that gets at least one series, in file order.
std::vector<ChartData> BuildCharts(const LogTable& table, const std::vector<ChartDefinition>& defs,
                                   const ChartProgress& progress = {});

// Columns a user chart offers: name and the field to plot (-1 the whole cell, 1 the first).
struct UserColumn {
    std::string name;
    int field = -1;
};
std::vector<UserColumn> UserChartColumns(const LogTable& table);

// Index of the point of `series` that stands for `row`, or -1.
int PointIndexOfRow(const SeriesData& series, int row);

}  // namespace ts
