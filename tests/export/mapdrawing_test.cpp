// What the map draws besides the plain line: the simplified line per zoom and view, the colour
// scale, and the marks of faults, home and end.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "../support/maketable.h"
#include "errorcodetexts.h"
#include "mapmarks.h"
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

TEST(TrackColours, RunsSplitWhereTheBinChanges) {
    const TrackRuns runs{{0, 1, 2, 3, 4}, {7, 8}};
    const std::vector<uint8_t> bins{0, 0, 1, 1, 0, 0, 0, 2, 2};
    const std::vector<TrackRuns> byBin = RunsByBin(runs, bins, 3);
    EXPECT_EQ(byBin[0], (TrackRuns{{0, 1, 2}}));  // a segment takes its first point's bin
    EXPECT_EQ(byBin[1], (TrackRuns{{2, 3, 4}}));
    EXPECT_EQ(byBin[2], (TrackRuns{{7, 8}}));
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
}
