// trackscope2-cli check: the block form, --json read back, --thresholds, the exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/clirun.h"
#include "../support/gpxlog.h"

namespace fs = std::filesystem;

using ts::test::cli;
using ts::test::CliRun;
using ts::test::GpxLog;

namespace {

// The folder's name carries the process id, so test processes running side by side keep apart.
// Tests within one process use the same path one after another, and the destructor removes the
// whole tree, so two of these objects must not live at once: the first to go would take the
// other's files with it.
class TempDir {
  public:
    TempDir() : path_(fs::temp_directory_path() / ("ts_check_cli_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string write(const std::string& name, const std::string& content) const {
        const std::string p = (path_ / name).string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed on to the tool.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

  private:
    fs::path path_;
};

// Five points a second apart, 1 m apart: on the ground at 25 V, three at 20 m on 24 V (4 V a
// cell of the 6 that 25 V needs), on the ground again. `sats` of the middle point; `lands`
// false: the log ends with the third point in the air.
std::string Flight(const char* sats = "10", bool lands = true) {
    GpxLog log;
    // With four points the log stops at i = 3, still in the air, so its last point is point 4;
    // with five, i = 4 is back on the ground.
    const int points = lands ? 5 : 4;
    for (int i = 0; i < points; ++i) {
        const bool air = i >= 1 && i <= 3;
        log.point("48.0000000", "11.00" + std::to_string(10000 + i) + "0",
                  {{"time", "2026-05-14T10:00:0" + std::to_string(i) + "Z"},
                   {"sat", i == 2 ? sats : "10"}},
                  {{"Altimeter", air ? "20" : "0"}, {"Voltage", air ? "24.0" : "25.0"}});
    }
    return log.text();
}

std::string Block(const std::string& log, const char* verdict, const char* satellites,
                  const char* satVerdict, const char* end) {
    // The verdict in the log.end line is read off the wording of `end`: with "air" in it the line
    // says fail, otherwise pass. The log's path is not searched, so a name like air.gpx has no
    // effect. The fixed lines hold for both lengths of Flight(): 24.0 V over 6 cells gives 4,00 V,
    // with point 2 the first and point 4 the last in flight.
    return "log=" + log + "\nverdict=" + verdict +
           "\n"
           "battery.cell_voltage\tpass\tLowest 4,00 V per cell at point 2, 10:00:01 (6 cells, "
           "from the highest voltage)\n"
           "battery.landing_voltage\tpass\t4,00 V per cell at the last point in flight, point "
           "4, 10:00:03 (6 cells, from the highest voltage)\n"
           "battery.capacity\tnone\tNo capacity counter\n"
           "battery.resistance\tnone\tToo few steps of the current in flight to tell\n"
           "motors.balance\tnone\tNo motor currents in flight\n"
           "motors.dropout\tnone\tNo motor currents in flight\n"
           "esc.temperature\tnone\tNo ESC temperatures in flight\n"
           "gps.satellites\t" +
           satVerdict + "\t" + satellites +
           "\n"
           "gps.jumps\tpass\tNo position moved faster than 30 m/s\n"
           "compass.field\tnone\tNo compass field in flight\n"
           "bus.errors\tnone\tNo bus error counters\n"
           "attitude.tilt\tnone\tNo attitude angles in flight\n"
           "faults.logged\tpass\tNo faults logged\n"
           "log.end\t" +
           (std::string(end).find("air") != std::string::npos ? "fail" : "pass") + "\t" + end +
           "\n";
}

// An empty program ends with status 0 if python3 can start; without the interpreter the shell
// returns another status.
bool HavePython() { return std::system("python3 -c '' >/dev/null 2>&1") == 0; }

}  // namespace

TEST(CheckCli, BlocksInTheOrderGiven) {
    TempDir dir;
    const std::string clean = dir.write("clean.gpx", Flight());
    const std::string few = dir.write("few.gpx", Flight("5"));
    const std::string air = dir.write("air.gpx", Flight("10", false));
    const CliRun r = cli({"check", air, clean, few});
    // The failing log leaves the status at 0 because --strict is not given.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Block() ends in one newline, so the extra one between two calls is the blank line that parts
    // the blocks.
    EXPECT_EQ(r.out,
              Block(air, "fail", "Lowest 10 satellites at point 2, 10:00:01", "pass",
                    "The log ends in the air at 20,0 m above take-off, 24,0 V, point 4") +
                  "\n" +
                  Block(clean, "pass", "Lowest 10 satellites at point 2, 10:00:01", "pass",
                        "The log ends on the ground, point 5") +
                  "\n" +
                  Block(few, "warn",
                        "Lowest 5 satellites at point 3, 10:00:02; below 6 for 0 s from point 3 "
                        "to point 3",
                        "warn", "The log ends on the ground, point 5"));
}

TEST(CheckCli, ExitStatusesTellUnreadLogsAndWithStrictTheWorstVerdict) {
    TempDir dir;
    const std::string clean = dir.write("clean.gpx", Flight());
    const std::string warn = dir.write("warn.gpx", Flight("5"));
    const std::string fail = dir.write("fail.gpx", Flight("3"));
    // The suffix turns the path of the file just written into one in the same folder that was not
    // created.
    const std::string missing = dir.write("x", "") + "-missing.gpx";
    // The decimal comma has to be read: were "3,5" cut down to 3, the 3 satellites of fail.gpx
    // would not be below it and the lenient case for that log would not end with 4.
    const std::string lenient = dir.write("lenient.ini", "[gps.satellites]\nwarn=5\nfail=3,5\n");
    const std::string bad = dir.write("bad.ini", "[gps.satellites]\nwarn=five\n");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Without --strict the verdicts do not touch the status; with it the worst one decides, 3 for
    // warn and 4 for fail, wherever that log stands in the list. A log that cannot be read gives 1
    // even beside a failing one, and wrong usage gives 2, which includes a thresholds file that
    // does not exist.
    const std::vector<Case> cases = {
        {{"check", clean, warn, fail}, 0},
        {{"check", clean, "--strict"}, 0},
        {{"check", clean, warn, "--strict"}, 3},
        {{"check", warn, fail, clean, "--strict"}, 4},
        {{"check", "--json", "--strict", fail}, 4},
        {{"check", clean, missing}, 1},
        {{"check", fail, missing, "--strict"}, 1},
        {{"check"}, 2},
        {{"check", clean, "--thresholds", missing}, 2},
        {{"check", clean, "--bogus"}, 2},
        // 5 satellites are not below 5; 3 are below 3.5.
        {{"check", warn, "--thresholds", lenient, "--strict"}, 0},
        {{"check", fail, "--thresholds", lenient, "--strict"}, 4},
        // A key that is no number keeps its default, and says so.
        {{"check", warn, "--thresholds", bad, "--strict"}, 3},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(r.status, c.status) << joined << r.err;
    }
    const CliRun r = cli({"check", warn, "--thresholds", bad});
    EXPECT_NE(r.err.find(bad + ": not a number, the default kept: [gps.satellites] warn=five"),
              std::string::npos)
        << r.err;
}

TEST(CheckCli, JsonReadsBackWithItsNumbersAndNulls) {
    if (!HavePython()) GTEST_SKIP() << "no python3 to read the JSON back";
    TempDir dir;
    // The quotes in the name must come out escaped in the JSON for Python to read the same path
    // back. In the shell command the paths stand in single quotes, which leave double quotes as
    // they are.
    const std::string clean = dir.write("clean \"quoted\".gpx", Flight());
    const std::string air = dir.write("air.gpx", Flight("10", false));
    const CliRun r = cli({"check", "--json", clean, air});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string json = dir.write("out.json", r.out);
    // Comparing list(c) checks the order of the keys too, since a Python dict keeps the order of
    // the JSON text. 14 is the number of check lines in Block(). A check with nothing to report
    // must carry null for its numbers, which reads back as None and not as 0.
    const std::string script = dir.write("read.py", R"(import json, sys
logs = json.load(open(sys.argv[1]))
assert [l["log"] for l in logs] == [sys.argv[2], sys.argv[3]], logs
assert [l["verdict"] for l in logs] == ["pass", "fail"]
keys = ["id", "title", "verdict", "finding", "value", "unit", "warn", "fail", "point", "first",
        "last"]
for l in logs:
    assert len(l["checks"]) == 14
    for c in l["checks"]:
        assert list(c) == keys, c
cells = {c["id"]: c for c in logs[0]["checks"]}
v = cells["battery.cell_voltage"]
assert (v["value"], v["unit"], v["warn"], v["fail"], v["point"], v["first"], v["last"]) == \
    (4.0, "V", 3.5, 3.3, 2, 2, 4), v
r = cells["battery.resistance"]
assert (r["verdict"], r["value"], r["warn"], r["fail"], r["point"]) == \
    ("none", None, None, None, None), r
end = {c["id"]: c for c in logs[1]["checks"]}["log.end"]
assert (end["verdict"], end["value"], end["point"], end["first"], end["last"]) == \
    ("fail", 1, 4, 2, 4), end
)");
    const std::string command = "python3 -m json.tool '" + json + "' >/dev/null && python3 '" +
                                script + "' '" + json + "' '" + clean + "' '" + air + "'";
    // system() returns a wait status, not the exit code, so WIFEXITED has to hold before
    // WEXITSTATUS means anything.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.out;

    // With no log read the output is still a complete JSON array, so a program reading it gets an
    // empty list along with status 1.
    const CliRun none = cli({"check", "--json", dir.write("y", "") + "-missing.gpx"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "[]\n");
}
