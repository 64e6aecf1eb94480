#include "flightsummary.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "../support/gpxlog.h"
#include "../support/maketable.h"
#include "logpipeline.h"
#include "logtime.h"
#include "numbertext.h"
#include "valuedecoder.h"

using namespace ts;
using ts::test::GpxLog;
using ts::test::makeTable;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Metres along a meridian (or the equator) for an angle in degrees: the arc of the sphere.
double Arc(double degrees) { return kEarthRadiusMetres * degrees * kPi / 180; }

// For tables without a load behind them: the fault tally is empty, so the fault figures mean
// nothing here.
FlightSummary Summarize(const LogTable& t) { return SummarizeFlight(t, FaultTally(), false); }

// The process id keeps test programs that run at the same time from using each other's files.
std::string TempPath(const std::string& name) {
    return (fs::temp_directory_path() / ("ts_summary_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// Takes the text through a real file, as the pipeline reads from a path. The file is removed
// before the return, so the log handed back has to stand without it.
LoadedLog LoadText(const std::string& name, const std::string& text) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    PipelineOptions options;
    options.summary = true;
    LoadedLog log = RunLoadPipeline(path, options);
    fs::remove(path);
    return log;
}

}  // namespace

TEST(LogTime, ReadsTheTimesALogWrites) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    const double may14 = 20587.0 * 86400;  // days from 1970-01-01 to 2026-05-14
    for (const Case& c : std::initializer_list<Case>{{"2026-05-14T10:00:01Z", may14 + 36001},
                                                     {"2026-05-14T10:00:01.25Z", may14 + 36001.25},
                                                     {"2026-05-14T12:00:01+02:00", may14 + 36001},
                                                     {"2026-05-14T10:00:01", may14 + 36001},
                                                     {"10:00:01", 36001},
                                                     {"10:00:01,5", 36001.5},
                                                     {"1970-01-01T00:00:00Z", 0},
                                                     {"2026-13-14T10:00:01Z", std::nullopt},
                                                     {"2026-05-14T25:00:01Z", std::nullopt},
                                                     {"2026-05-14T10:00Z", std::nullopt},
                                                     {"2026-05-14T10:00:01Zulu", std::nullopt},
                                                     {"", std::nullopt},
                                                     {"abc", std::nullopt}}) {
        const auto t = ReadLogTime(c.text);
        ASSERT_EQ(t.has_value(), c.seconds.has_value()) << c.text;
        if (t) {
            EXPECT_DOUBLE_EQ(t->seconds, *c.seconds) << c.text;
        }
    }
    EXPECT_EQ(DurationText(0), "0:00:00");
    EXPECT_EQ(DurationText(3599.6), "1:00:00");
    EXPECT_EQ(DurationText(90061), "25:01:01");
}

// Each form of a time of day on the same texts: what a log writes, what the photo log reads
// and types, what Go to takes.
TEST(LogTime, TheFormsOfATimeOfDay) {
    struct Case {
        const char* text;
        std::optional<int> iso, photo, goTo;
    };
    const std::optional<int> none;
    const Case cases[] = {
        {"10:00:01", 36001, 36001, 36001},
        {"23:59:60", 86400, none, none},  // a leap second
        {"9:05:00", none, 32700, 32700},
        {" 09:05:00 ", none, 32700, none},
        {"9:05", none, none, 32700},
        {"10:00:", none, none, 36000},
        {"007:00:00", none, none, 25200},
        {"10:00:00:", none, none, 36000},
        {"10:00:00:00", none, none, none},
        {"24:00:00", none, none, none},
        {"10:60:00", none, none, none},
        {"10::00", none, none, none},
        {"", none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadClock(c.text, ClockForm::Iso), c.iso);
        EXPECT_EQ(ReadClock(c.text, ClockForm::Photo), c.photo);
        EXPECT_EQ(ReadClock(c.text, ClockForm::GoTo), c.goTo);
    }
    EXPECT_EQ(TextAfterT("2026-05-14T10:00:01,5Z"), "10:00:01,5Z");
    EXPECT_EQ(TextAfterT("10:00:01"), std::nullopt);
    EXPECT_EQ(TimeOfDayText(" 2026-05-14T10:00:01Z "), "10:00:01");
}

