// trackscope2-cli logbook: the listing, the totals, --csv, --trends and the exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../support/clirun.h"
#include "../support/flightlogs.h"
#include "../support/scopedenv.h"
#include "../support/tempfolder.h"
#include "flightsummary.h"

namespace fs = std::filesystem;
using ts::test::cli;
using ts::test::CliRun;
using ts::test::FlightLogText;
using ts::test::FlightSpec;

namespace {

struct Folder : ts::test::TempFolder {
    Folder() : TempFolder("ts_logbook_cli") {}
};

}  // namespace

// In turn: no folder, two output forms at once, a file in place of the folder, an empty database
// name and --db without its value. Each must show the usage and end with 2, apart from the 1 that
// a bad log gives.
TEST(LogbookCli, UsageErrorsExitWithTwo) {
    Folder dir;
    const std::string file = dir.write("a.gpx", "x");
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"logbook"},
                                               {"logbook", dir / "", "--csv", "--trends"},
                                               {"logbook", file},
                                               {"logbook", dir / "", "--db", ""},
                                               {"logbook", dir / "", "--db"}}) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << args.size() << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
}

// The file names run against the dates, and the earlier flight lies in a subfolder with an
// upper-case ending. The order of the rows must therefore come from the logs, and the search must
// go deeper than one folder.
TEST(LogbookCli, ListsFlightsInTimeOrderWithTotalsAndCsv) {
    Folder dir;
    FlightSpec spec;
    spec.day = 2;
    const std::string later = dir.write("logs/1.gpx", FlightLogText(spec));
    spec.day = 1;
    // A comma and quotes in the name make the CSV quote the cell and double the quotes, while the
    // plain listing prints the name as it is.
    spec.pilot = "A, \"Ann\"";
    const std::string earlier = dir.write("logs/sub/2.GPX", FlightLogText(spec));
    const std::string broken = dir.write("logs/bad.gpx", "<gpx><trk><trkseg><trkpt");
    const std::string db = dir / "book.sqlite";

    // The counter rises by 50 mAh a point, 15 times; an Altimeter of 200 is 10 m.
    CliRun r = cli({"logbook", dir / "logs", "--db", db, "--csv"});
    // One unreadable log makes the status 1, yet both good flights are still listed.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(broken), std::string::npos) << r.err;
    EXPECT_EQ(r.out,
              "log,start,pilot,airframe,flight_time,track_length_m,max_height_m,"
              "capacity_used_mah,verdict\n" +
                  earlier +
                  ",2026-05-01T10:00:00Z,\"A, \"\"Ann\"\"\",VD4-0001,0:01:50,1667.9,10.00,"
                  "750,pass\n" +
                  later +
                  ",2026-05-02T10:00:00Z,J. Berger,VD4-0001,0:01:50,1667.9,10.00,750,pass\n");

    // By hand: 11 steps of 10 s in the air, 15 of 0.001° of latitude between the points.
    fs::remove(broken);
    const double metres = 15 * ts::HaversineMetres(47, 8, 47.001, 8);
    ASSERT_NEAR(metres, 1667.9, 0.05);
    r = cli({"logbook", dir / "logs", "--db", db});
    EXPECT_EQ(r.status, 0) << r.err;
    char km[16];
    // The total is rounded after adding: 2 * 1667.9 m gives 3.3 km, though each pilot's line says
    // 1.7. The times behave alike: 1:50 shows as 0:02, and twice that, 3:40, as 0:04.
    std::snprintf(km, sizeof km, "%.1f", 2 * metres / 1000);
    EXPECT_NE(r.out.find("\nairframe\tflights\tflight_time\tdistance_km\nVD4-0001\t2\t0:04\t" +
                         std::string(km) + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\npilot\tflights\tflight_time\tdistance_km\nA, \"Ann\"\t1\t0:02\t1.7\n"
                         "J. Berger\t1\t0:02\t1.7\n"),
              std::string::npos)
        << r.out;
}

TEST(LogbookCli, TrendsOfAMotorDrawingMoreAndTheDefaultDatabase) {
    Folder dir;
    // Sends the default database into the test's folder, so that the run does not touch the user's
    // own logbook.
    const ts::test::ScopedEnv data("XDG_DATA_HOME", dir / "data");
    FlightSpec spec;
    for (int n = 1; n <= 8; ++n) {
        spec.day = n;
        // Motor 3 draws 10 in the first five flights and 12 in the last three. Measured against
        // the other motors' 10 that is 20 %; against the mean of all four, 10.5, it would be about
        // 14 %.
        spec.motors = {"10", "10", n <= 5 ? "10" : "12", "10"};
        dir.write("logs/" + std::to_string(n) + ".gpx", FlightLogText(spec));
    }
    const CliRun r = cli({"logbook", dir / "logs", "--trends"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "trend\tVD4-0001\tmotors.balance\tM3\t0.0\t20.0\tM3 draws 20 % more than the others "
              "over the last 3 flights (baseline 0 %): check prop and motor 3\n");
    // No --db was given, so the file must appear at the default place below XDG_DATA_HOME, with
    // its folders created on the way.
    EXPECT_TRUE(fs::is_regular_file(dir / "data/TrackScope2/logbook.sqlite"));
}
