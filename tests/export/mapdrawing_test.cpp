// What the map draws besides the plain line: the simplified line per zoom and view, the colour
// scale, the marks of faults, checks, home and end, and the height profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "../support/maketable.h"
#include "errorcodetexts.h"
#include "heightprofile.h"
#include "mapmarks.h"
#include "maptrack.h"
#include "trackcolours.h"
#include "tracksimplifier.h"

using namespace ts;

namespace {

using test::makeTable;

const MapBounds kWorld{-85, -180, 85, 180};

// A flight of small zigzags over about 1 km, one point every metre or so.
std::vector<GeoPoint> Zigzag(int points) {
    std::vector<GeoPoint> out;
    for (int i = 0; i < points; ++i) out.push_back({48.0 + (i % 2) * 0.00002, 11.0 + i * 0.00001});
    return out;
}

std::vector<int> Flatten(const TrackRuns& runs) {
    std::vector<int> out;
    for (const auto& run : runs) out.insert(out.end(), run.begin(), run.end());
    return out;
}

}  // namespace

TEST(TrackSimplifier, KeepsEndsAndOnlyWhatAZoomNeeds) {
    // A straight line (a parallel is one on the map) needs its two ends at every zoom.
    std::vector<GeoPoint> straight;
    for (int i = 0; i < 1000; ++i) straight.push_back({48.0, 11.0 + i * 1e-5});
    const TrackSimplifier line(straight);
    for (double zoom : {0.0, 10.0, 19.0})
        EXPECT_EQ(Flatten(line.runs(zoom, kWorld)), (std::vector<int>{0, 999})) << zoom;

    // Zigzags of 2 m vanish from afar and all come back close up; more zoom never draws less,
    // and the points stay in track order.
    const TrackSimplifier zigzag(Zigzag(1001));
    size_t before = 0;
    for (double zoom = 0; zoom <= 22; zoom += 1) {
        const std::vector<int> drawn = Flatten(zigzag.runs(zoom, kWorld));
        ASSERT_GE(drawn.size(), before) << zoom;
        ASSERT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
        EXPECT_EQ(drawn.front(), 0);
        EXPECT_EQ(drawn.back(), 1000);
        before = drawn.size();
    }
    EXPECT_EQ(Flatten(zigzag.runs(2, kWorld)).size(), 2u);
    EXPECT_EQ(Flatten(zigzag.runs(22, kWorld)).size(), 1001u);

    // Where the colour changes the point stays, however straight the line.
    std::vector<uint8_t> bins(1000, 0);
    std::fill(bins.begin() + 500, bins.end(), 3);
    EXPECT_EQ(Flatten(line.runs(0, kWorld, &bins)), (std::vector<int>{0, 500, 999}));
}

TEST(TrackSimplifier, CutsTheLineToTheViewAndKeepsSegmentsThatCrossIt) {
    // Out to the east and back: a view on the west end gets that end only, in two runs.
    std::vector<GeoPoint> points;
    for (int i = 0; i <= 100; ++i) points.push_back({48.0 + (i % 2) * 0.001, 11.0 + i * 0.01});
    for (int i = 100; i >= 0; --i) points.push_back({48.1 + (i % 2) * 0.001, 11.0 + i * 0.01});
    const TrackSimplifier track(points);
    const TrackRuns runs = track.runs(18, {47.99, 10.99, 48.11, 11.05});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].front(), 0);
    EXPECT_LT(runs[0].back(), 20);
    EXPECT_GT(runs[1].front(), 180);
    EXPECT_EQ(runs[1].back(), 201);

    // Two points far apart with the view between them: the segment is still drawn.
    const TrackSimplifier across({{48.0, 10.0}, {48.0, 12.0}});
    EXPECT_EQ(Flatten(across.runs(15, {47.999, 10.999, 48.001, 11.001})), (std::vector<int>{0, 1}));
    EXPECT_TRUE(across.runs(15, {40.0, 10.999, 40.001, 11.001}).empty());
}