// Four legs of a square of 0.0008993° (99.996 m) a side, ten seconds each.
TEST(FlightSummary, ASquareOfKnownSize) {
    // The square lies at the equator, where a degree of longitude is as long as one of latitude;
    // elsewhere its sides would differ.
    const LogTable t =
        makeTable({"Lat", "Lon", "time"}, {{"0,0000000", "10,0000000", "2026-05-14T10:00:00Z"},
                                           {"0,0000000", "10,0008993", "2026-05-14T10:00:10Z"},
                                           {"0,0008993", "10,0008993", "2026-05-14T10:00:20Z"},
                                           {"0,0008993", "10,0000000", "2026-05-14T10:00:30Z"},
                                           {"0,0000000", "10,0000000", "2026-05-14T10:00:40Z"}});
    const FlightSummary s = Summarize(t);
    const double side = Arc(0.0008993);  // 99.996 m
    EXPECT_EQ(s.points, 5);
    EXPECT_EQ(s.start, "2026-05-14T10:00:00Z");
    EXPECT_EQ(s.end, "2026-05-14T10:00:40Z");
    EXPECT_DOUBLE_EQ(*s.duration, 40);
    // Five points have four steps between them: 40 s / 4 = 10 s.
    EXPECT_DOUBLE_EQ(*s.interval, 10);
    ASSERT_TRUE(s.trackLength);
    EXPECT_NEAR(*s.trackLength, 4 * side, 1e-3);
    ASSERT_TRUE(s.maxDistance);
    EXPECT_NEAR(s.maxDistance->value, side * std::sqrt(2.0), 1e-3);  // the far corner
    // Row 3 is the corner diagonally opposite the start, a side times the square root of 2 away,
    // about 141.4 m.
    EXPECT_EQ(s.maxDistance->row, 3);
    ASSERT_TRUE(s.maxSpeed);
    EXPECT_NEAR(s.maxSpeed->value, side / 10, 1e-4);
    EXPECT_EQ(s.home, (Position{0, 10, 1}));
    // The coordinates are those of the start, but the row has to be that of the last point.
    EXPECT_EQ(s.lastPosition, (Position{0, 10, 5}));
    EXPECT_EQ(s.positionsLeftOut, 0);
}

