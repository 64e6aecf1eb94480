/*
 * Runs the flight checks on a made-up flight and compares verdicts, figures and finding texts.
 * Flight() builds a table that passes, an edit function spoils single cells of it, Check() judges
 * it with the battery lines, and Find() picks one result by its id. Further tests leave out the
 * metadata, columns or landing, send the flight as a cut GPX file through the load pipeline, and
 * change the thresholds from ini text. The expected numbers follow from the defaults in Flight(),
 * so a change there moves point numbers, times and percentages in many cases.
 */
#include "flightcheck.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../support/gpxlog.h"
#include "../support/maketable.h"
#include "inifile.h"
#include "logpipeline.h"

using namespace ts;
namespace fs = std::filesystem;

namespace {

// A hexacopter-sized flight of a 4-motor copter on a 6-cell pack: 2 points on the ground,
// `flying` points at 20 m with the motors on, 2 on the ground again, a point a second from
// 10:00:00. Every figure sits well inside the default thresholds.
using Row = std::map<std::string, std::string>;
// The order matters: the streamed test writes the first four as the point's own data and sends the
// rest, from index 4 on, as extensions. Name c of this list sits in table column c + 1.
const std::vector<std::string> kColumns = {"Lat",
                                           "Lon",
                                           "time",
                                           "sat",
                                           "Altimeter",
                                           "Voltage",
                                           "Current",
                                           "Capacity",
                                           "NickAngle",
                                           "RollAngle",
                                           "MagnetField",
                                           "M1_Current",
                                           "M2_Current",
                                           "M3_Current",
                                           "M4_Current",
                                           "BL1_Temp",
                                           "BL2_Temp",
                                           "BL3_Temp",
                                           "BL4_Temp",
                                           "FC_I2C_ErrorCounter",
                                           "FC_SPI_ErrorCounter",
                                           "FCFlags2"};
// The divisors of the expected figures: 24 V over 6 cells is 4 V a cell, and 630 mAh of 5000 is
// 12.6 %.
const std::vector<std::string> kBattery = {"Battery:", "Cells: 6", "Capacity: 5000"};

// The hour is fixed at 10, so the argument must stay from 0 to 3599; Clock(61) gives 10:01:01.
std::string Clock(int second) {
    char text[32];
    std::snprintf(text, sizeof text, "2026-05-14T10:%02d:%02dZ", second / 60, second % 60);
    return text;
}

// Point i (row i + 1); `edit` changes a point's cells.
LogTable Flight(int flying = 60, const std::function<void(int, Row&)>& edit = {},
                bool lands = true) {
    // With 60 flying points and a landing there are 64 points: i = 0 and 1 on the ground, 2 to 61
    // in the air, 62 and 63 on the ground. Findings count points from 1, so the flight runs from
    // point 3 to point 62.
    std::vector<std::vector<std::string>> rows;
    const int points = 2 + flying + (lands ? 2 : 0);
    for (int i = 0; i < points; ++i) {
        const bool air = i >= 2 && i < 2 + flying;
        // Numbers carry decimal commas, as the findings do. The longitude gets six digits after
        // the comma for any i below 900000, so neighbouring points stay one unit of the last digit
        // apart.
        Row row = {{"Lat", "48,0"},
                   {"Lon", "11," + std::to_string(100000 + i)},  // 1e-6° (7 cm) a second
                   {"time", Clock(i)},
                   {"sat", "10"},
                   {"Altimeter", air ? "20" : "0"},
                   {"Voltage", air ? "24,0" : "25,0"},
                   {"Current", air ? "20" : "0,5"},
                   {"Capacity", std::to_string(10 * i)},
                   {"NickAngle", "5"},
                   {"RollAngle", "-4"},
                   {"MagnetField", "100"},
                   {"FC_I2C_ErrorCounter", "0"},
                   {"FC_SPI_ErrorCounter", "0"},
                   {"FCFlags2", air ? "0x01,0x00" : "0x00,0x00"}};
        // Four motors at 5 A add up to the 20 A of the Current column, so the default flight is
        // consistent in itself.
        for (const char* m : {"M1_Current", "M2_Current", "M3_Current", "M4_Current"})
            row[m] = std::string(air ? "5" : "0");
        for (const char* t : {"BL1_Temp", "BL2_Temp", "BL3_Temp", "BL4_Temp"}) row[t] = "40";
        // The edit runs after all defaults are set and before the cells are copied, so it can
        // overwrite any of them.
        if (edit) edit(i, row);
        std::vector<std::string> cells;
        // Cells are taken in the order of kColumns. A name without an entry in the row yields an
        // empty cell, and an edit under a name not in kColumns never reaches the table.
        for (const std::string& c : kColumns) cells.push_back(row[c]);
        rows.push_back(cells);
    }
    return test::makeTable(kColumns, rows);
}

// Judges with the battery lines supplied. Tests that need a flight without metadata call
// CheckFlight directly with an empty second argument.
FlightCheck Check(const LogTable& t, const CheckSettings& settings = {}) {
    return CheckFlight(t, {&kBattery, 0, 0, false}, settings);
}

// The result is a reference into f, so callers that keep it hold the FlightCheck in a variable of
// their own. An unknown id records a failure and returns an empty result, which is static because
// it too leaves by reference.
const CheckResult& Find(const FlightCheck& f, const std::string& id) {
    for (const CheckResult& c : f.checks)
        if (c.id == id) return c;
    static const CheckResult missing;
    ADD_FAILURE() << "no check " << id;
    return missing;
}

}  // namespace