// Points without a position break the line: no segment reaches them, each part is thinned
// and cut to the view on its own, and a click never finds them.
TEST(TrackSimplifier, BreaksWherePointsHaveNoPosition) {
    std::vector<GeoPoint> points;
    for (int i = 0; i < 1000; ++i) points.push_back({48.0, 11.0 + i * 1e-5});
    struct Case {
        const char* name;
        std::vector<int> unplaced;
        double zoom;
        MapBounds view;
        TrackRuns runs;
    } cases[] = {
        {"one in the middle", {500}, 10, kWorld, {{0, 499}, {501, 999}}},
        {"a stretch", {300, 301, 302, 700}, 0, kWorld, {{0, 299}, {303, 699}, {701, 999}}},
        {"at both ends", {0, 1, 998, 999}, 19, kWorld, {{2, 997}}},
        {"a lone point between", {400, 402}, 10, kWorld, {{0, 399}, {403, 999}}},
        // The view holds points 0 to about 100: the second part lies outside it.
        {"cut to the view", {50}, 18, {47.99, 10.99, 48.01, 11.0008}, {{0, 49}, {51, 160}}},
        {"all of them", {}, 10, kWorld, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GeoPoint> track = points;
        if (c.runs.empty()) std::fill(track.begin(), track.end(), kNoPosition);
        for (int i : c.unplaced) track[static_cast<size_t>(i)] = kNoPosition;
        const TrackRuns runs = TrackSimplifier(track).runs(c.zoom, c.view);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t r = 0; r < runs.size(); ++r) {
            EXPECT_EQ(runs[r].front(), c.runs[r].front()) << r;
            // A cut part ends at the first segment beyond the view widened by half its size.
            if (std::string(c.name) == "cut to the view" && r == 1)
                EXPECT_GT(runs[r].back(), 51);
            else
                EXPECT_EQ(runs[r].back(), c.runs[r].back()) << r;
            for (int i : runs[r]) EXPECT_TRUE(track[static_cast<size_t>(i)].placed()) << i;
        }
    }

    // Thinning works within each part: zigzags vanish from afar and come back close up.
    std::vector<GeoPoint> zigzag = Zigzag(1001);
    zigzag[500] = kNoPosition;
    const TrackSimplifier broken(zigzag);
    EXPECT_EQ(broken.runs(2, kWorld), (TrackRuns{{0, 499}, {501, 1000}}));
    EXPECT_EQ(Flatten(broken.runs(22, kWorld)).size(), 1000u);
    // A click at a point without a position, or at 0/0, finds its neighbours or nothing.
    EXPECT_EQ(broken.nearest(zigzag[499].lat, zigzag[499].lon, 22, 12), 499);
    EXPECT_EQ(broken.nearest(0, 0, 22, 12), -1);
    EXPECT_EQ(TrackSimplifier(std::vector<GeoPoint>(3, kNoPosition)).nearest(0, 0, 0, 1e9), -1);
}

TEST(TrackSimplifier, NearestPointWithinSomePixels) {
    const TrackSimplifier track(Zigzag(100));
    // At zoom 20 a pixel is about 0.1 m: the click lands a few pixels off point 40.
    EXPECT_EQ(track.nearest(48.0, 11.0004 + 1e-7, 20, 12), 40);
    EXPECT_EQ(track.nearest(48.01, 11.0004, 20, 12), -1);
    EXPECT_EQ(TrackSimplifier().nearest(48, 11, 20, 12), -1);
}

// Pieces come in log order, so a later pass over the same ground is drawn over an earlier
// one; a colour that goes on across a break stays one line.
TEST(TrackColours, RunsSplitWhereTheBinChangesInLogOrder) {
    const std::vector<uint8_t> bins{0, 0, 1, 1, 0, 0, 0, 2, 2, 2, 2};
    EXPECT_EQ(RunsByBin({{0, 1, 2, 3, 4, 5, 6}, {8, 9}, {10}}, bins, 3),
              (std::vector<BinRuns>{{0, {{0, 1, 2}}},  // a segment takes its first point's bin
                                    {1, {{2, 3, 4}}},
                                    {0, {{4, 5, 6}}},
                                    {2, {{8, 9}, {10}}}}));
    EXPECT_EQ(RunsByBin({{0, 1}, {4, 5}}, bins, 3), (std::vector<BinRuns>{{0, {{0, 1}, {4, 5}}}}));
}