// A climb to 20 m above the first point and back; motors run from point 2 to 4, point 5 is
// still 1.2 m up, point 6 is on the ground: the flight is points 2 to 5.
TEST(FlightSummary, AClimbOfKnownHeightAndTheBattery) {
    const LogTable t =
        makeTable({"time", "Altimeter", "FCFlags2", "voltage", "Current", "Capacity"},
                  {{"2026-05-14T10:00:00Z", "20,' '", "0x00,0x00", "16,8", "0,4", "3"},
                   {"2026-05-14T10:00:05Z", "30,'+'", "0x03,0x00", "16,5", "20,1", "10"},
                   {"2026-05-14T10:01:05Z", "420,'+'", "0x03,0x00", "15,9", "18,0", "400"},
                   {"2026-05-14T10:02:05Z", "200,'-'", "0x03,0x00", "15,2", "25,5", "900"},
                   {"2026-05-14T10:02:35Z", "44,'='", "0x00,0x00", "15,6", "1,0", "1200"},
                   {"2026-05-14T10:02:40Z", "20,' '", "0x00,0x00", "15,7", "0,4", "1237"}});
    const FlightSummary s = Summarize(t);
    ASSERT_TRUE(s.maxHeight);
    // The altimeter counts in steps of 0.05 m, and height is measured from the first row: (420 -
    // 20) * 0.05 = 20 m.
    EXPECT_NEAR(s.maxHeight->value, (420 - 20) * 0.05, 1e-9);
    EXPECT_EQ(s.maxHeight->row, 3);
    EXPECT_EQ(s.takeOffRow, 2);
    // In row 5 the motors are off but the height is (44 - 20) * 0.05 = 1.2 m, so it still belongs
    // to the flight. Row 6 is back at 0 m.
    EXPECT_EQ(s.landingRow, 5);
    // From 10:00:05 in row 2 to 10:02:35 in row 5 is 150 s.
    EXPECT_DOUBLE_EQ(*s.flightTime, 150);
    EXPECT_EQ((ValueAt{15.2, 4}), s.minVoltage);
    EXPECT_EQ((ValueAt{25.5, 4}), s.maxCurrent);
    // What the flight used is the last reading less the first, 1237 - 3, since the counter need
    // not start at 0.
    EXPECT_DOUBLE_EQ(*s.capacityUsed, 1234);
    // No position columns: nothing to measure, every point left out.
    EXPECT_FALSE(s.trackLength);
    EXPECT_FALSE(s.maxDistance);
    EXPECT_EQ(s.positionsLeftOut, 6);

    // Never in the air: a flight time of none at all; without times, no figure.
    const FlightSummary ground = Summarize(
        makeTable({"time", "Altimeter"}, {{"10:00:00", "20,' '"}, {"10:00:05", "30,' '"}}));
    // The second row is (30 - 20) * 0.05 = 0.5 m up, which does not count as flying, so there is
    // no take-off row.
    EXPECT_EQ(ground.takeOffRow, 0);
    EXPECT_DOUBLE_EQ(*ground.flightTime, 0);
    // The second row is 44 m up and surely flying, yet without a time column no duration can be
    // given.
    EXPECT_FALSE(Summarize(makeTable({"Altimeter"}, {{"20,' '"}, {"900,' '"}})).flightTime);
    // Times but neither height nor motor flags: nothing tells when it flew.
    EXPECT_FALSE(Summarize(makeTable({"time"}, {{"10:00:00"}, {"10:00:05"}})).flightTime);
}

// Points without a valid position are left out of every distance, and counted; the track
// bridges the gap. A pair closer than half a second in time gives no speed.
TEST(FlightSummary, AGapWithoutFix) {
    const LogTable t = makeTable({"Lat", "Lon", "sat", "time"},
                                 {{"47,000", "8,000", "9", "10:00:00"},
                                  {"47,500", "8,000", "0", "10:00:10"},  // no fix
                                  {"0", "0", "5", "10:00:20"},           // 0/0
                                  {"abc", "8,000", "5", "10:00:30"},     // not a number
                                  {"91,000", "8,000", "5", "10:00:40"},  // beyond the pole
                                  {"47,001", "8,000", "8", "10:00:50"},
                                  {"47,002", "8,000", "8", "10:00:50,2"}});
    const FlightSummary s = Summarize(t);
    EXPECT_EQ(s.positionsLeftOut, 4);
    // Rows 1, 6 and 7 remain, and all lie on one meridian, so the track is the arc from 47.000 to
    // 47.002 degrees. Taking in the 47.500 of row 2 would add many kilometres.
    EXPECT_NEAR(*s.trackLength, Arc(0.002), 1e-6);
    EXPECT_NEAR(s.maxDistance->value, Arc(0.002), 1e-6);
    EXPECT_EQ(s.maxDistance->row, 7);
    // Rows 1 and 6 are 0.001 degrees and 50 s apart, about 2.2 m/s. Rows 6 and 7 are just as far
    // apart but within 0.2 s, which would give over 500 m/s, so that pair must not count.
    EXPECT_NEAR(s.maxSpeed->value, Arc(0.001) / 50, 1e-9);  // across the gap
    EXPECT_EQ(s.maxSpeed->row, 6);
    EXPECT_EQ(s.lastPosition->row, 7);
}