TEST(FlightCheck, ACleanFlightPassesEveryCheck) {
    const FlightCheck f = Check(Flight());
    ASSERT_EQ(f.checks.size(), CheckDefinitions().size());
    for (const CheckResult& c : f.checks) {
        // Without steps of the current there is no resistance figure.
        const CheckVerdict expected =
            c.id == "battery.resistance" ? CheckVerdict::None : CheckVerdict::Pass;
        EXPECT_EQ(c.verdict, expected) << c.id << ": " << c.finding;
    }
    // battery.resistance is None here and the worst verdict is still Pass, so a check without a
    // figure does not pull the whole flight down.
    EXPECT_EQ(f.worst(), CheckVerdict::Pass);
    EXPECT_STREQ(OverallVerdictText(f.worst()), "Passed");
    // 24 V over 6 cells; 630 mAh of 5,000 (the counter rose 10 a point over 64 points).
    EXPECT_EQ(Find(f, "battery.cell_voltage").finding,
              "Lowest 4,00 V per cell at point 3, 10:00:02 (6 cells)");
    // The value is a percentage of the pack's capacity, here 12.6.
    EXPECT_DOUBLE_EQ(*Find(f, "battery.capacity").value, 630.0 / 5000 * 100);
    EXPECT_EQ(Find(f, "log.end").finding, "The log ends on the ground, point 64");
    // Nick is 5 and roll is -4: the tilt is the larger of the two by size, not a sum or a combined
    // angle, which would be above 5.
    EXPECT_EQ(Find(f, "attitude.tilt").value, 5.0);
}

