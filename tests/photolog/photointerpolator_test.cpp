/*
 * Checks how a photo's time becomes a position on a GPS track: taken from a point when the time
 * hits it, worked out between two neighbouring points otherwise, or refused with a reason.
 * GetPhotoLogData fills the record passed in and returns a placement whose error reports an
 * unreadable log and whose skipReason reports a photo that cannot be placed; both are empty on
 * success. Tracks are small text tables, so the reading of times, decimal commas and packed cells
 * is covered too.
 */
#include "photointerpolator.h"

#include <gtest/gtest.h>

#include "../support/maketable.h"
#include "datetimevalue.h"
#include "photomatcher.h"

using namespace ts;
using ts::test::makeTable;

namespace {

// The date gives whole days and the time of day the fraction, so At(4, 12, 0, 0) is the day number
// of 4 July 2020 plus 0.5.
double At(int day, int h, int m, int s, int ms = 0) {
    return *EncodeDate(2020, 7, day) + EncodeTime(h, m, s, ms);
}

// The expected lists below follow this order. The matched flag is not included and is checked
// separately.
std::vector<std::string> Fields(const PhotoLogData& d) {
    return {d.latitude,  d.longitude, d.heightGps, d.heightBaro, d.rollAngle,
            d.nickAngle, d.yaw,       d.time,      d.fileName};
}

// Points 2 s apart, then one at a fraction of a second, a 30 s gap and a point without fix.
const LogTable kTrack = makeTable(
    {"Lat", "Lon", "time", "ele_raw", "Altimeter", "NickAngle", "RollAngle", "Compass"},
    {{"50,0000000", "8,0000000", "2020-07-04T12:00:00Z", "100", "2000,'+'", "1", "2", "0;0;0;350"},
     {"50,0000004", "8,0000008", "2020-07-04T12:00:02Z", "101", "2010,'+'", "1", "2", "0;0;0;10"},
     {"50,0000014", "8,0000018", "2020-07-04T12:00:04,5Z", "102,5", "2020,'+'", "1", "2",
      "0;0;0;20"},
     {"50,0000044", "8,0000048", "2020-07-04T12:00:34,5Z", "110", "2100,'+'", "1", "2", "0;0;0;30"},
     {"0", "8,0000045", "2020-07-04T12:00:36Z", "111", "2110,'+'", "1", "2", "0;0;0;40"},
     {"50,0000046", "8,0000046", "2020-07-04T12:00:38Z", "112", "2120,'+'", "1", "2", "0;0;0;50"}});

}  // namespace

// Values between two points are linear in time. For 12:00:03 the stretch runs from 12:00:02 to
// 12:00:04,5, so the fraction is 1 / 2.5 = 0.4 and the latitude 50.0000004 + 0.4 * 0.0000010 =
// 50.0000008. Barometric height is a twentieth of the Altimeter number here: 2010 and 2020 give
// 100.50 and 101.00, hence 100.70. Roll and nick stay empty between points although the track has
// both. A gap exactly as long as the limit still passes, as 30 s does with 30.
TEST(PhotoInterpolator, PlacesPhotosBetweenPointsOrSaysWhyNot) {
    struct Case {
        const char* what;
        double time;
        double maxGap;
        std::vector<std::string> expect;  // latitude .. fileName
        std::string skipReason;
    } cases[] = {
        {"halfway: the mean position, yaw 350 and 10 give 0",
         At(4, 12, 0, 1),
         10,
         {"50.0000002", "8.0000004", "100.50", "100.25", "", "", "0.0", "2020-07-04T12:00:01Z", ""},
         ""},
        {"a fifth of the way, to the millisecond",
         At(4, 12, 0, 0, 400),
         10,
         {"50.0000001", "8.0000002", "100.20", "100.10", "", "", "354.0",
          "2020-07-04T12:00:00,400Z", ""},
         ""},
        {"towards a point at a fraction of a second",
         At(4, 12, 0, 3),
         10,
         {"50.0000008", "8.0000012", "101.60", "100.70", "", "", "14.0", "2020-07-04T12:00:03Z",
          ""},
         ""},
        {"a 30 s gap is too long",
         At(4, 12, 0, 10),
         10,
         {"", "", "", "", "", "", "", "", ""},
         "in a gap of 30 s between rows 3 and 4 (more than 10 s)"},
        {"unless the gap allows it",
         At(4, 12, 0, 19, 500),
         30,
         {"50.0000029", "8.0000033", "106.25", "103.00", "", "", "25.0", "2020-07-04T12:00:19,500Z",
          ""},
         ""},
        {"next to a point without fix",
         At(4, 12, 0, 35),
         10,
         {"", "", "", "", "", "", "", "", ""},
         "no position at row 5"},
        {"before the first point",
         At(4, 11, 59, 59, 999),
         10,
         {"", "", "", "", "", "", "", "", ""},
         "before the first track point"},
        {"after the last point",
         At(4, 12, 0, 38, 1),
         10,
         {"", "", "", "", "", "", "", "", ""},
         "after the last track point"},
        {"the same time of day on another day",
         At(5, 12, 0, 1),
         10,
         {"", "", "", "", "", "", "", "", ""},
         "after the last track point"},
    };
    for (const Case& c : cases) {
        const PhotoInterpolator interpolator(kTrack, "log.gpx", c.maxGap);
        PhotoLogData d;
        const PhotoPlacement p = interpolator.GetPhotoLogData(d, c.time);
        EXPECT_EQ(p.error, "") << c.what;
        EXPECT_EQ(p.skipReason, c.skipReason) << c.what;
        EXPECT_EQ(Fields(d), c.expect) << c.what;
        EXPECT_EQ(d.matched, c.skipReason.empty()) << c.what;
    }
}