TEST(FlightSummary, ALogOverMidnight) {
    // The second pair has no dates, so the clock falls from 23:59:50 to 00:00:10 and the step has
    // to be taken as passing midnight: 10 s before it and 10 s after it make 20.
    for (const auto& [first, last] : {std::pair{"2026-05-14T23:59:50Z", "2026-05-15T00:00:10Z"},
                                      std::pair{"23:59:50", "00:00:10"}}) {
        const FlightSummary s = Summarize(makeTable({"time"}, {{first}, {"23:59:59"}, {last}}));
        EXPECT_DOUBLE_EQ(*s.duration, 20) << first;
        EXPECT_EQ(s.start, first);
        EXPECT_EQ(s.end, last);
    }
    // The last point's time unreadable: no duration, though the times before it read.
    const FlightSummary broken =
        Summarize(makeTable({"time"}, {{"23:59:50"}, {"23:59:59"}, {"broken"}}));
    // The end text is still shown as written, but it gives no time to subtract from. The interval
    // comes from the two times that can be read, 9 s apart.
    EXPECT_FALSE(broken.duration);
    EXPECT_DOUBLE_EQ(*broken.interval, 9);
    EXPECT_EQ(broken.end, "broken");
}

// A crash: the file stops inside the fourth point. The summary names the last point read,
// and the warning is the information's last line.
TEST(FlightSummary, ACutShortLogGivesTheLastKnownPosition) {
    GpxLog gpx;
    const auto point = [&gpx](const char* lat, const char* lon, const char* time,
                              const char* altimeter, const char* code) {
        gpx.point(lat, lon, {{"time", time}}, {{"Altimeter", altimeter}, {"ErrorCode", code}});
    };
    point("47.1000000", "8.5000000", "2026-05-14T10:00:00Z", "20,' '", "0");
    point("47.1001000", "8.5000000", "2026-05-14T10:00:01Z", "220,'+'", "3");
    point("47.1002000", "8.5001000", "2026-05-14T10:00:02Z", "140,'-'", "3");
    point("47.1003000", "8.5002000", "2026-05-14T10:00:03Z", "20,' '", "0");
    const std::string text = gpx.text();
    const LoadedLog log = LoadText("cut.gpx", text.substr(0, text.rfind("<trkpt") + 33));
    ASSERT_TRUE(log.ok()) << log.load.error;
    ASSERT_TRUE(log.load.cutShort);
    EXPECT_EQ(log.load.information.back(), log.load.warnings.back());
    ASSERT_TRUE(log.summary);
    const FlightSummary& s = *log.summary;
    EXPECT_TRUE(s.cutShort);
    EXPECT_EQ(s.points, 3);
    EXPECT_EQ(s.lastPosition, (Position{47.1002, 8.5001, 3}));
    EXPECT_NEAR(*s.lastHeight, (140 - 20) * 0.05, 1e-9);
    EXPECT_EQ(s.lastTime, "2026-05-14T10:00:02Z");
    EXPECT_EQ(s.faultEntries, 2);
    ASSERT_EQ(s.faults.size(), 1u);
    EXPECT_EQ(s.faults[0], (FaultCount{"ErrorCode: 3", 2, 2, s.faults[0].firstColumn}));
    // Cut at 6 m above the first point: no landing, the flight time runs to the last point.
    EXPECT_TRUE(s.endsInAir);
    EXPECT_EQ(s.takeOffRow, 2);
    EXPECT_EQ(s.landingRow, 3);
    EXPECT_EQ(s.flightTime, 1.0);
    const LoadedLog whole = LoadText("whole.gpx", text);
    ASSERT_TRUE(whole.summary);
    EXPECT_FALSE(whole.summary->endsInAir);
    EXPECT_EQ(whole.summary->landingRow, 3);
}