// Each case spoils the default flight in one way and names the one check it looks at. Other checks
// may change verdict as well without failing the case.
TEST(FlightCheck, EachFaultOfAFlightGivesItsVerdictAndFinding) {
    struct Case {
        const char* what;
        std::function<void(int, Row&)> edit;
        const char* id;
        CheckVerdict verdict;
        double value;
        std::string finding;      // empty: not compared
        std::string column = {};  // the column judged; empty: not compared
    };
    // Motor 1 at 13 A against 10 A: the mean of the four is 10.75 A.
    const double balance = (13 - 10.75) / 10.75 * 100;
    // In the edits i counts from 0, so i == 30 is point 31 at 10:00:30. Values are in the unit of
    // the check: volts per cell, percent, degrees or a count.
    const std::vector<Case> cases = {
        {"a pack sagging to 3,3 V per cell (19.8 V / 6): not below the fail threshold",
         [](int i, Row& r) {
             if (i == 30) r["Voltage"] = "19,8";
         },
         "battery.cell_voltage", CheckVerdict::Warn, 19.8 / 6,
         "Lowest 3,30 V per cell at point 31, 10:00:30 (6 cells)", "Voltage"},
        {"a pack sagging below 3,3 V per cell (19.7 V / 6)",
         [](int i, Row& r) {
             if (i == 30) r["Voltage"] = "19,7";
         },
         "battery.cell_voltage", CheckVerdict::Fail, 19.7 / 6, ""},
        {"landing on 3,5 V per cell (21 V / 6)",
         [](int i, Row& r) {
             // i = 61 is the last point in the air. The two ground points after it read 25 V again
             // and must not be taken for the landing voltage.
             if (i == 61) r["Voltage"] = "21,0";
         },
         "battery.landing_voltage", CheckVerdict::Warn, 3.5,
         "3,50 V per cell at the last point in flight, point 62, 10:01:01 (6 cells)"},
        {"a motor drawing 30 % more than the others",
         [](int i, Row& r) {
             // The edit covers the whole time in the air. The motor draws 30 % more than each
             // other one but only 20,9 % more than the mean, because the mean includes the motor
             // itself.
             if (i >= 2 && i < 62) r["M1_Current"] = "13";
             if (i >= 2 && i < 62)
                 for (const char* m : {"M2_Current", "M3_Current", "M4_Current"}) r[m] = "10";
         },
         "motors.balance", CheckVerdict::Warn, balance,
         "Motor 1 draws 20,9 % more than the mean of 4 running motors (13,0 A against 10,8 A)",
         "M1_Current"},
        {"a motor dropping out for 3 points",
         [](int i, Row& r) {
             // Three points in a row make one dropout: the value counts dropouts, not points.
             if (i >= 20 && i < 23) r["M3_Current"] = "0,1";
         },
         "motors.dropout", CheckVerdict::Fail, 1,
         "Motor 3 drew under 0,2 A for 3 points from point 21 while the others drew over 2 A",
         "M3_Current"},
        {"a motor under 0,2 A for one point only is no dropout",
         [](int i, Row& r) {
             if (i == 20) r["M3_Current"] = "0,1";
         },
         "motors.dropout", CheckVerdict::Pass, 0, ""},
        {"an ESC at 105 °C",
         [](int i, Row& r) {
             if (i == 40) r["BL2_Temp"] = "105";
         },
         "esc.temperature", CheckVerdict::Fail, 105, "Hottest ESC 2 at 105 °C, point 41, 10:00:40",
         "BL2_Temp"},
        {"an unused motor's hot ESC does not count",
         [](int i, Row& r) {
             // Motor 4 draws nothing in the whole log and so counts as unused. The expected 40 is
             // the temperature of the remaining ESCs.
             r["M4_Current"] = "0";
             if (i == 40) r["BL4_Temp"] = "105";
         },
         "esc.temperature", CheckVerdict::Pass, 40, ""},
        {"four satellites for 30 s (points 11 to 41)",
         [](int i, Row& r) {
             // From i = 10 to 40 there are 31 points but only 30 seconds, since the duration runs
             // from the first low point to the last.
             if (i >= 10 && i <= 40) r["sat"] = "4";
         },
         "gps.satellites", CheckVerdict::Warn, 4,
         "Lowest 4 satellites at point 11, 10:00:10; below 6 for 30 s from point 11 to point 41",
         "sat"},
        {"a position jump of 0.001° (111 m) in a second",
         [](int i, Row& r) {
             // The new latitude stays until the end of the log, so there is one jump and none
             // back.
             if (i >= 30) r["Lat"] = "48,001";
         },
         "gps.jumps", CheckVerdict::Warn, 1, "", "Lat"},
        {"three jumps",
         [](int i, Row& r) {
             // Each of the three points lies away from both its neighbours, which makes one jump
             // out and one back: 3 x 2 = 6.
             if (i == 10 || i == 30 || i == 50) r["Lat"] = "48,001";
         },
         "gps.jumps", CheckVerdict::Fail, 6, ""},
        {"an I2C counter rising by 3 in flight",
         [](int i, Row& r) {
             // The counter goes from 0 to 1 and then to 3; the value is the total rise of 3, not
             // the number of steps, which is 2.
             if (i >= 20) r["FC_I2C_ErrorCounter"] = i >= 40 ? "3" : "1";
         },
         "bus.errors", CheckVerdict::Fail, 3, "", "FC_I2C_ErrorCounter"},
        {"a counter rising on the ground only",
         [](int i, Row& r) {
             // i = 63 is the last point, after the landing, so a rise of 7 there leaves the value
             // at 0.
             if (i >= 63) r["FC_SPI_ErrorCounter"] = "7";
         },
         "bus.errors", CheckVerdict::Pass, 0, ""},
        {"the SPI counter rising first names its column",
         [](int i, Row& r) {
             // The value adds up both counters, 1 + 1. The SPI counter rises ten points earlier
             // and is named although the I2C column comes first in the table.
             if (i >= 30) r["FC_SPI_ErrorCounter"] = "1";
             if (i >= 40) r["FC_I2C_ErrorCounter"] = "1";
         },
         "bus.errors", CheckVerdict::Fail, 2, "", "FC_SPI_ErrorCounter"},
        {"a compass field outside its limits at 6 of 60 points in flight",
         [](int i, Row& r) {
             // 6 of the 60 points in flight are 10 %; the four ground points are not part of the
             // base.
             if (i >= 10 && i < 16) r["MagnetField"] = "130";
         },
         "compass.field", CheckVerdict::Warn, 10, "", "MagnetField"},
        {"a roll of -52°",
         [](int i, Row& r) {
             // The sign is dropped: -52 counts as a tilt of 52, past the nick of 5 at the same
             // point.
             if (i == 33) r["RollAngle"] = "-52";
         },
         "attitude.tilt", CheckVerdict::Fail, 52, "Greatest tilt 52,0° at point 34, 10:00:33",
         "RollAngle"},
    };
    for (const Case& c : cases) {
        // The FlightCheck stays in f because r refers into it.
        const FlightCheck f = Check(Flight(60, c.edit));
        const CheckResult& r = Find(f, c.id);
        EXPECT_EQ(r.verdict, c.verdict) << c.what << ": " << r.finding;
        // This guards the dereference below. A missing value ends the whole test here, so later
        // cases do not run.
        ASSERT_TRUE(r.value) << c.what;
        EXPECT_NEAR(*r.value, c.value, 1e-9) << c.what;
        if (!c.finding.empty()) {
            EXPECT_EQ(r.finding, c.finding) << c.what;
        }
        if (!c.column.empty()) {
            EXPECT_EQ(r.column, c.column) << c.what;
        }
    }
}

