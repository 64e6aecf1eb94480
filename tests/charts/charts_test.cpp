#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "../support/maketable.h"
#include "chartdefinition.h"
#include "chartfiles.h"
#include "chartplacement.h"
#include "chartseries.h"
#include "inifile.h"
#include "logtable.h"
#include "packednumbers.h"

using namespace ts;
using ts::test::makeTable;

namespace {

// A series' points spelt out, however compactly it keeps them.
template <class F>
auto Each(const SeriesData& s, F f) {
    std::vector<decltype(f(size_t{0}))> out;
    for (size_t i = 0; i < s.size(); ++i) out.push_back(f(i));
    return out;
}
std::vector<double> Xs(const SeriesData& s) {
    return Each(s, [&](size_t i) { return s.xAt(i); });
}
std::vector<double> Ys(const SeriesData& s) {
    return Each(s, [&](size_t i) { return s.yAt(i); });
}
std::vector<int> Rows(const SeriesData& s) {
    return Each(s, [&](size_t i) { return s.rowAt(i); });
}
std::vector<PointColour> Colours(const SeriesData& s) {
    return Each(s, [&](size_t i) { return s.colourAt(i); });
}

std::vector<ChartDefinition> defs(const std::string& ini) {
    return ReadChartDefinitions(IniFile::parse(ini));
}

SeriesData fill(const LogTable& t, const std::string& ident, int position, int xColumn = -1,
                int xField = 0, ColouringMode mode = ColouringMode::None,
                SeriesKind kind = SeriesKind::Line) {
    SeriesData s;
    s.kind = kind;
    s.addedOrder = kind == SeriesKind::LineExtLine;
    FillSeries(t, s, {t.findColumn(ident), mode, xField, xColumn, position});
    return s;
}

}  // namespace

TEST(IniFile, FollowsTheProfileRules) {
    const IniFile ini = IniFile::parse(
        "[chart1]\r\nCHARTNAME = \"My chart\" \r\nempty=\r\nhex=$1F\r\nhex2=0x10\r\nshort=0x\r\n"
        "neg=-5\r\nbad=12a\r\nquote='x'\r\n[Chart2]\r\n[Chart3]\r\nk=v\r\n[CHART3]\r\nk=later\r\n"
        "[Signs]\r\na=$-5\r\nb=0x-5\r\nc=--5\r\nd=-+5\r\ne=$+5\r\nf=+5\r\n");
    EXPECT_TRUE(ini.hasSection("Chart1"));
    EXPECT_FALSE(ini.hasSection("Chart2"));  // no keys: not there
    EXPECT_EQ(ini.readString("CHART1", "ChartName", "?"), "My chart");
    EXPECT_EQ(ini.value("Chart1", "empty"), std::optional<std::string>(""));
    EXPECT_EQ(ini.value("Chart1", "missing"), std::nullopt);
    EXPECT_EQ(ini.readInteger("Chart1", "hex", 0), 31);
    EXPECT_EQ(ini.readInteger("Chart1", "hex2", 0), 16);
    EXPECT_EQ(ini.readInteger("Chart1", "short", 7), 7);  // "0x" alone is no hex number
    EXPECT_EQ(ini.readInteger("Chart1", "neg", 0), -5);
    EXPECT_EQ(ini.readInteger("Chart1", "bad", 3), 3);
    EXPECT_EQ(ini.readInteger("Chart1", "empty", 4), 4);
    EXPECT_EQ(ini.readString("Chart1", "quote", ""), "x");
    EXPECT_EQ(ini.readString("Chart3", "k", ""), "v");  // the first section of a name wins
    // A sign belongs before a decimal number only, once.
    for (const char* key : {"a", "b", "c", "d", "e"})
        EXPECT_EQ(ini.readInteger("Signs", key, 9), 9) << key;
    EXPECT_EQ(ini.readInteger("Signs", "f", 9), 5);
}