// Faults by text in the order they first occur; a cell with two faults is one entry.
TEST(FlightSummary, FaultsByTextInOrderOfFirstOccurrence) {
    GpxLog gpx;
    const char* cells[][2] = {{"0", "0x03,0x00"}, {"5", "0x03,0x00"}, {"0", "0x13,0x04"},
                              {"5", "0x03,0x00"}, {"0", "0x13,0x04"}, {"0", "0x23,0x00"}};
    int second = 0;
    for (const auto& c : cells)
        gpx.point("47.1", "8.5", {{"time", "2026-05-14T10:00:0" + std::to_string(second++) + "Z"}},
                  {{"ErrorCode", c[0]}, {"FCFlags2", c[1]}});
    const LoadedLog log = LoadText("faults.gpx", gpx.text());
    ASSERT_TRUE(log.summary);
    const FlightSummary& s = *log.summary;
    EXPECT_EQ(s.faultEntries, static_cast<int>(log.errorLines.size()));
    EXPECT_EQ(s.faultEntries, 5);
    ASSERT_EQ(s.faults.size(), 3u);
    EXPECT_EQ(s.faults[0].text, "ErrorCode: 5");
    EXPECT_EQ(s.faults[0].count, 2);
    EXPECT_EQ(s.faults[0].firstRow, 2);
    EXPECT_EQ(s.faults[1].text, "FCFlags2: 0x13,0x04: EMERG_LAND FAILSAFE");
    EXPECT_EQ(s.faults[1].count, 2);
    EXPECT_EQ(s.faults[1].firstRow, 3);
    EXPECT_EQ(s.faults[2].text, "FCFlags2: 0x23,0x00: LOWBAT");
    EXPECT_EQ(s.faults[2].firstRow, 6);
    EXPECT_EQ(log.errorCount, 2 + 2 * 2);  // the walk's list and the count stay apart
}

// The demo flight's summary beside a second computation straight from the file's text:
// searched for its elements instead of read, and distances from the chord between unit
// vectors instead of the haversine formula.
TEST(FlightSummary, TheDemoFlightAgreesWithAnIndependentComputation) {
    const std::string path = std::string(TS_SAMPLES) + "/demo-flight.gpx";
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    struct Unit {
        double x, y, z;
    };
    // Turns latitude and longitude into a point on a sphere of radius 1, so that distances need no
    // angle formula.
    const auto unit = [](double lat, double lon) {
        lat *= kPi / 180;
        lon *= kPi / 180;
        return Unit{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
    };
    const auto metres = [](Unit a, Unit b) {
        const double chord = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                                       (a.z - b.z) * (a.z - b.z));
        // A chord c of the unit sphere spans an angle of 2 * asin(c / 2); times the earth's radius
        // in metres, that is the arc. The radius has to match the one the summary uses, or the
        // lengths would drift apart.
        return 2 * std::asin(chord / 2) * 6371008.8;
    };
    // The text after `key` from `at` on, up to the next character in `stops`.
    const auto field = [&text](const std::string& key, size_t& at, const char* stops) {
        // The position moves to the start of the value and goes forward alone, so a point's keys
        // must be asked for in the order in which the file holds them.
        at = text.find(key, at) + key.size();
        const size_t end = text.find_first_of(stops, at);
        return std::stod(text.substr(at, end - at));
    };
    int n = 0, farRow = 0, highRow = 0, lowRow = 0;
    double track = 0, far = 0, high = -1e9, low = 1e9, ground = 0, firstMah = 0, lastMah = 0;
    double lastLat = 0, lastLon = 0;
    Unit home{}, previous{};
    // The search stops at the start of a point's tag, and the first field call then finds lat
    // inside that same tag. The later calls leave the position within the point, so the next
    // search finds the one after it.
    for (size_t at = 0; (at = text.find("<trkpt lat=\"", at)) != std::string::npos;) {
        ++n;
        lastLat = field("lat=\"", at, "\"");
        lastLon = field("lon=\"", at, "\"");
        const Unit here = unit(lastLat, lastLon);
        // The altimeter cell holds a number, a comma and a sign, so the value ends at the comma.
        // Dividing by 20 is the same as steps of 0.05 m.
        const double altimeter = field("<Altimeter>", at, ",<") / 20;
        const double volts = field("<Voltage>", at, "<");
        const double mah = field("<Capacity>", at, "<");
        if (n == 1) {
            // Setting previous to the first point makes its own step 0, so nothing is added to the
            // track before there is a second point.
            home = previous = here;
            ground = altimeter;
            firstMah = mah;
        }
        track += metres(previous, here);
        previous = here;
        // A strict comparison keeps the first of equal values, so the rows compared below are
        // those where an extreme is first reached.
        if (const double d = metres(home, here); d > far) far = d, farRow = n;
        if (altimeter - ground > high) high = altimeter - ground, highRow = n;
        if (volts < low) low = volts, lowRow = n;
        lastMah = mah;
    }
    // Makes sure that the text search really found the points; with none found, the figures below
    // would have nothing to compare.
    ASSERT_EQ(n, 3000);

    PipelineOptions options;
    options.summary = true;
    const LoadedLog log = RunLoadPipeline(path, options);
    ASSERT_TRUE(log.summary);
    const FlightSummary& s = *log.summary;
    EXPECT_EQ(s.points, n);
    // The two distance formulas round differently, and the differences add up over 2999 steps, so
    // the track is compared to within a millimetre.
    EXPECT_NEAR(*s.trackLength, track, 1e-3);
    EXPECT_NEAR(s.maxDistance->value, far, 1e-4);
    EXPECT_EQ(s.maxDistance->row, farRow);
    EXPECT_NEAR(s.maxHeight->value, high, 1e-9);
    EXPECT_EQ(s.maxHeight->row, highRow);
    EXPECT_DOUBLE_EQ(s.minVoltage->value, low);
    EXPECT_EQ(s.minVoltage->row, lowRow);
    EXPECT_DOUBLE_EQ(*s.capacityUsed, lastMah - firstMah);
    EXPECT_NEAR(s.lastPosition->lat, lastLat, 1e-12);
    EXPECT_NEAR(s.lastPosition->lon, lastLon, 1e-12);
    // 49 minutes and 59 seconds are 2999 s, one second for each step between the 3000 points.
    EXPECT_DOUBLE_EQ(*s.duration, 49 * 60 + 59);
    EXPECT_EQ(s.faultEntries, static_cast<int>(log.errorLines.size()));
}