TEST(FlightCheck, CellsComeFromTheHighestVoltageWithoutMetadata) {
    // 25 V needs 6 cells of 4.25 V (5 hold 21.25 V); the lowest 24 V is 4 V a cell.
    const FlightCheck f = CheckFlight(Flight(), {});
    EXPECT_DOUBLE_EQ(*Find(f, "battery.cell_voltage").value, 4.0);
    // Without a capacity line there is nothing to take a percentage of, so the check gives no
    // verdict, while the cell count can still be worked out from the voltage.
    EXPECT_EQ(Find(f, "battery.capacity").verdict, CheckVerdict::None);
}

TEST(FlightCheck, MissingColumnsGiveNone) {
    // The height still goes up to 20 m and back, so the log holds a flight and only the columns
    // for the other checks are absent.
    const LogTable t =
        test::makeTable({"Lat", "Lon", "time", "Altimeter"}, {{"48,0", "11,0", Clock(0), "0"},
                                                              {"48,0", "11,0", Clock(1), "20"},
                                                              {"48,0", "11,0", Clock(2), "0"}});
    const FlightCheck f = CheckFlight(t, {});
    for (const CheckResult& c : f.checks) {
        // The position, time and height that gps.jumps and log.end judge by are in this table, so
        // they may reach a verdict; faults.logged is left out of the comparison with them.
        if (c.id == "gps.jumps" || c.id == "faults.logged" || c.id == "log.end") continue;
        EXPECT_EQ(c.verdict, CheckVerdict::None) << c.id << ": " << c.finding;
        EXPECT_FALSE(c.value) << c.id;
    }
    EXPECT_EQ(f.worst(), CheckVerdict::Pass);
}