TEST(IniFile, LongValuesAreCutAndHostileTextIsHarmless) {
    const std::string big(1 << 20, 'a');
    IniFile ini = IniFile::parse("[Chart1]\nv=" + big + "\n");
    EXPECT_EQ(ini.readString("Chart1", "v", "").size(), IniFile::kMaxValue);

    std::string binary;
    for (int i = 0; i < 100000; ++i) binary += static_cast<char>((i * 7919) % 256);
    ini = IniFile::parse(binary);
    EXPECT_TRUE(defs(binary).empty());

    std::string many;
    for (int i = 1; i <= 100000; ++i) many += "[Chart" + std::to_string(i) + "]\nSeries1Ident=x\n";
    EXPECT_EQ(defs(many).size(), size_t(kMaxCharts));  // a screenful, not 100,000 windows
    std::string wide = "[Chart1]\n";
    for (int i = 1; i <= 1000; ++i) wide += "Series" + std::to_string(i) + "Ident=x\n";
    wide += "[Chart2]\nSeries1Ident=y\n";
    const auto capped = defs(wide);
    ASSERT_EQ(capped.size(), 1u);
    EXPECT_EQ(capped[0].series.size(), size_t(kMaxSeriesPerFile));
    EXPECT_TRUE(IniFile::load("/nonexistent/charts.ini").value("a", "b") == std::nullopt);
}

// What the limits leave out is named: the series past the 128th of the chart that reaches it,
// the charts after it or after the 64th; nothing when the file ends at a limit.
TEST(ChartDefinitions, LimitsNameWhatTheyLeaveOut) {
    // Charts 1 to `charts`, with `series` series each.
    const auto file = [](int charts, int series) {
        std::string ini;
        for (int c = 1; c <= charts; ++c) {
            ini += "[Chart" + std::to_string(c) + "]\n";
            for (int n = 1; n <= series; ++n) ini += "Series" + std::to_string(n) + "Ident=x\n";
        }
        return ini;
    };
    const struct {
        std::string ini;
        std::string leftOut;
    } cases[] = {
        {file(64, 2), ""},
        {file(65, 2), "Chart65"},
        {file(1000, 1), "Chart65 to Chart1000"},
        {file(1, 128), ""},
        {file(1, 130), "Series129 to Series130 of Chart1"},
        {file(2, 64), ""},
        {file(4, 50), "Series29 to Series50 of Chart3, Chart4"},
        {file(1, 129) + "[Chart2]\nSeries1Ident=y\n", "Series129 of Chart1, Chart2"},
        {file(1, 130) + "[Chart3]\nSeries1Ident=y\n", "Series129 to Series130 of Chart1"},
    };
    for (const auto& c : cases) {
        std::string leftOut = "stale";
        const auto d = ReadChartDefinitions(IniFile::parse(c.ini), &leftOut);
        EXPECT_EQ(leftOut, c.leftOut.empty() ? ""
                                             : "only the first 64 charts and 128 series are read; "
                                               "left out: " +
                                                   c.leftOut);
        size_t series = 0;
        for (const ChartDefinition& def : d) series += def.series.size();
        EXPECT_LE(series, size_t(kMaxSeriesPerFile)) << c.leftOut;
    }
}

TEST(ChartDefinitions, NumberingStopsAtTheFirstGap) {
    EXPECT_TRUE(defs("[Chart2]\nSeries1Ident=A\n").empty());
    const auto d = defs(
        "[Chart1]\nSeries1Ident=A\n[Chart2]\nSeries1Ident=B\nSeries3Ident=C\n[Chart4]"
        "\nSeries1Ident=D\n");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].name, "Chart1");
    ASSERT_EQ(d[1].series.size(), 1u);  // series 3 without series 2 is never read
    EXPECT_EQ(defs("[Chart1]\nSeries1Ident=A\n[Chart2]\n[Chart3]\nSeries1Ident=B\n").size(), 1u);
}