// The capacity counter restarts from 0 after a reset: each stretch from a drop on adds what it
// rose, and the use is never negative.
TEST(FlightSummary, CapacityAddsTheStretchesBetweenResets) {
    struct Case {
        std::vector<const char*> cells;
        std::optional<double> used;
    } cases[] = {
        {{"2000", "2070", "2140", "0", "70", "140"}, 280},
        {{"3", "10", "400", "1237"}, 1234},
        {{"500"}, 0},
        {{"100", "90", "95"}, 5},
        {{"0", "50", "0", "x", "30", "", "60"}, 110},  // no number: no reading
        {{"x", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> rows;
        for (const char* cell : c.cells) rows.push_back({cell});
        const FlightSummary s = Summarize(makeTable({"Capacity"}, rows));
        EXPECT_EQ(s.capacityUsed, c.used) << c.cells.front() << " .. " << c.cells.back();
    }
}

// A plain number in the Altimeter is metres: a logged "25.00" is stored as "25,00". The
// device's "500,'+'" form is a count of 5 cm. The summary and the map's colours read both as
// the decoded cell shows them.
TEST(FlightSummary, AltimeterNumbersAreMetres) {
    struct Case {
        const char* text;
        std::optional<double> metres;
    } cases[] = {{"25,00", 25},         {"25", 25},
                 {"-2,5", -2.5},        {"500,'+'", 25},
                 {"500,+", 25},         {"-20,'-'", -1},
                 {"500,", 500},         {"1234,'+',9", 61.7},
                 {"abc", std::nullopt}, {"abc,'+'", std::nullopt},
                 {"", std::nullopt}};
    for (const Case& c : cases) {
        const auto m = AltimeterMetres(c.text);
        ASSERT_EQ(m.has_value(), c.metres.has_value()) << c.text;
        if (m) {
            EXPECT_NEAR(*m, *c.metres, 1e-9) << c.text;
        }
    }
    // 10, 25 and 12.5 m: 15 m above the first point at point 2.
    const FlightSummary s =
        Summarize(makeTable({"time", "Altimeter"},
                            {{"10:00:00", "10,00"}, {"10:00:01", "25,00"}, {"10:00:02", "12,50"}}));
    ASSERT_TRUE(s.maxHeight);
    EXPECT_DOUBLE_EQ(s.maxHeight->value, 15);
    EXPECT_EQ(s.maxHeight->row, 2);
    EXPECT_EQ(s.takeOffRow, 2);
}

// "time" texts as the log writes them, fractions with "."; spans that run backwards (a log
// that ends before it starts) are no figure rather than 0:00:00.
TEST(FlightSummary, TimesAsLoggedAndBackwardSpansAreNone) {
    const FlightSummary fraction = Summarize(
        makeTable({"time"}, {{"2024-05-01T10:00:00,400Z"}, {"2024-05-01T10:00:01,900Z"}}));
    EXPECT_EQ(fraction.start, "2024-05-01T10:00:00.400Z");
    EXPECT_EQ(fraction.end, "2024-05-01T10:00:01.900Z");
    EXPECT_EQ(fraction.lastTime, fraction.end);
    EXPECT_DOUBLE_EQ(*fraction.duration, 1.5);

    const FlightSummary backwards =
        Summarize(makeTable({"time", "FCFlags2"}, {{"2024-05-01T10:00:30Z", "0x01,0x00"},
                                                   {"2024-05-01T10:00:20Z", "0x01,0x00"},
                                                   {"2024-05-01T10:00:10Z", "0x00,0x00"}}));
    EXPECT_FALSE(backwards.duration);
    EXPECT_FALSE(backwards.interval);
    EXPECT_EQ(backwards.takeOffRow, 1);
    EXPECT_EQ(backwards.landingRow, 2);
    EXPECT_FALSE(backwards.flightTime);
}

// A damaged cell far beyond what its figure can be is left out like one that is no number:
// the figure comes from the other points.
TEST(FlightSummary, CellsBeyondASaneRangeAreLeftOut) {
    struct Case {
        const char* column;
        const char* damaged;  // point 2 of three, between two sane ones
        std::optional<ValueAt> FlightSummary::*figure;
        std::optional<ValueAt> expect;
    } cases[] = {
        {"Voltage", "1e308", &FlightSummary::minVoltage, ValueAt{15, 3}},
        {"Voltage", "-1e299", &FlightSummary::minVoltage, ValueAt{15, 3}},
        {"Voltage", "-0,5", &FlightSummary::minVoltage, ValueAt{15, 3}},
        {"Voltage", "999", &FlightSummary::minVoltage, ValueAt{15, 3}},  // in range, not lowest
        {"Current", "1e300", &FlightSummary::maxCurrent, ValueAt{16, 1}},
        {"Current", "10001", &FlightSummary::maxCurrent, ValueAt{16, 1}},
        {"Current", "9999", &FlightSummary::maxCurrent, ValueAt{9999, 2}},
        {"Altimeter", "1e300", &FlightSummary::maxHeight, ValueAt{0, 1}},
        {"Altimeter", "3000000,' '", &FlightSummary::maxHeight, ValueAt{0, 1}},  // 150 km
        {"Altimeter", "1000000,' '", &FlightSummary::maxHeight, ValueAt{49984, 2}},
        {"ele", "-1e300", &FlightSummary::maxGpsHeight, ValueAt{16, 1}},
        {"GroundSpeed", "2000000", &FlightSummary::maxLoggedSpeed, ValueAt{0.16, 1}},
    };
    for (const Case& c : cases) {
        const bool altimeter = std::string(c.column) == "Altimeter";
        const std::string first = altimeter ? "320,' '" : "16", last = altimeter ? "300,' '" : "15";
        const FlightSummary s = Summarize(makeTable({c.column}, {{first}, {c.damaged}, {last}}));
        const std::optional<ValueAt>& got = s.*c.figure;
        ASSERT_TRUE(got) << c.column << " " << c.damaged;
        EXPECT_NEAR(got->value, c.expect->value, 1e-9) << c.column << " " << c.damaged;
        EXPECT_EQ(got->row, c.expect->row) << c.column << " " << c.damaged;
    }
    const FlightSummary counter =
        Summarize(makeTable({"Capacity"}, {{"100"}, {"1,7e308"}, {"-5"}, {"150"}}));
    EXPECT_EQ(counter.capacityUsed, 50.0);
}