TEST(FlightCheck, ALogEndingInTheAirFails) {
    // Without the landing the log has 62 points and the last, i = 61, is still in the air. Only
    // that point is at 60,5 m, so the finding must take the height from the end of the log.
    const FlightCheck f = Check(Flight(
        60,
        [](int i, Row& r) {
            if (i == 61) r["Altimeter"] = "60,5";
        },
        false));
    const CheckResult& end = Find(f, "log.end");
    EXPECT_EQ(end.verdict, CheckVerdict::Fail);
    EXPECT_EQ(end.finding, "The log ends in the air at 60,5 m above take-off, 24,0 V, point 62");
    EXPECT_EQ(end.point, 62);
    EXPECT_EQ(end.first, 3);  // take-off
    EXPECT_EQ(end.column, "Altimeter");
    EXPECT_STREQ(OverallVerdictText(f.worst()), "Do not fly until checked");
}

TEST(FlightCheck, ALogCutShortInTheAirFailsThroughTheStreamedLoad) {
    // The GPX of the same flight, cut inside point 40 (row 40 is the last whole one).
    test::GpxLog gpx;
    gpx.metadata = {"<desc>FC</desc>",           "<extensions>", "<Battery>",    "<Cells>6</Cells>",
                    "<Capacity>5000</Capacity>", "</Battery>",   "</extensions>"};
    const LogTable t = Flight();
    for (int r = 1; r < t.rowCount(); ++r) {
        test::GpxFields ext;
        // The first four columns go to the point itself further down. Table columns are one higher
        // than the index here, hence the + 1.
        for (size_t c = 4; c < kColumns.size(); ++c) {
            std::string v(t.cell(static_cast<int>(c) + 1, r));
            // GPX numbers need decimal points, but the comma in FCFlags2 separates two values and
            // has to stay.
            for (char& ch : v)
                if (ch == ',' && kColumns[c] != "FCFlags2") ch = '.';
            ext.push_back({kColumns[c], v});
        }
        std::string lat(t.cell(1, r)), lon(t.cell(2, r));
        std::replace(lat.begin(), lat.end(), ',', '.');
        std::replace(lon.begin(), lon.end(), ',', '.');
        gpx.point(lat, lon, {{"time", std::string(t.cell(3, r))}, {"sat", "10"}}, ext);
    }
    std::string text = gpx.text();
    size_t cut = 0;
    // Each round starts one character past the last match, or it would find the same tag again.
    // After 40 rounds cut is at the 40th point, and the text then ends just before that point's
    // voltage.
    for (int p = 0; p < 40; ++p) cut = text.find("<trkpt", cut + 1);
    text = text.substr(0, text.find("<Voltage>", cut));
    // The process id keeps test runs going on side by side from writing the same file.
    const std::string path =
        (fs::temp_directory_path() / ("ts_check_" + std::to_string(::getpid()) + ".gpx")).string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the pipeline opens it.
    std::ofstream(path, std::ios::binary) << text;
    // The options hold only the address of the settings, which therefore have to outlive the
    // pipeline run.
    const CheckSettings settings;
    PipelineOptions options;
    options.keepRows = false;
    options.checks = &settings;
    const LoadedLog log = RunLoadPipeline(path, options);
    // Removed before the assertions, since a failing ASSERT leaves the test and would leave the
    // file behind.
    fs::remove(path);
    // A cut file still counts as loaded; the cut shows only in cutShort.
    ASSERT_TRUE(log.ok()) << log.load.error;
    ASSERT_TRUE(log.load.cutShort);
    ASSERT_TRUE(log.check);
    const CheckResult& end = Find(*log.check, "log.end");
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the finding and leaves the voltage and point number open.
    EXPECT_EQ(end.verdict, CheckVerdict::Fail);
    EXPECT_EQ(end.finding.rfind("The log ends in the air at 20,0 m above take-off", 0), 0u)
        << end.finding;
    // The battery comes from the metadata through the load's information lines.
    EXPECT_DOUBLE_EQ(*Find(*log.check, "battery.cell_voltage").value, 4.0);
    EXPECT_EQ(Find(*log.check, "battery.capacity").verdict, CheckVerdict::Pass);
}