TEST(TrackColours, ValuesRangeAndBinsPerChoice) {
    const LogTable t =
        makeTable({"Lat", "Lon", "time", "Altimeter", "GroundSpeed", "VOLTAGE", "Mode", "Current"},
                  {{"48", "11", "10:00:00", "100", "250", "16,2", "GPS", "3,5"},
                   {"48", "11", "10:00:01", "140", "", "15,1", "GPS", "x"},
                   {"48", "11", "10:00:02", "60", "1000", "14,8", "ATTI", "1"}});
    struct Case {
        std::string by;
        std::string title;
        double min, max;
        bool redToGreen;
        size_t missing;  // the row without a value
    };
    for (const Case& c : std::vector<Case>{
             {"height", "Barometric height (m)", -40, 40, false, 9},  // above the first point
             {"speed", "Ground speed (m/s)", 2.5, 10, false, 1},
             {"voltage", "Battery voltage (V)", 14.8, 16.2, true, 9},
             {"column:Current", "Current", 1, 3.5, false, 1}}) {
        const TrackColouring colouring = ReadTrackColouring(t, c.by);
        ASSERT_TRUE(colouring.any) << c.by;
        EXPECT_EQ(colouring.title, c.title);
        EXPECT_NEAR(colouring.min, c.min, 1e-5) << c.by;
        EXPECT_NEAR(colouring.max, c.max, 1e-5) << c.by;
        EXPECT_EQ(colouring.redToGreen, c.redToGreen);
        const std::vector<uint8_t> bins = ColourBinsOf(colouring);
        ASSERT_EQ(bins.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(bins[i] == kColourBins, i == c.missing) << c.by << " " << i;
    }
    // A value beyond the float range cannot be held: it is left out of the range, as the
    // column statistics leave it out, instead of stretching the legend to infinity.
    const LogTable huge = makeTable({"Lat", "Lon", "Big"},
                                    {{"48", "11", "1"}, {"48", "11", "1e300"}, {"48", "11", "5"}});
    const TrackColouring big = ReadTrackColouring(huge, "column:Big");
    EXPECT_EQ(big.min, 1);
    EXPECT_EQ(big.max, 5);
    EXPECT_EQ(ColourBinsOf(big)[1], kColourBins);
    // A plain number in the Altimeter is metres (a logged "25.00"), as the summary reads it.
    const TrackColouring metres = ReadTrackColouring(
        makeTable({"Lat", "Lon", "Altimeter"},
                  {{"48", "11", "10,00"}, {"48", "11", "25,00"}, {"48", "11", "12,50"}}),
        "height");
    EXPECT_EQ(metres.values, (std::vector<float>{0, 15, 2.5f}));

    // Nothing to colour by: one colour.
    for (const char* by : {"", "column:Nope", "column:Mode", "bogus"})
        EXPECT_FALSE(ReadTrackColouring(t, by).any) << by;
    EXPECT_EQ(NumericColumns(t), (std::vector<std::string>{"Altimeter", "GroundSpeed", "VOLTAGE"}));
    // The scale runs low to high: viridis from purple to yellow, voltage from red to green.
    EXPECT_EQ(ColourScale(false).front(), 0x440154u);
    EXPECT_EQ(ColourScale(false).back(), 0xFDE725u);
    EXPECT_EQ(ColourScale(true).front(), 0xD7191Cu);
    EXPECT_EQ(ColourScale(true).back(), 0x1A9641u);
}

TEST(MapMarks, FaultsWhereThePositionIsValidHomeAndEnd) {
    LogTable t = makeTable({"Lat", "Lon", "sat", "ErrorCode", "time"},
                           {{"48,1", "11,1", "8", "0", "10:00:00"},
                            {"48,2", "11,2", "8", "30", "10:00:01"},
                            {"0", "0", "8", "12", "10:00:02"},        // no fix: no mark
                            {"48,3", "11,3", "0", "30", "10:00:03"},  // no satellites
                            {"48,4", "11,4", "9", "0", "10:00:04"}});
    ErrorLineList lines;
    for (int row : {2, 3, 4}) lines.add(row, 4);
    const FlightSummary summary = SummarizeFlight(t, FaultTally(), true);
    const MapMarks marks = ReadMapMarks(t, lines, nullptr, &summary);
    ASSERT_EQ(marks.faults.size(), 1u);
    EXPECT_EQ(marks.faults[0].row, 2);
    EXPECT_EQ(marks.faults[0].column, 4);
    EXPECT_DOUBLE_EQ(marks.faults[0].lat, 48.2);
    EXPECT_TRUE(marks.faults[0].error);
    EXPECT_EQ(marks.faults[0].text.rfind("ErrorCode: ", 0), 0u);
    ASSERT_TRUE(marks.home && marks.end);
    EXPECT_EQ(marks.home->row, 1);
    EXPECT_EQ(marks.end->position.row, 5);
    EXPECT_TRUE(marks.end->cutShort);
    EXPECT_EQ(marks.end->time, "10:00:04");

    // Entries outside the table are never marked.
    ErrorLineList odd;
    odd.add(99, 4);
    odd.add(2, 99);
    EXPECT_TRUE(ReadMapMarks(t, odd, nullptr, nullptr).faults.empty());

    // The worst points of warnings and failures; one without a valid position where the copter
    // was last seen before it.
    FlightCheck check;
    const auto result = [](CheckVerdict verdict, int point, std::string finding) {
        CheckResult r;
        r.title = "Check";
        r.verdict = verdict;
        r.point = point;
        r.finding = std::move(finding);
        return r;
    };
    check.checks = {
        result(CheckVerdict::Pass, 1, "fine"),     result(CheckVerdict::Warn, 3, "low"),
        result(CheckVerdict::Info, 2, "note"),     result(CheckVerdict::Fail, 5, "bad"),
        result(CheckVerdict::Fail, 0, "no point"), result(CheckVerdict::Warn, 99, "outside")};
    const MapMarks checked = ReadMapMarks(t, lines, nullptr, &summary, &check);
    ASSERT_EQ(checked.checks.size(), 2u);
    EXPECT_EQ(checked.checks[0].row, 3);
    EXPECT_DOUBLE_EQ(checked.checks[0].lat, 48.2);
    EXPECT_FALSE(checked.checks[0].fail);
    EXPECT_EQ(checked.checks[0].text, "Check: low");
    EXPECT_EQ(checked.checks[1].row, 5);
    EXPECT_DOUBLE_EQ(checked.checks[1].lon, 11.4);
    EXPECT_TRUE(checked.checks[1].fail);
}

// Heights above the first point against the distance along the valid positions (a point without
// one keeps the distance so far) and the seconds from the first time.
TEST(HeightProfile, HeightAgainstDistanceAndTime) {
    const LogTable t =
        makeTable({"Lat", "Lon", "time", "Altimeter"}, {{"48", "11", "10:00:00", "100"},
                                                        {"48,001", "11", "10:00:02", "110,5"},
                                                        {"0", "0", "", "x"},
                                                        {"48,001", "11,001", "10:00:05", "90"}});
    const MapTrack track = ReadMapTrack(t);
    const HeightProfile p = ReadHeightProfile(t, track.points);
    ASSERT_TRUE(p.any);
    const double north = 0.001 * kEarthRadiusMetres * std::numbers::pi / 180;
    const double east = north * std::cos(48.001 * std::numbers::pi / 180);
    ASSERT_EQ(p.distance.size(), 4u);
    EXPECT_NEAR(p.distance[1], north, 0.01);
    EXPECT_NEAR(p.distance[2], north, 0.01);
    EXPECT_NEAR(p.distance[3], north + east, 0.05);
    EXPECT_EQ(p.seconds[0], 0);
    EXPECT_EQ(p.seconds[1], 2);
    EXPECT_TRUE(std::isnan(p.seconds[2]));
    EXPECT_EQ(p.seconds[3], 5);
    EXPECT_FLOAT_EQ(p.height[1], 10.5f);
    EXPECT_TRUE(std::isnan(p.height[2]));
    EXPECT_FLOAT_EQ(p.height[3], -10);
    EXPECT_FALSE(ReadHeightProfile(makeTable({"Lat", "Lon"}, {{"48", "11"}}), {{48, 11}}).any);
}

// A long profile keeps, per bucket, its first, lowest, highest and last points: a one-point spike
// survives; a short one keeps every point that has a height.
TEST(HeightProfile, OutlineKeepsThePeaks) {
    std::vector<double> x;
    std::vector<float> h;
    for (int i = 0; i < 100000; ++i) {
        x.push_back(i * 0.5);
        h.push_back(static_cast<float>(std::sin(i * 1e-3) * 10));
    }
    h[54321] = 500;
    h[12345] = -500;
    const std::vector<int> kept = ProfileOutline(x, h, 1000);
    EXPECT_LE(kept.size(), 4000u);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), 54321));
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), 12345));
    EXPECT_EQ(kept.front(), 0);
    EXPECT_EQ(kept.back(), 99999);
    EXPECT_EQ(ProfileOutline({0, 1, NAN, 3}, {1, NAN, 2, 3}, 1000), (std::vector<int>{0, 3}));
}