TEST(PhotoInterpolator, OnAPointGivesTheSameRecordAsExactMatching) {
    const PhotoInterpolator interpolator(kTrack, "log.gpx");
    const PhotoMatcher matcher(kTrack, "log.gpx");
    // Rows 1, 2 and 6. The last one shows that the end of the track still belongs to it, whereas
    // one millisecond later is after the last point.
    for (const double t : {At(4, 12, 0, 0), At(4, 12, 0, 2), At(4, 12, 0, 38)}) {
        PhotoLogData placed, matched;
        EXPECT_EQ(interpolator.GetPhotoLogData(placed, t).skipReason, "");
        EXPECT_EQ(matcher.GetPhotoLogData(matched, t), "");
        EXPECT_EQ(Fields(placed), Fields(matched)) << ClockTextOf(t);
        EXPECT_TRUE(placed.matched && matched.matched) << ClockTextOf(t);
    }
    // A point at a fraction of a second is hit only at that fraction.
    PhotoLogData d;
    EXPECT_EQ(interpolator.GetPhotoLogData(d, At(4, 12, 0, 4, 500)).skipReason, "");
    EXPECT_EQ(d.latitude, "50.0000014");
    EXPECT_EQ(d.heightGps, "102.5");
    // The time is the point's own text with one decimal; a time worked out between points is
    // written with three, as in 12:00:00,400Z.
    EXPECT_EQ(d.time, "2020-07-04T12:00:04,5Z");
    // The point without fix is skipped as exact matching skips it.
    EXPECT_EQ(interpolator.GetPhotoLogData(d, At(4, 12, 0, 36)).skipReason, "no position at row 5");
    EXPECT_FALSE(d.matched);
}

// Row 1 has two Compass parts where yaw is the fourth, and an Altimeter without a number, so
// neither value has two ends to work between. A position is required at both points: row 3 has "a"
// as longitude, so the photo between rows 2 and 3 is skipped altogether.
TEST(PhotoInterpolator, ValuesEitherPointLacksStayEmpty) {
    const LogTable table = makeTable({"time", "Lat", "Lon", "Compass", "Altimeter"},
                                     {{"2020-07-04T12:00:00Z", "1", "2", "1;2", "x"},
                                      {"2020-07-04T12:00:01Z", "3", "4", "1;2;3;4", "20,'+'"},
                                      {"2020-07-04T12:00:02Z", "5", "a", "1;2;3;4", "20,'+'"}});
    const PhotoInterpolator interpolator(table, "log.gpx");
    PhotoLogData d;
    EXPECT_EQ(interpolator.GetPhotoLogData(d, At(4, 12, 0, 0, 500)).skipReason, "");
    EXPECT_EQ(Fields(d), std::vector<std::string>({"2.0000000", "3.0000000", "", "", "", "", "",
                                                   "2020-07-04T12:00:00,500Z", ""}));
    EXPECT_EQ(interpolator.GetPhotoLogData(d, At(4, 12, 0, 1, 500)).skipReason,
              "no position at row 3");
}