TEST(FlightCheck, ThresholdsFromACheckFileChangeTheVerdicts) {
    CheckSettings settings;
    std::string leftOut;
    // Three things in one text: a decimal comma in 4,5, a section name in other letter case, and a
    // value that is no number. The last is reported in leftOut and changes nothing.
    settings.apply(IniFile::parse("[attitude.tilt]\nwarn=3\nfail=4,5\n"
                                  "[ESC.Temperature]\nwarn=39.5\n"
                                  "[gps.jumps]\nwarn=many\n"),
                   &leftOut);
    const FlightCheck f = Check(Flight(), settings);
    const CheckResult& tilt = Find(f, "attitude.tilt");
    EXPECT_EQ(tilt.verdict, CheckVerdict::Fail);  // 5° is above 4.5
    EXPECT_EQ(tilt.thresholds, (CheckThresholds{3.0, 4.5}));
    const CheckResult& esc = Find(f, "esc.temperature");
    EXPECT_EQ(esc.verdict, CheckVerdict::Warn);  // 40 °C from 39.5 on; fail kept at 100
    EXPECT_EQ(esc.thresholds, (CheckThresholds{39.5, 100.0}));
    // The unreadable warn value leaves both defaults, 1 and 3, in force.
    EXPECT_EQ(Find(f, "gps.jumps").thresholds, (CheckThresholds{1.0, 3.0}));
    EXPECT_EQ(leftOut, "[gps.jumps] warn=many");
}

TEST(FlightCheck, TheShippedCheckFileHoldsTheDefaults) {
    CheckSettings shipped;
    std::string leftOut;
    shipped.apply(IniFile::load(std::string(TS_DATA) + "/checks.ini"), &leftOut);
    // An empty list means that no line of the shipped file was passed over as unreadable.
    EXPECT_EQ(leftOut, "");
    const CheckSettings defaults;
    const IniFile file = IniFile::load(std::string(TS_DATA) + "/checks.ini");
    for (size_t i = 0; i < CheckDefinitions().size(); ++i) {
        EXPECT_EQ(shipped.of(i), defaults.of(i)) << CheckDefinitions()[i].id;
        const CheckDefinition& d = CheckDefinitions()[i];
        // Comparing thresholds alone would not notice a section missing from the file, since the
        // default would simply remain. So a check with a warn or fail default must have its own
        // section.
        EXPECT_TRUE(file.hasSection(d.id) || (!d.defaults.warn && !d.defaults.fail)) << d.id;
    }
}
