#include "chartseries.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <numeric>
#include <ranges>

#include "numbers.h"
#include "numbertext.h"
#include "platform.h"
#include "rowtimes.h"
#include "textutil.h"
#include "workqueue.h"

namespace ts {
namespace {

constexpr int kMaskBase = 1000;

PointColour ColourOf(ColouringMode mode, int flags, int event) {
    PointColour c = PointColour::Grey;
    const bool out1 = flags & 8;
    const bool out2 = flags & 16;
    const bool wp = (event & 0xFF) != 0;
    const int m = static_cast<int>(mode);
    if ((m == 1 || m == 3) && out1) c = PointColour::Green;
    if ((m == 2 || m == 3) && out2) c = PointColour::Red;
    if (m == 3 && out1 && out2) c = PointColour::Yellow;
    if (m == 4 && wp) c = PointColour::Blue;
    if (m == 5 && wp && out2) c = PointColour::Green;
    return c;
}

// The text after the first "x" up to the next one, as hexadecimal; not hexadecimal reads 0.
std::string HexCellAsDecimal(std::string_view value) {
    const size_t x = value.find('x');
    std::string_view digits = value.substr(x + 1);
    digits = digits.substr(0, digits.find('x'));
    const bool hex = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char ch) {
        return std::isxdigit(static_cast<unsigned char>(ch));
    });
    std::optional<int32_t> v;
    if (hex) {
        std::string text(1, '$');
        text.append(digits);
        v = ReadInteger(text);
    }
    return IntToText(v.value_or(0));
}

void FillRows(const LogTable& table, SeriesData& series, const FillRequest& rq, int from, int to) {
    const bool coloured = rq.mode != ColouringMode::None;
    const int last = table.columnCount() - 2;
    const int flagsColumn =
        coloured ? table.findColumn("FCFlags2", 1, last, LogTable::Match::Last) : -1;
    const int wpColumn = coloured ? table.findColumn("WP", 1, last, LogTable::Match::Last) : -1;
    const bool altimeter = table.cell(rq.identColumn, 0) == "Altimeter";
    std::string value;
    std::string rowText;
    for (int r = from; r < to; ++r) {
        const std::string_view cell = table.cell(rq.identColumn, r);
        // One pass over the short cell instead of a search per character.
        bool semicolon = false, plain = true;
        for (const char ch : cell) {
            semicolon = semicolon || ch == ';';
            plain = plain && ch != 'x' && ch != '.';
        }
        const char separator = semicolon ? ';' : ',';
        std::optional<double> x;
        if (rq.xColumn == -1 && rq.xField < 1) {
            x = r;  // what the row number's text reads as
        } else {
            std::string_view xText = table.cell(rq.xColumn, r);
            if (rq.xColumn == -1) xText = rowText = IntToText(r);
            if (rq.xField >= 1) xText = GetField(rq.xField, xText, separator);
            x = ReadDecimal(xText);
        }
        if (!x) continue;
        std::optional<double> y;
        if (rq.position <= 0 && plain) {
            y = ReadDecimal(cell);  // the common plain number needs no copy
        } else {
            value.assign(cell);
            if (value.find("0x") != std::string::npos) value = HexCellAsDecimal(value);
            if (rq.position > kMaskBase) {
                const auto v = ReadInteger(value);
                if (!v) continue;
                value = IntToText(*v & 255 & (rq.position - kMaskBase));
            } else if (rq.position >= 1) {
                value = std::string(GetField(rq.position, value, separator));
            }
            DecimalComma(value);
            y = ReadDecimal(value);
        }
        if (!y) continue;
        if (altimeter) *y *= 0.05;

        PointColour colour = PointColour::Auto;
        if (coloured) {
            int flags = 0;
            int event = 0;
            if (flagsColumn != -1) {
                const auto f = ReadInteger(Substring(table.cell(flagsColumn, r), 6, 4));
                if (!f) continue;
                flags = *f & 0xFF;
                if (wpColumn != -1) {
                    const std::string_view wp = table.cell(wpColumn, r);
                    if (CountChar(wp, ',') >= 4) {
                        const auto e = ReadInteger(GetField(4, wp, ','));
                        if (!e) continue;
                        event = *e;
                    }
                }
            }
            colour = series.isPointSeries() ? ColourOf(rq.mode, flags, event) : PointColour::Grey;
        } else if (rq.position == kMaskBase || (rq.position > kMaskBase && *y == 0)) {
            continue;
        }
        series.add(*x, *y, r, colour);
    }
}

}  // namespace

const char* ColourName(PointColour c) {
    switch (c) {
        case PointColour::Grey:
            return "grey";
        case PointColour::Green:
            return "green";
        case PointColour::Red:
            return "red";
        case PointColour::Yellow:
            return "yellow";
        case PointColour::Blue:
            return "blue";
        case PointColour::Auto:
            break;
    }
    return "auto";
}