TEST(ChartDefinitions, FlagsIdentsAreTranslated) {
    const auto d = defs(
        "[Chart1]\nChartType=Flags\nSeries1Ident=PH\nSeries1Name=Hold\nSeries2Ident=GPS_OK\n"
        "Series3Ident=Other\nSeries3Position=1003\n");
    ASSERT_EQ(d[0].series.size(), 3u);
    EXPECT_EQ(d[0].series[0].title, "PH");
    EXPECT_EQ(d[0].series[0].ident, "NCFlag");
    EXPECT_EQ(d[0].series[0].position, 1002);
    EXPECT_EQ(d[0].series[1].position, 1128);
    EXPECT_EQ(d[0].series[2].ident, "Other");
    EXPECT_EQ(d[0].series[2].position, 1003);
    // Fixed words are compared in exact case; "line" is no chart type and "ph" no flag.
    const auto lower = defs("[Chart1]\nChartType=flags\nSeries1Ident=PH\n");
    EXPECT_EQ(lower[0].series[0].ident, "PH");
}

TEST(ChartDefinitions, AxisLimitsOfAnUndrawnChart) {
    struct Case {
        const char* keys;
        std::optional<double> yMin, yMax, xMin, xMax;
        bool inverted;
    };
    const Case cases[] = {
        {"ChartYMin=10\n", {}, {}, {}, {}, false},
        {"ChartYMin=-5\n", -5, {}, {}, {}, false},
        {"ChartYMax=0\n", {}, {}, {}, {}, false},
        {"ChartYMax=50\nChartYMin=10\n", 10, 50, {}, {}, false},
        {"ChartYMax=50\nChartYMin=50\n", {}, 50, {}, {}, false},
        {"ChartXMin=100\nChartXMax=500\n", {}, {}, {}, 500, false},
        {"ChartXMin=-100\nChartXMax=-200\n", {}, {}, -100, {}, false},
        {"ChartYMax=abc\n", {}, 1000, {}, {}, false},  // unreadable: the default
        {"ChartXInvert=0x1\n", {}, {}, {}, {}, true},
        {"ChartXInvert=0\n", {}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto d = defs(std::string("[Chart1]\nSeries1Ident=A\n") + c.keys);
        EXPECT_EQ(d[0].limits.yMin, c.yMin);
        EXPECT_EQ(d[0].limits.yMax, c.yMax);
        EXPECT_EQ(d[0].limits.xMin, c.xMin);
        EXPECT_EQ(d[0].limits.xMax, c.xMax);
        EXPECT_EQ(d[0].limits.xInverted, c.inverted);
    }
}

TEST(ChartDefinitions, ColouringOnlyWithAnXColumn) {
    auto d = defs("[Chart1]\nChartExtra=OUT12\nChartXPosition=2\nSeries1Ident=A\n");
    EXPECT_EQ(d[0].mode, ColouringMode::None);
    EXPECT_EQ(d[0].xField, 0);
    d = defs("[Chart1]\nChartX=Lon\nChartExtra=OUT2WPEvent\nSeries1Ident=A\n");
    EXPECT_EQ(d[0].mode, ColouringMode::Out2WpEvent);
    EXPECT_EQ(ColouringModeOf("out1"), ColouringMode::None);
}

TEST(FillSeries, ValueFieldsMasksAndNumbers) {
    struct Case {
        const char* cell;
        int position;
        std::optional<double> y;  // none: the row adds no point
    };
    const Case cases[] = {
        {"1;2;3", 2, 2},     {"1,2,3", 2, 2},    {"1,2;3", 2, 3},   {"0x1F", 0, 31},
        {"0x1F", 1016, 16},  {"0x1F", 1032, {}}, {"12.5", 0, 12.5}, {"12,5", 0, 12.5},
        {"12.5.1", 0, {}},   {"5", 1000, {}},    {"", 0, {}},       {"1;2", 3, {}},
        {"0x10,0x04", 0, 0}, {"abc", 1001, {}},  {"7", -3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " @" + std::to_string(c.position));
        const LogTable t = makeTable({"V"}, {{c.cell}});
        const SeriesData s = fill(t, "V", c.position);
        if (!c.y) {
            EXPECT_TRUE(s.empty());
        } else {
            ASSERT_EQ(s.size(), 1u);
            EXPECT_DOUBLE_EQ(s.yAt(0), *c.y);
            EXPECT_EQ(s.colourAt(0), PointColour::Auto);
        }
    }
}

TEST(FillSeries, RowsXValuesAndAltimeterScaling) {
    LogTable t = makeTable({"V", "X", "Altimeter"},
                           {{"5", "48,1", "2000"}, {"7", "48.1", "3,'L'"}, {"7", "47,5", "x"}});
    SeriesData s = fill(t, "V", 0);
    EXPECT_EQ(Xs(s), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Ys(s), (std::vector<double>{5, 7, 7}));
    EXPECT_EQ(Rows(s), (std::vector<int>{1, 2, 3}));
    // An x text with a point is no number; the others sort by x, equal x in row order.
    s = fill(t, "V", 0, t.findColumn("X"));
    EXPECT_EQ(Xs(s), (std::vector<double>{47.5, 48.1}));
    EXPECT_EQ(Rows(s), (std::vector<int>{3, 1}));
    s = fill(t, "V", 0, t.findColumn("X"), 0, ColouringMode::None, SeriesKind::LineExtLine);
    EXPECT_EQ(Rows(s), (std::vector<int>{1, 3}));  // the XY line keeps row order
    s = fill(t, "Altimeter", 1);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_DOUBLE_EQ(s.yAt(0), 100);
    EXPECT_DOUBLE_EQ(s.yAt(1), 0.15);
}

TEST(PackedNumbers, GivesBackEveryDoubleExactly) {
    struct Case {
        std::vector<double> numbers;
        bool wide;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{25.2, -0.4, 0, 519.52, 12}, false},
        // More places later: the earlier numbers are scaled up, not lost.
        {{3, 25.2, 11.5754847, -180}, false},
        {{0.5, 0.000000001}, false},
        {{-180, 11.5754847, 0.000000001}, true},  // -180 scaled by 10^9 is too large
        {{2147483647, -2147483648.0}, false},
        {{1, 2147483648.0, 3}, true},   // beyond 32 bits
        {{1, 21474836.48, 0.5}, true},  // places that no longer fit
        {{1, 0.1 + 0.2, 2}, true},      // no short decimal
        {{-0.0, 1}, true},              // -0 must stay -0
        {{1, nan, 2}, true},
        {{1, std::numeric_limits<double>::infinity()}, true},
        {{1.0 / 3, 7}, true},
    };
    for (const Case& c : cases) {
        PackedNumbers p;
        for (const double v : c.numbers) p.push_back(v);
        SCOPED_TRACE(testing::PrintToString(c.numbers));
        EXPECT_EQ(p.wide(), c.wide);
        ASSERT_EQ(p.size(), c.numbers.size());
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            if (std::isnan(c.numbers[i])) {
                EXPECT_TRUE(std::isnan(p[i]));
                continue;
            }
            EXPECT_EQ(p[i], c.numbers[i]);
            EXPECT_EQ(std::signbit(p[i]), std::signbit(c.numbers[i]));
        }
    }
}