TEST(PhotoInterpolator, UnreadableTimeStopsOnlyPhotosNotPlacedBeforeIt) {
    const LogTable table = makeTable({"time", "Lat", "Lon"}, {{"2020-07-04T12:00:00Z", "1", "1"},
                                                              {"2020-07-04T12:00:02Z", "3", "3"},
                                                              {"2020-07-04 12:00:04", "5", "5"},
                                                              {"2020-07-04T12:00:06Z", "7", "7"}});
    const PhotoInterpolator interpolator(table, "log.gpx");
    PhotoLogData d;
    EXPECT_EQ(interpolator.GetPhotoLogData(d, At(4, 12, 0, 1)).error, "");
    EXPECT_EQ(d.latitude, "2.0000000");
    // 12:00:05 lies beyond row 3. 11:00:00 is before row 1 and still gives the error: times may go
    // back later in a track, so the search has to get past row 3 before it could call the photo
    // too early.
    for (const double t : {At(4, 12, 0, 5), At(4, 11, 0, 0)}) {
        EXPECT_EQ(interpolator.GetPhotoLogData(d, t).error,
                  "log.gpx: row 3: the time \"2020-07-04 12:00:04\" is not a GPS date and time "
                  "(yyyy-mm-ddThh:mm:ss)");
    }
}

// Rows 1 and 2 give 1 + 3/4 * 4 = 4 for the photo at 12:00:03, while rows 3 and 4 would give 11.
// The photo at 12:00:06 lies beyond row 2, so rows 3 and 4 place it: 10 + 4/6 * 6 = 14.
TEST(PhotoInterpolator, TimesGoingBackTakeTheFirstStretchThatHoldsThePhoto) {
    const LogTable table =
        makeTable({"time", "Lat", "Lon"}, {{"2020-07-04T12:00:00Z", "1", "1"},
                                           {"2020-07-04T12:00:04Z", "5", "5"},
                                           {"2020-07-04T12:00:02Z", "10", "10"},
                                           {"2020-07-04T12:00:08Z", "16", "16"}});
    const PhotoInterpolator interpolator(table, "log.gpx");
    PhotoLogData d;
    EXPECT_EQ(interpolator.GetPhotoLogData(d, At(4, 12, 0, 3)).skipReason, "");
    EXPECT_EQ(d.latitude, "4.0000000");  // rows 1 and 2, not rows 3 and 4
    EXPECT_EQ(interpolator.GetPhotoLogData(d, At(4, 12, 0, 6)).skipReason, "");
    EXPECT_EQ(d.latitude, "14.0000000");
}

TEST(PhotoInterpolator, YawTakesTheShorterWayRound) {
    // The turn from 350 to 10 is +20, not -340, so a quarter of the way is 355. Results past 360
    // wrap: 359 to 1 at 0.75 gives 0.5.
    const struct {
        double a, b, fraction, yaw;
    } cases[] = {
        {350, 10, 0.5, 0},   {10, 350, 0.5, 0},      {350, 10, 0.25, 355}, {359, 1, 0.75, 0.5},
        {90, 270, 0.5, 180}, {0, 0, 0.3, 0},         {10, 20, 0.5, 15},    {-170, 170, 0.5, -180},
        {-5, -3, 0.5, -4},   {170, -170, 0.25, 175},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(InterpolateAngle(c.a, c.b, c.fraction), c.yaw, 1e-9)
            << c.a << " " << c.b << " " << c.fraction;
}

// Longitudes the shorter way round: across the 180th meridian, not through Greenwich.
TEST(PhotoInterpolator, CrossesThe180thMeridianTheShortWay) {
    // Halfway across the meridian both directions give 180, not -180, whereas InterpolateAngle
    // gives -180 for -170 to 170.
    const struct {
        double from, to, fraction, expected;
    } cases[] = {
        {179.9999, -179.9999, 0.5, 180},
        {-179.9999, 179.9999, 0.5, 180},
        {179.9999, -179.9999, 0.75, -179.99995},
        {170, -170, 0.25, 175},
        {-170, 170, 0.25, -175},
        {8.1, 8.2, 0.5, 8.15},
        {-0.5, 0.5, 0.5, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(InterpolateLongitude(c.from, c.to, c.fraction), c.expected, 1e-9)
            << c.from << " to " << c.to;

    const LogTable dateLine =
        makeTable({"Lat", "Lon", "time"}, {{"-16,5", "179,9999", "2020-07-04T12:00:00Z"},
                                           {"-16,5", "-179,9999", "2020-07-04T12:00:02Z"}});
    const PhotoInterpolator interpolator(dateLine, "log.gpx");
    PhotoLogData d;
    EXPECT_EQ(interpolator.GetPhotoLogData(d, At(4, 12, 0, 1)).skipReason, "");
    // A plain mean of the two longitudes would be 0, on the other side of the globe.
    EXPECT_EQ(d.longitude, "180.0000000");
    EXPECT_EQ(interpolator.GetPhotoLogData(d, At(4, 12, 0, 1, 500)).skipReason, "");
    EXPECT_EQ(d.longitude, "-179.9999500");
}