SeriesData::Reader SeriesData::reader() const {
    Reader r;
    r.x_ = x.reader();
    r.y_ = y.reader();
    r.rows_ = rows.empty() ? nullptr : rows.data();
    r.colours_ = colours.empty() ? nullptr : colours.data();
    r.firstRow_ = firstRow;
    r.xIsRow_ = xIsRow;
    return r;
}

void SeriesData::add(double px, double py, int row, PointColour colour) {
    measured_ = false;
    const size_t n = y.size();
    if (n == 0) {
        firstRow = row;
    } else {
        const int last = rowAt(n - 1);
        rowsAscending_ = rowsAscending_ && row > last;
        if (rows.empty() && row != last + 1) spellOutRows();
        if (!rows.empty()) rows.push_back(row);
    }
    if (!xIsRow) x.push_back(px);
    y.push_back(py);
    if (!colours.empty()) {
        colours.push_back(colour);
    } else if (colour != PointColour::Auto) {
        colours.reserve(std::max(reserved_, n + 1));
        colours.assign(n, PointColour::Auto);
        colours.push_back(colour);
    }
}

void SeriesData::spellOutRows() {
    rows.reserve(std::max(reserved_, y.size() + 1));
    for (size_t i = 0; i < y.size(); ++i) rows.push_back(firstRow + static_cast<int>(i));
}

void SeriesData::reserve(size_t points) {
    reserved_ = points;
    y.reserve(points);
    if (!xIsRow) x.reserve(points);
}

void SeriesData::shrink() {
    x.shrink();
    y.shrink();
    if (rows.size() < rows.capacity() / 4 * 3) rows.shrink_to_fit();
    if (colours.size() < colours.capacity() / 4 * 3) colours.shrink_to_fit();
    extents_ = measure();
    measured_ = true;
}

SeriesExtents SeriesData::measure() const {
    SeriesExtents e;
    const auto widen = [](ValueExtent* extents, double v) {
        if (!std::isfinite(v)) return;
        extents[SeriesExtents::Any].widen(v);
        if (v > 0) extents[SeriesExtents::Positive].widen(v);
        if (v < 0) extents[SeriesExtents::Negative].widen(v);
    };
    const Reader r = reader();
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        widen(e.x, r.xAt(i));
        widen(e.y, r.yAt(i));
    }
    if (n > 0) {
        e.firstLow = e.firstHigh = r.yAt(0);
        r.yRange(1, n, e.firstLow, e.firstHigh);
    }
    e.colours = 1u << static_cast<unsigned>(PointColour::Auto);
    for (const PointColour c : colours) e.colours |= 1u << static_cast<unsigned>(c);
    return e;
}

void SeriesData::sortByX() {
    const size_t n = size();
    if (xIsRow || n == 0) return;
    bool sorted = true;
    for (size_t i = 1; i < n && sorted; ++i) sorted = !(x[i] < x[i - 1]);
    if (sorted) return;
    if (rows.empty()) spellOutRows();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
    auto permute = [&order](auto& v) {
        if (v.empty()) return;
        std::remove_reference_t<decltype(v)> out;
        out.reserve(v.size());
        for (size_t i : order) out.push_back(v[i]);
        v = std::move(out);
    };
    permute(x);
    permute(y);
    permute(rows);
    permute(colours);
    rowsAscending_ = std::ranges::adjacent_find(rows, std::greater_equal<>()) == rows.end();
}

void FillSeries(const LogTable& table, SeriesData& series, const FillRequest& request) {
    if (request.identColumn < 0) return;
    // x read as the row number's own text is the row.
    series.xIsRow = series.empty() && request.xColumn == -1 && request.xField < 1;
    series.reserve(static_cast<size_t>(std::max(0, table.rowCount() - 1)));
    FillRows(table, series, request, 1, table.rowCount());
    if (!series.addedOrder) series.sortByX();
    series.shrink();
}

std::vector<SeriesData> AddChartSeries(const LogTable& table, const SeriesRequest& rq) {
    const int identColumn = table.findColumn(rq.ident);
    const int xColumn = rq.chartX.empty() ? -1 : table.findColumn(rq.chartX);
    if (identColumn == -1 || (!rq.chartX.empty() && xColumn == -1)) return {};

    SeriesData main;
    main.title = rq.title;
    main.column = identColumn;
    std::vector<SeriesData> built;
    if (rq.chartType == "Line") {
        main.kind = SeriesKind::Line;
    } else if (rq.chartType == "Point") {
        main.kind = SeriesKind::Point;
    } else if (rq.chartType == "Flags") {
        main.kind = SeriesKind::Flags;
    } else if (rq.chartType == "LineExt") {
        SeriesData points;
        points.title = rq.title;
        points.column = identColumn;
        points.kind = SeriesKind::LineExtPoints;
        points.colourEachPoint = rq.mode != ColouringMode::None;
        points.addedOrder = points.colourEachPoint || rq.xField > 0;
        FillSeries(table, points, {identColumn, rq.mode, rq.xField, xColumn, rq.position});
        built.push_back(std::move(points));
        main.kind = SeriesKind::LineExtLine;
        main.addedOrder = true;
    } else {
        return {};
    }
    const FillRequest fill =
        rq.chartX.empty() ? FillRequest{identColumn, ColouringMode::None, 0, -1, rq.position}
                          : FillRequest{identColumn, rq.mode, rq.xField, xColumn, rq.position};
    FillSeries(table, main, fill);
    built.push_back(std::move(main));
    return built;
}