// The extents a series carries are those of its points, taken here from the values given.
TEST(SeriesData, ExtentsAreThoseOfItsPoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<double> ys;
        bool xIsRow;
    } cases[] = {
        {"packed decimals", {2.5, -1.25, 0, 7.75, -3}, true},
        {"gaps and infinities", {nan, 4, -inf, 1e300, nan, -2, inf}, false},
        {"all NaN", {nan, nan, nan}, true},
        {"one positive", {0.1}, false},
    };
    for (const Case& c : cases) {
        SeriesData s;
        s.xIsRow = c.xIsRow;
        std::vector<double> xs;
        for (size_t i = 0; i < c.ys.size(); ++i) {
            const double x = c.xIsRow ? static_cast<double>(i + 1) : -c.ys[i] * 2 + 0.5;
            xs.push_back(x);
            s.add(x, c.ys[i], static_cast<int>(i + 1),
                  i == 1 ? PointColour::Red : PointColour::Auto);
        }
        const auto expect = [&](const ValueExtent& got, const std::vector<double>& values, int sign,
                                const char* axis) {
            std::vector<double> kept;
            for (double v : values)
                if (std::isfinite(v) && (sign == 0 || (sign > 0 ? v > 0 : v < 0)))
                    kept.push_back(v);
            SCOPED_TRACE(std::string(c.what) + " " + axis + " sign " + std::to_string(sign));
            ASSERT_EQ(got.found, !kept.empty());
            if (kept.empty()) return;
            EXPECT_EQ(got.low, *std::min_element(kept.begin(), kept.end()));
            EXPECT_EQ(got.high, *std::max_element(kept.begin(), kept.end()));
        };
        // Taken fresh while points come, and kept from the shrink that ends the build.
        for (const SeriesExtents& e : {s.extents(), (s.shrink(), s.extents())}) {
            const int signs[] = {0, 1, -1};
            const SeriesExtents::Sign index[] = {SeriesExtents::Any, SeriesExtents::Positive,
                                                 SeriesExtents::Negative};
            for (int k = 0; k < 3; ++k) {
                expect(e.x[index[k]], xs, signs[k], "x");
                expect(e.y[index[k]], c.ys, signs[k], "y");
            }
            const unsigned autoBit = 1u << static_cast<unsigned>(PointColour::Auto);
            const unsigned redBit = 1u << static_cast<unsigned>(PointColour::Red);
            EXPECT_EQ(e.colours, c.ys.size() > 1 ? autoBit | redBit : autoBit) << c.what;
        }
    }
}

