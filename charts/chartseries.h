#pragma once
// Chart series as data: the points a chart definition builds from the log table, with their
// source rows and colours. The chart window only hands these to the plotting widget.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chartdefinition.h"
#include "logtable.h"
#include "packednumbers.h"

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

// How a series of each kind is drawn. Everything that differs by kind on screen and in the
// images is here, so a new kind is a line of SeriesKind, one of LookOf and its place in
// AddChartSeries.
struct SeriesLook {
    enum class Stroke { Steps, Curve, Marks };
    enum class Mark { Rect, Hexagon };
    Stroke stroke = Stroke::Steps;
    Mark mark = Mark::Rect;
    double markWidth = 4;  // reach from the point's centre, in pixels
    double markHeight = 4;
    int alpha = 255;   // XY marks are see-through, so dense tracks stay readable
    int cellSize = 1;  // one mark per cell of so many pixels and colour
};
constexpr SeriesLook LookOf(SeriesKind kind) {
    using S = SeriesLook::Stroke;
    using M = SeriesLook::Mark;
    switch (kind) {
        case SeriesKind::Line:
            return {S::Steps, M::Rect, 4, 4, 255, 1};
        case SeriesKind::Point:
            return {S::Marks, M::Rect, 4, 4, 255, 1};
        case SeriesKind::Flags:
            return {S::Marks, M::Rect, 4, 10, 255, 1};
        case SeriesKind::LineExtPoints:
            return {S::Marks, M::Hexagon, 6, 6, 178, 2};
        case SeriesKind::LineExtLine:
            return {S::Curve, M::Rect, 4, 4, 255, 1};
    }
    return {};
}

// The lowest and highest of some numbers; none found: an empty range.
struct ValueExtent {
    double low = 0, high = 0;
    bool found = false;
    void widen(double v) {
        if (!found || v < low) low = v;
        if (!found || v > high) high = v;
        found = true;
    }
};

// What drawing a series first reads of all its points, taken in one pass where it is built (off
// the GUI thread), so that the first paint makes no second pass over a million points.
struct SeriesExtents {
    // By sign: every finite number, those above 0 and those below 0.
    enum Sign { Any, Positive, Negative };
    ValueExtent x[3], y[3];
    // y read as the chart window reads it: from the first point's value, a NaN one staying.
    double firstLow = 0, firstHigh = 0;
    unsigned colours = 0;  // bit c: some point has colour c
};

// The points of a series, kept compact: a window holds dozens of series of a million points.
// x is left out where it is the point's row, the rows where they run on one by one, the colours
// where every point is Auto, and the numbers are packed; read the points through the accessors.
struct SeriesData {
    std::string title;
    SeriesKind kind = SeriesKind::Line;
    bool addedOrder = false;       // otherwise sorted by x, equal x in the order added
    bool colourEachPoint = false;  // the points carry their own colours
    bool xIsRow = false;           // each point's x is its row: `x` stays empty
    int column = -1;               // the table column its values come from

    size_t size() const { return y.size(); }
    bool empty() const { return y.empty(); }
    double xAt(size_t i) const { return xIsRow ? static_cast<double>(rowAt(i)) : x[i]; }
    double yAt(size_t i) const { return y[i]; }
    // The log-table row of a point.
    int rowAt(size_t i) const { return rows.empty() ? firstRow + static_cast<int>(i) : rows[i]; }
    PointColour colourAt(size_t i) const {
        return colours.empty() ? PointColour::Auto : colours[i];
    }
    // Any point that is not Auto.
    bool coloured() const { return !colours.empty(); }
    bool rowsAscending() const { return rowsAscending_; }
    SeriesLook look() const { return LookOf(kind); }
    bool isPointSeries() const { return look().stroke == SeriesLook::Stroke::Marks; }

    // The same reads for loops over many points (drawing, ranges): valid while the series
    // does not change.
    class Reader {
      public:
        double xAt(size_t i) const { return xIsRow_ ? static_cast<double>(rowAt(i)) : x_[i]; }
        double yAt(size_t i) const { return y_[i]; }
        // Widens [low, high] to the y of the points [begin, end).
        void yRange(size_t begin, size_t end, double& low, double& high) const {
            y_.widenRange(begin, end, low, high);
        }
        int rowAt(size_t i) const { return rows_ ? rows_[i] : firstRow_ + static_cast<int>(i); }
        PointColour colourAt(size_t i) const { return colours_ ? colours_[i] : PointColour::Auto; }

      private:
        friend struct SeriesData;
        PackedNumbers::Reader x_, y_;
        const int* rows_ = nullptr;
        const PointColour* colours_ = nullptr;
        int firstRow_ = 0;
        bool xIsRow_ = false;
    };
    Reader reader() const;

    void add(double px, double py, int row, PointColour colour = PointColour::Auto);
    void reserve(size_t points);
    // Orders the points by x, equal x in the order added (unless addedOrder).
    void sortByX();
    // Gives back memory reserved for points that did not come, and takes the extents.
    void shrink();
    // As the last shrink() took them; taken now when points came since.
    SeriesExtents extents() const { return measured_ ? extents_ : measure(); }

  private:
    SeriesExtents measure() const;
    void spellOutRows();

    PackedNumbers x, y;
    int firstRow = 0;  // while `rows` is empty, point i is row firstRow + i
    std::vector<int> rows;
    std::vector<PointColour> colours;
    bool rowsAscending_ = true;
    size_t reserved_ = 0;
    SeriesExtents extents_;
    bool measured_ = false;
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

// The first index of [first, last) at which `before` turns false, `before` being true up to
// some index and false from there on: a binary search over indices, as
// std::ranges::partition_point over views::iota would be if every compiler we build with
// took that (clang 14 does not with libstdc++ 12).
template <class Before>
size_t PartitionPoint(size_t first, size_t last, const Before& before) {
    while (first < last) {
        const size_t mid = first + (last - first) / 2;
        if (before(mid))
            first = mid + 1;
        else
            last = mid;
    }
    return first;
}

class RowTimes;

// Another flight's series over this flight's rows, point by point at the same flight time (the
// seconds since each log's first row), for charts that compare flights: x is the fractional
// row of this flight, a point's row the nearest one. `title` names it. A series whose x is no
// row is none of this.
SeriesData AtSameFlightTime(const SeriesData& other, const RowTimes& otherTimes,
                            const RowTimes& ownTimes, std::string title);

}  // namespace ts