namespace {

ChartData BuildChart(const LogTable& table, const ChartDefinition& d,
                     const std::function<bool()>& seriesDone) {
    ChartData chart;
    chart.name = d.name;
    chart.xIsRow = d.x.empty();
    chart.limits = d.limits;
    for (const SeriesDefinition& s : d.series) {
        SeriesRequest rq{s.title,
                         s.ident,
                         d.type,
                         s.position,
                         d.x,
                         d.x.empty() ? 0 : d.xField,
                         d.x.empty() ? ColouringMode::None : d.mode};
        for (SeriesData& built : AddChartSeries(table, rq)) {
            if (built.kind == SeriesKind::LineExtPoints) {
                chart.xy = true;
                chart.geoFormats = chart.geoFormats || built.colourEachPoint;
            }
            chart.series.push_back(std::move(built));
        }
        if (!seriesDone()) break;
    }
    chart.xTitle = d.x;
    chart.yTitle = chart.xy ? d.series.front().ident : d.name;
    return chart;
}

}  // namespace

std::vector<ChartData> BuildCharts(const LogTable& table, const std::vector<ChartDefinition>& defs,
                                   const ChartProgress& progress) {
    const long long rows = std::max(0, table.rowCount() - 1);
    long long total = 0;
    for (const ChartDefinition& d : defs) total += static_cast<long long>(d.series.size()) * rows;

    // Charts are independent and the table is read-only: fill them on every core.
    std::vector<ChartData> built(defs.size());
    std::atomic<bool> stopped{false};
    std::mutex progressLock;
    long long done = 0;
    const auto seriesDone = [&] {
        if (!progress) return true;
        std::lock_guard<std::mutex> lock(progressLock);
        done += rows;
        if (!stopped && !progress(done, total)) stopped = true;
        return !stopped.load();
    };
    {
        WorkQueue queue(std::min<unsigned>(os::UsableCores(), static_cast<unsigned>(defs.size())));
        for (size_t i = 0; i < defs.size(); ++i)
            queue.submit([&, i] {
                if (!stopped) built[i] = BuildChart(table, defs[i], seriesDone);
            });
        queue.waitAll();
    }
    if (stopped) return {};

    std::vector<ChartData> charts;
    for (ChartData& c : built)
        if (!c.series.empty()) charts.push_back(std::move(c));
    return charts;
}

std::vector<UserColumn> UserChartColumns(const LogTable& table) {
    std::vector<UserColumn> columns;
    for (int c = 0; c < table.columnCount(); ++c) {
        const std::string_view name = table.cell(c, 0);
        if (name.empty()) continue;
        if (ReadDecimal(table.cell(c, 1)))
            columns.push_back({std::string(name), -1});
        else if (name == "Altimeter")
            columns.push_back({std::string(name), 1});
    }
    return columns;
}

int PointIndexOfRow(const SeriesData& s, int row) {
    const size_t n = s.size();
    if (n == 0) return -1;
    if (s.rowsAscending()) {
        const size_t lo = PartitionPoint(0, n, [&](size_t i) { return s.rowAt(i) < row; });
        return lo < n && s.rowAt(lo) == row ? static_cast<int>(lo) : -1;
    }
    for (size_t i = 0; i < n; ++i)
        if (s.rowAt(i) == row) return static_cast<int>(i);
    return -1;
}

SeriesData AtSameFlightTime(const SeriesData& other, const RowTimes& otherTimes,
                            const RowTimes& ownTimes, std::string title) {
    SeriesData out;
    out.title = std::move(title);
    out.kind = other.kind;
    out.column = other.column;
    out.addedOrder = true;
    if (!other.xIsRow) return out;
    out.reserve(other.size());
    const SeriesData::Reader r = other.reader();
    for (size_t i = 0; i < other.size(); ++i) {
        const double flight = otherTimes.secondsAt(r.xAt(i)) - otherTimes.first();
        const double x = ownTimes.rowAt(ownTimes.first() + flight);
        out.add(x, r.yAt(i), static_cast<int>(std::lround(x)), r.colourAt(i));
    }
    out.shrink();
    return out;
}

}  // namespace ts
