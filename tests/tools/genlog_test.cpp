#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "checksumtest.h"
#include "flightsummary.h"
#include "logloader.h"
#include "numbers.h"
#include "textutil.h"
#include "valuedecoder.h"

namespace fs = std::filesystem;
using namespace ts;

namespace {

class TempDir {
  public:
    TempDir() {
        path_ = fs::temp_directory_path() / ("ts-genlog-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// Runs ts-genlog with the arguments (none may hold a single quote) and returns its exit code.
int Genlog(const std::vector<std::string>& args) {
    std::string command = "'" TS_BIN "/ts-genlog'";
    for (const auto& a : args) {
        command += " '";
        command += a;
        command += '\'';
    }
    command += " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Genlog, SameOptionsSameBytes) {
    TempDir dir;
    ASSERT_EQ(Genlog({"--points", "200", "--random", "9", "--out", dir / "a.gpx"}), 0);
    ASSERT_EQ(Genlog({"--points", "200", "--random", "9", "-o", dir / "b.gpx"}), 0);
    ASSERT_EQ(Genlog({"--points", "200", "--random", "10", "--out", dir / "c.gpx"}), 0);
    const std::string a = ReadAll(dir / "a.gpx");
    EXPECT_EQ(a, ReadAll(dir / "b.gpx"));
    EXPECT_NE(a, ReadAll(dir / "c.gpx"));
    // The load's encoding patch relies on the device's fixed declaration.
    EXPECT_EQ(a.substr(0, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    EXPECT_EQ(a[30], 'U');
}

TEST(Genlog, MetadataAndDayForLogbooksOfSeveralCopters) {
    TempDir dir;
    ASSERT_EQ(Genlog({"--points", "20", "--pilot", "A & B", "--copter", "VD-4", "--serial", "X<1>",
                      "--day", "3", "--out", dir / "a.gpx"}),
              0);
    ChecksumOptions sums;
    sums.enabled = true;
    const std::string text = ReadAll(dir / "a.gpx");
    EXPECT_EQ(CheckChecksumOfText(text, sums).verdict, ChecksumVerdict::Good);
    const LoadResult r = loadLog(dir / "a.gpx");
    ASSERT_EQ(r.status, LoadStatus::Ok);
    for (const char* line :
         {"PilotName: A &amp; B", "CopterType: VD-4", "SerialNumber: X&lt;1&gt;"})
        EXPECT_NE(std::find(r.information.begin(), r.information.end(), line), r.information.end())
            << line;
    EXPECT_NE(text.find("<time>2026-05-17T10:00:00Z</time>"), std::string::npos);
}

TEST(Genlog, ChecksumsPassForAnyLengthAndSeed) {
    TempDir dir;
    const struct {
        long points;
        int seed;
    } cases[] = {{0, 0}, {1, 0}, {2, 513}, {3, 0}, {57, 65535}, {700, 4660}};
    for (const auto& c : cases) {
        const std::string file = dir / ("log" + std::to_string(c.points) + ".gpx");
        ASSERT_EQ(Genlog({"--points", std::to_string(c.points), "--seed", std::to_string(c.seed),
                          "--out", file}),
                  0);
        const auto r = CheckFileChecksum(file, {true, static_cast<uint16_t>(c.seed)});
        EXPECT_EQ(r.verdict, ChecksumVerdict::Good) << c.points << " points";
        EXPECT_TRUE(r.failedRows.empty()) << c.points << " points";
        const auto other = CheckFileChecksum(file, {true, static_cast<uint16_t>(c.seed ^ 1)});
        EXPECT_EQ(other.verdict, ChecksumVerdict::Bad) << c.points << " points";

        const auto loaded = loadLog(file);
        ASSERT_EQ(loaded.status, LoadStatus::Ok) << loaded.error;
        EXPECT_EQ(loaded.table.rowCount(), c.points + 1);
        EXPECT_EQ(loaded.firmware, "VD FC-V3.2 HW 2.1 / NC 1.14a");
    }
}

TEST(Genlog, DamagedPointsAreExactlyTheListedOnes) {
    TempDir dir;
    ASSERT_EQ(Genlog({"--points", "900", "--random", "4", "--damage", "7", "--damage-list",
                      dir / "damaged.txt", "--out", dir / "d.gpx"}),
              0);
    std::vector<std::string> listed;
    std::istringstream in(ReadAll(dir / "damaged.txt"));
    for (std::string line; std::getline(in, line);) listed.push_back(line);
    ASSERT_EQ(listed.size(), 7u);
    std::sort(listed.begin(), listed.end());

    const auto r = CheckFileChecksum(dir / "d.gpx", {true, 0});
    EXPECT_EQ(r.failedRows, listed);
    EXPECT_EQ(r.verdict, ChecksumVerdict::Bad);
    EXPECT_EQ(loadLog(dir / "d.gpx").status, LoadStatus::Ok);  // still a readable log

    // Only the damaged digits differ from the undamaged log.
    ASSERT_EQ(Genlog({"--points", "900", "--random", "4", "--out", dir / "u.gpx"}), 0);
    const std::string damaged = ReadAll(dir / "d.gpx"), clean = ReadAll(dir / "u.gpx");
    ASSERT_EQ(damaged.size(), clean.size());
    size_t differing = 0;
    for (size_t i = 0; i < clean.size(); ++i) differing += damaged[i] != clean[i];
    EXPECT_EQ(differing, 7u);
}

// A first point of 100,000 values more, each its own name or all one: the checksums hold, the
// load reads what the whole parse of the document reads, and the log's own columns and its
// flight summary are those of the same log without them.
TEST(Genlog, WidePointLoadsAsTheWholeParseReads) {
    TempDir dir;
    constexpr int kWide = 100000;
    ASSERT_EQ(Genlog({"--points", "40", "--out", dir / "plain.gpx"}), 0);
    const LoadResult plain = loadLog(dir / "plain.gpx");
    ASSERT_EQ(plain.status, LoadStatus::Ok) << plain.error;
    const FlightSummary plainSummary = SummarizeFlight(plain.table, FaultTally(), false);
    for (const bool same : {false, true}) {
        std::vector<std::string> args = {
            "--points", "40", "--wide", std::to_string(kWide), "--out", dir / "wide.gpx"};
        if (same) args.push_back("--wide-same");
        ASSERT_EQ(Genlog(args), 0);
        EXPECT_EQ(CheckFileChecksum(dir / "wide.gpx", {true, 0}).verdict, ChecksumVerdict::Good);
        const LoadResult wide = loadLog(dir / "wide.gpx");
        ASSERT_EQ(wide.status, LoadStatus::Ok) << wide.error;
        LoadOptions whole;
        whole.reference = true;
        const LoadResult reference = loadLog(dir / "wide.gpx", whole);
        const LogTable& t = wide.table;
        ASSERT_EQ(t.rowCount(), 41);
        ASSERT_EQ(t.columnCount(), plain.table.columnCount() + kWide);
        ASSERT_EQ(reference.table.columnCount(), t.columnCount());
        for (int r = 0; r < t.rowCount(); ++r)
            for (int c = 0; c < t.columnCount(); ++c)
                ASSERT_EQ(t.cell(c, r), reference.table.cell(c, r)) << r << " " << c;
        // The usual values come first, the wide ones after them, in the first row only.
        const int first = plain.table.columnCount() - 1;
        for (int r = 0; r < t.rowCount(); ++r)
            for (int c = 0; c < first; ++c) ASSERT_EQ(t.cell(c, r), plain.table.cell(c, r));
        EXPECT_EQ(t.cell(first, 0), "w" + (same ? "" : std::to_string(1)));
        EXPECT_EQ(t.cell(first + kWide - 1, 0), same ? "w" : "w" + std::to_string(kWide));
        EXPECT_EQ(t.cell(first + kWide - 1, 1), "0");
        EXPECT_EQ(t.cell(first, 2), "");
        EXPECT_EQ(SummarizeFlight(t, FaultTally(), false), plainSummary);
    }
}

TEST(Genlog, BadUseWritesNothing) {
    TempDir dir;
    EXPECT_EQ(Genlog({"--points", "10"}), 2);
    EXPECT_EQ(Genlog({"--seed", "70000", "--out", dir / "x.gpx"}), 2);
    EXPECT_EQ(Genlog({"--points", "ten", "--out", dir / "x.gpx"}), 2);
    EXPECT_EQ(Genlog({"--bogus", "--out", dir / "x.gpx"}), 2);
    EXPECT_EQ(Genlog({"--no-checksum", "--damage", "2", "--out", dir / "x.gpx"}), 2);
    EXPECT_EQ(Genlog({"--out", dir / "missing/x.gpx"}), 1);
    EXPECT_TRUE(fs::is_empty(dir / ""));
}

TEST(Genlog, DemoFlightLooksLikeAFlight) {
    const auto log = loadLog(std::string(TS_SAMPLES) + "/demo-flight.gpx");
    ASSERT_EQ(log.status, LoadStatus::Ok) << log.error;
    const LogTable& t = log.table;
    ASSERT_EQ(t.rowCount(), 3001);

    const char* expected[] = {"Lat",       "Lon",         "ele",           "time",
                              "sat",       "ele_raw",     "Altimeter",     "Variometer",
                              "Course",    "GroundSpeed", "VerticalSpeed", "FlightTime",
                              "Voltage",   "Current",     "Capacity",      "NickAngle",
                              "RollAngle", "MagnetField", "Compass",       "M1_Current"};
    for (int c = 0; c < static_cast<int>(std::size(expected)); ++c)
        EXPECT_EQ(t.cell(c + 1, 0), expected[c]) << "column " << c + 1;
    for (const char* name :
         {"M12_Current", "BL1_Temp", "BL12_Temp", "AvaiableMotorPower", "TargetBearing",
          "TargetDistance", "RC_Quality", "FC_I2C_ErrorCounter", "FC_SPI_ErrorCounter", "NCFlag",
          "FCFlags2", "ErrorCode", "Speak", "WP"})
        EXPECT_GT(t.findColumn(name), 0) << name;

    // On the ground with motors off at both ends, drained battery at the end, ~60 m up.
    const auto at = [&](const char* name, int row) { return t.cell(t.findColumn(name), row); };
    EXPECT_EQ(at("FCFlags2", 1).substr(0, 4), "0x00");
    EXPECT_EQ(at("FCFlags2", 3000).substr(0, 4), "0x00");
    EXPECT_EQ(at("Voltage", 1), "25,2");
    EXPECT_GT(ReadDecimal(at("Voltage", 2990)).value_or(0), 21.0);
    EXPECT_LT(ReadDecimal(at("Voltage", 2990)).value_or(99), 22.5);
    const double height = ReadDecimal(GetField(1, at("Altimeter", 1500), ',')).value_or(0) * 0.05;
    EXPECT_NEAR(height, 60.0, 2.0);

    // Faults of every kind the decoder flags, but rare.
    DecodeState state;
    ErrorLineList lines;
    state.errorLines = &lines;
    std::map<std::string, std::map<Flag, int>> flags;
    std::map<std::string, int> events;  // motor events and flight-control faults
    for (int r = 1; r < t.rowCount(); ++r)
        for (int c = 1; c < t.columnCount(); ++c) {
            const auto name = t.cell(c, 0);
            const auto d = DecodeCell(name, t.cell(c, r), r, c, state);
            if (d.flag != Flag::None) ++flags[std::string(name)][d.flag];
            if (d.flag == Flag::MotorEvent) ++events[d.text];
            for (const char* what : {"EMERG_LAND", "LOWBAT", "FAILSAFE"})
                if (name == "FCFlags2" && d.text.find(what) != std::string::npos) ++events[what];
        }
    EXPECT_GE(flags["NCFlag"][Flag::GpsWarning], 3);
    EXPECT_GE(flags["ErrorCode"][Flag::Error], 1);
    EXPECT_GE(flags["MagnetField"][Flag::Warning], 1);
    EXPECT_GE(flags["Compass"][Flag::Warning], 1);
    EXPECT_GE(flags["NickAngle"][Flag::Warning] + flags["RollAngle"][Flag::Warning], 1);
    EXPECT_GE(flags["AvaiableMotorPower"][Flag::Warning], 1);
    EXPECT_EQ(events["MOTOR RESTART"], 1);
    EXPECT_EQ(events["OVERCURRENT or SHORT-CIRCUIT"], 1);
    EXPECT_EQ(events["5x MOTOR RESTART "], 1);
    EXPECT_GE(events["EMERG_LAND"], 1);
    EXPECT_GE(events["LOWBAT"], 1);
    EXPECT_GE(events["FAILSAFE"], 1);
    EXPECT_GE(lines.size(), 10u);
    EXPECT_LE(lines.size(), 40u);
}