TEST(FillSeries, CompactRowsFollowGapsAndSorting) {
    // Row 3 is no number: the rows are spelt out from there, and found by their own row.
    const LogTable t = makeTable({"V", "X"}, {{"5", "4"}, {"6", "3"}, {"x", "2"}, {"8", "1"}});
    SeriesData s = fill(t, "V", 0);
    EXPECT_EQ(Rows(s), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(Xs(s), (std::vector<double>{1, 2, 4}));
    EXPECT_TRUE(s.rowsAscending());
    for (const auto& [row, index] : {std::pair{1, 0}, {2, 1}, {3, -1}, {4, 2}, {5, -1}, {0, -1}})
        EXPECT_EQ(PointIndexOfRow(s, row), index) << row;
    // Sorted by x the rows run backwards and are searched one by one.
    s = fill(t, "V", 0, t.findColumn("X"));
    EXPECT_EQ(Rows(s), (std::vector<int>{4, 2, 1}));
    EXPECT_FALSE(s.rowsAscending());
    EXPECT_EQ(PointIndexOfRow(s, 1), 2);
    EXPECT_EQ(PointIndexOfRow(s, 3), -1);
}

TEST(FillSeries, XFieldUsesTheValueCellsSeparator) {
    const LogTable t = makeTable({"V", "X"}, {{"1;2", "3,5;9"}, {"4,6", "7,8"}});
    const SeriesData s = fill(t, "V", 1, t.findColumn("X"), 2);
    EXPECT_EQ(Xs(s), (std::vector<double>{8, 9}));
    EXPECT_EQ(Ys(s), (std::vector<double>{4, 1}));
}

TEST(FillSeries, PointColoursFromOutputsAndWaypointEvents) {
    // FCFlags2 second byte: 8 = OUT1, 16 = OUT2; WP field 4 = waypoint event.
    const LogTable t =
        makeTable({"Lat", "Lon", "FCFlags2", "WP"}, {
                                                        {"1", "1", "0x00,0x00", "0,1,0,0"},
                                                        {"1", "2", "0x00,0x08", "0,1,0,0"},
                                                        {"1", "3", "0x00,0x10", "0,1,0,3"},
                                                        {"1", "4", "0x00,0x18", "0,1,0,0"},
                                                        {"1", "5", "0x00,zz", "0,1,0,0"},
                                                    });
    const int lon = t.findColumn("Lon");
    auto colours = [&](ColouringMode m, SeriesKind kind = SeriesKind::LineExtPoints) {
        SeriesData s = fill(t, "Lat", 0, lon, 0, m, kind);
        return Colours(s);
    };
    using P = PointColour;
    EXPECT_EQ(colours(ColouringMode::Out1), (std::vector<P>{P::Grey, P::Green, P::Grey, P::Green}));
    EXPECT_EQ(colours(ColouringMode::Out2), (std::vector<P>{P::Grey, P::Grey, P::Red, P::Red}));
    EXPECT_EQ(colours(ColouringMode::Out12),
              (std::vector<P>{P::Grey, P::Green, P::Red, P::Yellow}));
    EXPECT_EQ(colours(ColouringMode::WpEvent),
              (std::vector<P>{P::Grey, P::Grey, P::Blue, P::Grey}));
    EXPECT_EQ(colours(ColouringMode::Out2WpEvent),
              (std::vector<P>{P::Grey, P::Grey, P::Green, P::Grey}));
    EXPECT_EQ(colours(ColouringMode::Out12, SeriesKind::LineExtLine),
              (std::vector<P>(4, P::Grey)));  // lines of coloured charts are grey
}

TEST(AddChartSeries, KindsOrdersAndMissingColumns) {
    const LogTable t = makeTable({"Lat", "Lon", "NCFlag"},
                                 {{"3", "9", "130"}, {"1", "8", "2"}, {"2", "7", "128"}});
    EXPECT_TRUE(AddChartSeries(t, {"a", "Nope", "Line", 0, ""}).empty());
    EXPECT_TRUE(AddChartSeries(t, {"a", "Lat", "Line", 0, "Nope"}).empty());
    EXPECT_TRUE(AddChartSeries(t, {"a", "Lat", "line", 0, ""}).empty());

    auto flags = AddChartSeries(t, {"PH", "NCFlag", "Flags", 1002, ""});
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(Rows(flags[0]), (std::vector<int>{1, 2}));
    EXPECT_EQ(Ys(flags[0]), (std::vector<double>{2, 2}));

    auto xy = AddChartSeries(t, {"track", "Lat", "LineExt", 0, "Lon"});
    ASSERT_EQ(xy.size(), 2u);
    EXPECT_EQ(xy[0].kind, SeriesKind::LineExtPoints);
    EXPECT_EQ(Rows(xy[0]), (std::vector<int>{3, 2, 1}));  // plain XY points sort by x
    EXPECT_EQ(Rows(xy[1]), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(PointIndexOfRow(xy[0], 1), 2);

    xy = AddChartSeries(t, {"track", "Lat", "LineExt", 0, "Lon", 0, ColouringMode::Out1});
    EXPECT_TRUE(xy[0].colourEachPoint);
    EXPECT_EQ(Rows(xy[0]), (std::vector<int>{1, 2, 3}));
}

TEST(BuildCharts, ChartsWithoutSeriesGetNoWindow) {
    const LogTable t = makeTable({"A", "B"}, {{"1", "2"}});
    const auto charts = BuildCharts(
        t, defs("[Chart1]\nSeries1Ident=Missing\nChartName=Gone\n[Chart2]\nSeries1Ident=A\n"
                "Series2Ident=Missing\nSeries3Ident=B\n[Chart3]\nChartType=LineExt\nChartX=A\n"
                "Series1Ident=B\n"));
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(charts[0].name, "Chart2");
    EXPECT_EQ(charts[0].series.size(), 2u);
    EXPECT_TRUE(charts[1].xy);
    EXPECT_FALSE(charts[1].xIsRow);
}

TEST(UserChartColumns, OfferedColumns) {
    const LogTable t =
        makeTable({"A", "B", "C", "Altimeter", "E"}, {{"12,5", "12.5", "12", "3,'L'", "x"}});
    std::vector<std::string> names;
    for (const UserColumn& c : UserChartColumns(t))
        names.push_back(c.name + ":" + std::to_string(c.field));
    EXPECT_EQ(names, (std::vector<std::string>{"A:-1", "C:-1", "Altimeter:1"}));
    EXPECT_TRUE(UserChartColumns(LogTable()).empty());
}

// New charts fill the lower half of one screen from where the main window's first frame ends,
// row by row without holes, so that charts of one file that sit next to each other in it sit
// next to each other on the screen; two monitors tile monitor 1 from its own left edge, on
// either side of monitor 0. At 1366x768 the nine default charts take two full rows.
TEST(ChartPlacement, NewChartsFillTheirRowsBelowTheMainWindow) {
    const std::vector<ScreenRect> small{{0, 0, 1366, 768}};
    const ScreenRect main = FirstMainWindowPlacement(small[0]);
    EXPECT_EQ(main.top, 0);
    EXPECT_EQ(main.width, 1366);
    EXPECT_EQ(main.height, 768 / 2 - 35);
    const std::vector<ScreenRect> nine = NewChartPlacements(0, 9, small);
    ASSERT_EQ(nine.size(), size_t(9));
    std::vector<int> rowTops;
    for (const ScreenRect& r : nine) {
        if (rowTops.empty() || rowTops.back() != r.top) rowTops.push_back(r.top);
        EXPECT_GE(r.height, kMinStripHeight);
    }
    EXPECT_EQ(rowTops, (std::vector<int>{main.height, main.height + (768 - main.height) / 2}));
    EXPECT_EQ(nine[0].left, 0);
    EXPECT_EQ(nine[1].left, nine[0].width);  // the second chart beside the first
    EXPECT_EQ(nine[4].left + nine[4].width, 1366);
    EXPECT_EQ(nine[5].left, 0);
    EXPECT_EQ(nine[8].left + nine[8].width, 1366);
    EXPECT_EQ(nine[8].top + nine[8].height, 768);

    // Charts added to open ones take the next places of the grid of all of them.
    const std::vector<ScreenRect> more = NewChartPlacements(9, 3, small);
    const std::vector<ScreenRect> twelve = NewChartPlacements(0, 12, small);
    ASSERT_EQ(more.size(), size_t(3));
    EXPECT_EQ(more[2].left, twelve[11].left);
    EXPECT_EQ(more[2].top, twelve[11].top);

    // A panel at the top: everything moves below it.
    const std::vector<ScreenRect> panel{{0, 30, 1366, 738}};
    EXPECT_EQ(FirstMainWindowPlacement(panel[0]).top, 30);
    EXPECT_EQ(NewChartPlacements(0, 1, panel)[0].top, 30 + 369 - 35);

    for (const int m1Left : {1920, -1280}) {
        const std::vector<ScreenRect> two{{0, 0, 1920, 1080}, {m1Left, 100, 1280, 1024}};
        const std::vector<ScreenRect> tiles = NewChartPlacements(0, 12, two);
        EXPECT_EQ(tiles.front().left, m1Left);
        EXPECT_EQ(tiles.front().top, 100);
        EXPECT_EQ(tiles.back().left + tiles.back().width, m1Left + 1280);
        EXPECT_EQ(tiles.back().top + tiles.back().height, 100 + 1024);
    }
    EXPECT_TRUE(NewChartPlacements(0, 3, {}).empty());
}

// "Tile charts" takes the room below the main window, or the lower half of the screen where
// that room would give strips under kMinStripHeight; no strip is ever lower than that while
// the screen has the room.
TEST(ChartPlacement, TilingKeepsStripsTallEnough) {
    const ScreenRect screen{0, 0, 1366, 768};
    EXPECT_EQ(TileArea(screen, {0, 0, 1366, 349}).top, 349);
    EXPECT_EQ(TileArea(screen, {0, 0, 1366, 600}).top, 384);  // 168 px left: the lower half
    EXPECT_EQ(TileArea({0, 0, 1366, 300}, {0, 0, 1366, 250}).height, 200);
    for (int count = 1; count <= 20; ++count)
        for (const ScreenRect& t : TilePlacements(count, {0, 349, 1366, 419}))
            EXPECT_GE(t.height, kMinStripHeight) << count;
    // An area lower than one strip still gets one row.
    for (const ScreenRect& t : TilePlacements(5, {0, 0, 1366, 150})) EXPECT_EQ(t.height, 150);
}

// A user chart goes beside the main window, where it covers none of the table, on the
// first side with room: below, right, left, above; else into the screen's corner.
TEST(ChartPlacement, UserChartBesideTheMainWindow) {
    const ScreenRect screen{0, 0, 1366, 768};
    const struct {
        ScreenRect main;
        int left, top;
    } cases[] = {
        {{0, 0, 1366, 349}, 0, 349},    // the first start's main window: below it
        {{0, 0, 800, 700}, 800, 0},     // right of it
        {{500, 50, 866, 700}, 0, 50},   // left of it
        {{0, 400, 1366, 368}, 0, 0},    // above it
        {{0, 0, 1366, 768}, 866, 368},  // maximized: the corner
    };
    for (const auto& c : cases) {
        const ScreenRect r = UserChartPlacement(screen, c.main, 500, 400);
        EXPECT_EQ(r.left, c.left) << c.main.left << "," << c.main.top;
        EXPECT_EQ(r.top, c.top) << c.main.left << "," << c.main.top;
        EXPECT_EQ(r.width, 500);
        EXPECT_EQ(r.height, 400);
    }
}

// Tiling fills the area exactly: no gap, no overlap, every frame inside it.
TEST(ChartPlacement, TilesFillTheAreaWithoutGaps) {
    const ScreenRect area{7, 500, 1913, 580};
    for (int count = 1; count <= 13; ++count) {
        const std::vector<ScreenRect> tiles = TilePlacements(count, area);
        ASSERT_EQ(tiles.size(), size_t(count));
        long long covered = 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const ScreenRect& a = tiles[i];
            EXPECT_GE(a.left, area.left);
            EXPECT_GE(a.top, area.top);
            EXPECT_LE(a.left + a.width, area.left + area.width);
            EXPECT_LE(a.top + a.height, area.top + area.height);
            covered += static_cast<long long>(a.width) * a.height;
            for (size_t j = i + 1; j < tiles.size(); ++j) {
                const ScreenRect& b = tiles[j];
                const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                                   a.top + a.height <= b.top || b.top + b.height <= a.top;
                EXPECT_TRUE(apart) << count << ": " << i << " and " << j;
            }
        }
        EXPECT_EQ(covered, static_cast<long long>(area.width) * area.height) << count;
    }
    EXPECT_TRUE(TilePlacements(0, area).empty());
}

TEST(ChartFiles, ListingDefaultAndMenu) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("ts-chartfiles-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "ChartSub.ini");
    for (const char* n :
         {"charts.ini", "ChartA.ini", "Charts.ini.bak", "MyChart.ini", "chartb.INI"})
        std::ofstream(dir / n) << "[Chart1]\n";
    std::vector<std::string> names;
    for (const std::string& p : ListChartFiles(dir.string()))
        names.push_back(fs::path(p).filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ChartA.ini", "chartb.INI", "charts.ini"}));
    EXPECT_EQ(fs::path(DefaultChartFile(dir.string())).filename(), "charts.ini");
    EXPECT_TRUE(OfferedInChartMenu((dir / "charts.ini").string()));
    EXPECT_FALSE(OfferedInChartMenu((dir / "Charts.ini").string()));
    EXPECT_TRUE(ListChartFiles((dir / "missing").string()).empty());
    fs::remove_all(dir);
}
